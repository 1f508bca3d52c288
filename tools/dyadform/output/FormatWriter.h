// One streaming writer per output format, driven the same way by whatever graph it
// writes (the two-part graph, its projection): begin() with what the graph is and the
// fields its elements carry, then every node, then every edge, then end().
//
// Nodes are numbered in the order they come, from 0, and edges name their ends by those
// numbers; every node comes before the first edge. A writer keeps nothing per element
// unless its format needs it (the DOT ranks and the Pajek and Matrix Market numbers keep
// one number per node, Matrix Market one entry per distinct pair since its header counts
// them, SVG draws the whole graph at the end); the records it is handed are valid during
// the call only.
//
// Fields of every node, in every format that carries fields: bipartite (0 for part 1,
// 1 for part 2, an integer as networkx reads it), type (false for part 1, true for
// part 2, a boolean as igraph reads it; not in a projection, whose nodes are of one
// part), part (the part's name), name (the node's text), then GraphInfo's nodeFields. Of
// every edge: GraphInfo's value, the label when GraphInfo says edges have one, then
// edgeFields. Node n is written with the id "n<n>", edge e with "e<e>". The names of the
// fields never take a name a format uses itself (model/TwoPartGraph.h).
//
// Write errors are kept by the OutBuffer; a writer never checks them. Once one is kept, or
// once the writer has refused a value its format cannot hold (refusal()), the writer is
// failed(): it takes no more elements, and its driver stops handing them, so a run whose
// output cannot be written ends at once rather than after the whole graph.
#ifndef DYADFORM_FORMATWRITER_H
#define DYADFORM_FORMATWRITER_H

#include "model/Format.h"
#include "model/ValueColumn.h"
#include "output/ByteSink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

// What the user chose about the written graph.
struct WriteStyle {
  // The two-part graph's edges directed, part 1 to part 2; undirected otherwise.
  bool directed = false;
  // DOT edges drawn with their labels.
  bool dotLabels = false;
};

struct GraphInfo {
  std::string name;
  bool directed = false;
  // Pairs repeat (needsMultigraph()); node-link JSON then keys its edges.
  bool multigraph = false;
  // A one-part projection; otherwise two parts, every edge from part 1 to part 2.
  bool projected = false;
  std::string partNames[2];
  // The nodes of each part (of the projected part only, in a projection).
  std::uint64_t partNodes[2] = {0, 0};
  // The number of edges to come; always given to a writer that needsEdgeCount().
  std::optional<std::uint64_t> edgeCount;
  // The edge's own value: the edge column's (named after it) or the projection's weight.
  Field value;
  // The value is the edge's weight, written where the format has a place for a weight
  // (GEXF's weight, DOT's label and weight).
  bool valueIsWeight = false;
  // The value stands for nothing: the framework's viewMetric, 0 everywhere, when the
  // table gave no edge column. Formats that make numbers of it (Pajek's weights, the
  // entries of a matrix) count the records instead.
  bool valueIsPlaceholder = false;
  // Every edge carries a label text.
  bool labels = true;
  // Formats that draw (DOT) show the label.
  bool drawLabels = false;
  Schema nodeFields;
  Schema edgeFields;
  // The edge field that says how many records each edge stands for (after merging);
  // without it, each edge is one record.
  std::optional<std::size_t> multiplicity;
};

// The values of one element: entry `row` of each of `columns`.
struct Cells {
  const std::vector<ValueColumn>* columns = nullptr;
  std::size_t row = 0;

  std::size_t size() const { return columns == nullptr ? 0 : columns->size(); }
  const ValueColumn& column(std::size_t k) const { return (*columns)[k]; }
};

struct NodeRecord {
  unsigned char part = 0;
  std::string_view text;
  // GraphInfo's nodeFields.
  Cells fields;
};

struct EdgeRecord {
  std::uint32_t source = 0;
  std::uint32_t target = 0;
  // The texts of the two ends. Pointers, so that a writer that does not read them (most)
  // does not pay for fetching them: the ends of successive edges are all over the nodes.
  const std::string* sourceText = nullptr;
  const std::string* targetText = nullptr;
  std::string_view label;
  // GraphInfo's value, then its edgeFields.
  const ValueColumn* value = nullptr;
  std::size_t valueRow = 0;
  Cells fields;
};

class FormatWriter {
 public:
  explicit FormatWriter(OutBuffer& buffer) : out(buffer) {}
  virtual ~FormatWriter();
  FormatWriter(const FormatWriter&) = delete;
  FormatWriter& operator=(const FormatWriter&) = delete;

  // The writer keeps its own copy of `graph`.
  void begin(const GraphInfo& graph);
  void node(const NodeRecord& node);
  void edge(const EdgeRecord& edge);
  void end();

  // What the writer needs in GraphInfo that costs its driver a pass over the edges: the
  // edgeCount of a projection; whether pairs repeat (multigraph), which is false when
  // not asked for.
  virtual bool needsEdgeCount() const { return false; }
  virtual bool needsMultigraph() const { return false; }

  std::uint64_t nodeCount() const { return nodes; }
  std::uint64_t edgeCount() const { return edges; }

  bool failed() const { return out.error() != 0 || !refused.empty(); }
  // Why the writer refused its graph ("edge e1 (a->x) has the weight inf, ..."), or empty.
  const std::string& refusal() const { return refused; }

 protected:
  const GraphInfo& info() const { return graphInfo; }
  // Gives up the graph: the output is not to be used. The first reason is kept.
  void refuse(std::string why) {
    if (refused.empty()) refused = std::move(why);
  }
  virtual void putBegin() = 0;
  // `n` and `e` are the numbers the elements get, from 0.
  virtual void putNode(std::uint64_t n, const NodeRecord& node) = 0;
  // Once, after the last node and before the first edge.
  virtual void putNodesDone() {}
  virtual void putEdge(std::uint64_t e, const EdgeRecord& edge) = 0;
  virtual void putEnd() {}

  OutBuffer& out;

 private:
  GraphInfo graphInfo;
  std::string refused;
  std::uint64_t nodes = 0;
  std::uint64_t edges = 0;
  bool nodesDone = false;
};

// The writer of `format` for the graph file.
std::unique_ptr<FormatWriter> makeFormatWriter(Format format, OutBuffer& out);
// The CSV node list (--nodes): the nodes, with their ids, of any format; edges are ignored.
std::unique_ptr<FormatWriter> makeNodeListWriter(OutBuffer& out);

}  // namespace dyadform

#endif
