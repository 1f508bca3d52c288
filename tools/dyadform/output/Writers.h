// The graphs the command writes, handed to a format's sink (output/FormatSink.h).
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
#include "output/FormatSink.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dyadform {

// The largest graph the SVG drawing takes; beyond it the drawing would be unreadable.
constexpr std::size_t SVG_NODE_LIMIT = 500;

// `pairsRepeat`: some pair of nodes has more than one edge (see repeatedPairs).
GraphInfo graphInfo(const TwoPartGraph& graph, const WriteStyle& style, bool pairsRepeat);
// Writes the whole graph; with `withEdges` false, its nodes only (a node list). Stops at
// the first element after the sink failed.
void writeGraph(const TwoPartGraph& graph, const GraphInfo& info, FormatSink& sink, bool withEdges = true);

// Hands the projection to a sink: begin() writes everything up to the first edge, each
// edge the walk finds goes straight to the sink, end() closes it.
class ProjectionWriter : public ProjectedEdgeSink {
 public:
  ProjectionWriter(const ProjectedGraph& graph, FormatSink& sink);
  // `edgeCount`, the number of edges the walk will hand out, for a sink that
  // needsEdgeCount().
  void begin(std::optional<std::uint64_t> edgeCount = std::nullopt);
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) override;
  // The sink failed: the walk has no more use for its edges.
  bool stopped() const override;
  void end();
  std::uint64_t edgeCount() const { return sink.edgeCount(); }

 private:
  const ProjectedGraph& graph;
  FormatSink& sink;
  // One value: the weight of the edge being written.
  std::vector<ValueColumn> weight;
};

}  // namespace dyadform

#endif
