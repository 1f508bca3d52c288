// The one-part projection of a two-part graph: two nodes of the projected part are
// joined when they share a neighbour in the other part.
//
// Neighbour sets are sets: parallel edges (a pair met in several records) count once,
// as in a projection of the simple graph of the same pairs. Weights of an edge u-v,
// with N(x) the neighbour set of x and deg(w) = |N(w)|:
//   count    |N(u) & N(v)|, the shared neighbours;
//   newman   the sum over shared neighbours w of 1 / (deg(w) - 1), Newman's
//            collaboration weight (a shared neighbour has degree 2 or more);
//   jaccard  |N(u) & N(v)| / |N(u) | N(v)|.
// These are the weights of networkx's weighted_projected_graph,
// collaboration_weighted_projected_graph and overlap_weighted_projected_graph.
//
// The walk never holds the projection: for each node u of the projected part, in
// order, it visits the neighbours v > u of u's neighbours, adds up their weights in one
// dense accumulator indexed by the projected part (reset through the list of entries
// it touched), and hands each edge whose weight reaches the minimum to the visitor, in
// increasing order of v. Edges come out as (u, v) with u < v, indexes into nodes().
//
// Cost: time grows as the sum over the other part's nodes of deg(w)^2 (each pair of a
// node's neighbours is met once), plus putting each u's edges in order: a sort of them,
// or one read of the accumulator after u when they are many; memory is the adjacency
// of both parts (one 32-bit id per distinct pair and side, one offset per node) and the
// accumulator (4 bytes per projected node, 8 more for newman), whatever the number of
// projected edges.
#ifndef DYADFORM_PROJECTION_H
#define DYADFORM_PROJECTION_H

#include "model/ProjectedGraph.h"
#include "model/TwoPartGraph.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

class Projection {
 public:
  // `nodeParts` gives the part (0 or 1) of each node; edge e joins sources[e] and
  // targets[e], one in each part.
  Projection(const std::vector<unsigned char>& nodeParts, const std::vector<std::uint32_t>& sources,
             const std::vector<std::uint32_t>& targets, unsigned char part);

  // The nodes of the projected part, as indexes of the two-part graph, in its order.
  const std::vector<std::uint32_t>& nodes() const { return projected; }
  std::size_t otherPartSize() const { return otherOffsets.size() - 1; }
  // The number of distinct neighbours of projected node i.
  std::uint32_t degree(std::uint32_t i) const { return std::uint32_t(offsets[i + 1] - offsets[i]); }
  // The sum over the other part's nodes of deg(w)^2, which the walk's time follows.
  std::uint64_t walkLength() const;
  // The bytes this object and a walk with that weight hold.
  std::size_t workingBytes(ProjectionWeight weight) const;

  // Hands every edge of weight >= minWeight to the visitor, until the visitor says it has
  // stopped (asked after each node's edges).
  void run(ProjectionWeight weight, double minWeight, ProjectedEdgeVisitor& visitor) const;
  // The number of edges run() would hand out, found by the same walk.
  std::uint64_t countEdges(ProjectionWeight weight, double minWeight) const;

 private:
  std::vector<std::uint32_t> projected;
  // Neighbours of projected node i: neighbours[offsets[i] .. offsets[i+1]), other-part
  // indexes, each once.
  std::vector<std::size_t> offsets;
  std::vector<std::uint32_t> neighbours;
  // Neighbours of other-part node w, projected indexes in increasing order.
  std::vector<std::size_t> otherOffsets;
  std::vector<std::uint32_t> otherNeighbours;
};

// The projection of `source` on `part` as its writers see it; `projection` is that of
// `source` and both must outlive the result.
ProjectedGraph projectedGraph(const TwoPartGraph& source, const Projection& projection, unsigned char part,
                              ProjectionWeight weight);

// The text --estimate prints: the projection's nodes and its number of `edges` (found by
// the walk without keeping them), and the memory the computation needs. `minWeight` is
// the threshold given, if one was. The text ends with the walk's length, without a line
// break, for the caller to add what it foresees of the output.
std::string projectionEstimate(const TwoPartGraph& source, unsigned char part, ProjectionWeight weight,
                               std::optional<double> minWeight, std::uint64_t edges);

}  // namespace dyadform

#endif
