// The graphs the command writes, handed to a format's writer (output/FormatWriter.h) as
// nodes and edges with the values of their fields.
//
// The two-part graph (model/TwoPartGraph.h) goes out as it is, undirected unless the
// style asks for part 1 to part 2. Its nodes carry bipartite (the part's number), type
// (false for part 1, true for part 2, in a graph of two parts), part (the part's name),
// name (the node's text), then its node attributes; its edges their value (named after
// the edge column, see edgeValueAttributeName), their label, then its edge attributes
// (the count of a merged edge, which SVG draws as the width of the line).
//
// The projection (model/ProjectedGraph.h) goes out while the walk finds its edges, so
// they never all sit in memory (on a pool of threads, a window of the walk's ranges at
// most, see ProjectionWriter): an undirected simple graph of one part, whose nodes carry
// bipartite, part, name and the node attributes, and whose edges carry "weight" (in the
// weighting's type) in the format's own place for a weight, then with --shared "shared"
// (an integer) and "shared_list" (a text) as data. SVG is not offered for it:
// its two-column drawing is made for two parts.
//
// A two-part graph with times (model/TwoPartGraph.h's GraphTimes) hands them to the
// writers as ElementTimes too, for the formats with a place of their own for them.
//
// The node list (--nodes) has the columns it has always had, in their order: the node's
// text as "text", bipartite, part, type (of a two-part graph), then the attributes.
#ifndef DYADFORM_WRITERS_H
#define DYADFORM_WRITERS_H

#include "model/ProjectedGraph.h"
#include "model/TwoPartGraph.h"
#include "model/ValueColumn.h"
#include "output/ChunkedWriting.h"
#include "output/FormatWriter.h"
#include "parallel/WorkPool.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace dyadform {

// The columns of the fields the command makes for the nodes of a graph, one value a node
// in the order of `nodes` (indexes of `graph`'s nodes; all of them when null): bipartite,
// type (when `withType`), part and name, with the orders of the graph and of the node
// list. The node attributes follow them.
class NodeFields {
 public:
  NodeFields(const TwoPartGraph& graph, const std::vector<std::uint32_t>* nodes, bool withType,
             const std::vector<ValueColumn>& attributes);
  NodeFields(const NodeFields&) = delete;
  NodeFields& operator=(const NodeFields&) = delete;

  Schema schema, listSchema;
  std::vector<const ValueColumn*> columns, listColumns;

 private:
  ValueColumn numbers, flags, parts, names;
};

class TwoPartWriter {
 public:
  // `pairsRepeat`: some pair of nodes has more than one edge (see repeatedPairs).
  TwoPartWriter(const TwoPartGraph& graph, const WriteStyle& style, bool pairsRepeat);

  const GraphInfo& info() const { return graphInfo; }
  // Writes the whole graph, stopping at the first element after the writer failed; on
  // `pool`, its nodes and edges formatted in chunks.
  void write(FormatWriter& writer) const;
  void write(FormatWriter& writer, WorkPool& pool, const Chunking& chunking = {}) const;
  // Writes its node list: its nodes only, in the node list's order of fields.
  void writeNodeList(FormatWriter& writer) const;
  void writeNodeList(FormatWriter& writer, WorkPool& pool, const Chunking& chunking = {}) const;

 private:
  const TwoPartGraph& graph;
  NodeFields nodes;
  GraphInfo graphInfo;
  std::vector<const ValueColumn*> edgeColumns;
};

// Hands the projection to a format's writer: begin() writes everything up to the first
// edge, each edge the walk finds goes straight to the writer, end() closes it; write()
// does the three, with the graph's own walk. write(pool) walks ranges of the graph on the
// pool: the thread that walks a range formats its edges (or, when their text holds their
// numbers, keeps them with their values until the edges before are counted), and the
// ranges' texts go to the writer in the walk's order: the same bytes as write().
class ProjectionWriter : public ProjectedEdgeVisitor {
 public:
  // Of the style, only the layout's seed applies to a projection.
  ProjectionWriter(const ProjectedGraph& graph, FormatWriter& writer, const WriteStyle& style = WriteStyle());
  ~ProjectionWriter() override;
  void write();
  void write(WorkPool& pool, const Chunking& chunking = {});
  void begin();
  void begin(WorkPool& pool, const Chunking& chunking = {});
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) override;
  // With a backbone: the edge with its p_value (and observed, expected).
  void significantEdge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight,
                       const Significance& significance) override;
  // The writer failed: the walk has no more use for its edges.
  bool stopped() const override;
  // Over time windows: the edges to come carry window k's bounds.
  void windowBegins(std::size_t k) override;
  void end();
  std::uint64_t edgeCount() const { return writer.edgeCount(); }
  // What the format's writer holds back until end() (FormatWriter::heldBytes).
  std::uint64_t heldBytes() const { return writer.heldBytes(); }
  // Writes the projection's node list to `list`.
  void writeNodeList(FormatWriter& list) const;
  void writeNodeList(FormatWriter& list, WorkPool& pool, const Chunking& chunking = {}) const;

 private:
  class EdgeBatch;
  class Ranges;

  GraphInfo infoOf(const Schema& nodeFields) const;

  const ProjectedGraph& graph;
  FormatWriter& writer;
  std::optional<std::uint64_t> layoutSeed;
  GexfVersion gexfVersion;
  NodeFields nodes;
  // One value: the weight of the edge being written, and with --shared its shared
  // neighbours' number and texts (sharedText, which sharedList points at).
  std::string sharedText;
  ValueColumn weight, sharedCount, sharedList;
  // With a backbone, the edge's p_value, observed and expected (those a model has).
  std::vector<ValueColumn> significance;
  // Over time windows, the window's bounds.
  ValueColumn windowStart, windowEnd;
  std::vector<const ValueColumn*> edgeColumns;
};

}  // namespace dyadform

#endif
