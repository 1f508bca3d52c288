// The graphs the command writes, handed to a format's writer (output/FormatWriter.h).
//
// The two-part graph (model/TwoPartGraph.h) goes out as it is, undirected unless the
// style asks for part 1 to part 2, every edge with its value (named after the edge
// column, see edgeValueAttributeName), its label and its computed fields (the count of a
// merged edge, which SVG draws as the width of the line).
//
// The projection (model/ProjectedGraph.h) goes out while the walk finds its edges, so
// they never sit in memory: an undirected simple graph whose edges carry "weight" (an
// integer for count, a double for the others) in the format's own place for a weight.
// SVG is not offered for it: its two-column drawing is made for two parts.
#ifndef DYADFORM_WRITERS_H
#define DYADFORM_WRITERS_H

#include "model/ProjectedGraph.h"
#include "model/TwoPartGraph.h"
#include "model/ValueColumn.h"
#include "output/FormatWriter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dyadform {

// `pairsRepeat`: some pair of nodes has more than one edge (see repeatedPairs).
GraphInfo graphInfo(const TwoPartGraph& graph, const WriteStyle& style, bool pairsRepeat);
// Writes the whole graph; with `withEdges` false, its nodes only (a node list). Stops at
// the first element after the writer failed.
void writeGraph(const TwoPartGraph& graph, const GraphInfo& info, FormatWriter& writer, bool withEdges = true);

// Hands the projection to a format's writer: begin() writes everything up to the first edge, each
// edge the walk finds goes straight to the writer, end() closes it.
class ProjectionWriter : public ProjectedEdgeVisitor {
 public:
  ProjectionWriter(const ProjectedGraph& graph, FormatWriter& writer);
  // `edgeCount`, the number of edges the walk will hand out, for a writer that
  // needsEdgeCount().
  void begin(std::optional<std::uint64_t> edgeCount = std::nullopt);
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) override;
  // The writer failed: the walk has no more use for its edges.
  bool stopped() const override;
  void end();
  std::uint64_t edgeCount() const { return writer.edgeCount(); }

 private:
  const ProjectedGraph& graph;
  FormatWriter& writer;
  // One value: the weight of the edge being written.
  std::vector<ValueColumn> weight;
};

}  // namespace dyadform

#endif
