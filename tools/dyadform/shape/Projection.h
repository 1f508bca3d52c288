// The one-part projection of a two-part graph: two nodes of the projected part are
// joined when they share a neighbour in the other part.
//
// Neighbour sets are sets: parallel edges (a pair met in several records) count once,
// as in a projection of the simple graph of the same pairs. The weights (count, newman,
// jaccard) and the rule that keeps edges are those of shape/Weighting.h, the weights of
// networkx's weighted_projected_graph, collaboration_weighted_projected_graph and
// overlap_weighted_projected_graph; the weights of the edges' values (product, min,
// mean) those of its generic_weighted_projected_graph with the matching function, a
// pair met in several records holding the sum of their values.
//
// The walk never holds the projection: for each node u of the projected part, in
// order, it visits the neighbours v > u of u's neighbours, adds up their weights in one
// dense accumulator indexed by the projected part (reset through the list of entries
// it touched), and hands each edge the keep-rule keeps to the visitor, in increasing
// order of v. Edges come out as (u, v) with u < v, indexes into nodes(). A walk can run
// over a range of u alone, with an accumulator of its own: ranges walked apart (on
// threads) and handed out in the order of their first u give the edges of the whole walk.
// On a pool, the ranges are cut to cost about the same (the pairs of neighbours their
// nodes meet) and walked on its threads, each with an accumulator of its own, at most a
// window of them (the visitor's slots) between their walk and their hand-over.
//
// Cost: time grows as the sum over the other part's nodes of deg(w)^2 (each pair of a
// node's neighbours is met once), plus putting each u's edges in order: a sort of them,
// or one read of the accumulator after u when they are many; memory is the adjacency
// of both parts (one 32-bit id per distinct pair and side, one offset per node) and the
// accumulator (8 bytes per projected node, and what the weight needs: Weighting's
// workingBytes), whatever the number of projected edges.
#ifndef DYADFORM_PROJECTION_H
#define DYADFORM_PROJECTION_H

#include "model/ProjectedGraph.h"
#include "model/TwoPartGraph.h"
#include "parallel/WorkPool.h"
#include "shape/Backbone.h"
#include "shape/Weighting.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

class Projection {
 public:
  // `nodeParts` gives the part of each node (two parts); edge e joins sources[e] and
  // targets[e], one in each part. `values`, one a edge (a column of numbers), is held
  // for a weight that reads them (Weighting::readsValues), and left out (null) otherwise.
  Projection(const std::vector<unsigned char>& nodeParts, const std::vector<std::uint32_t>& sources,
             const std::vector<std::uint32_t>& targets, unsigned char part, const ValueColumn* values = nullptr);

  // The nodes of the projected part, as indexes of the two-part graph, in its order.
  const std::vector<std::uint32_t>& nodes() const { return projected; }
  std::size_t otherPartSize() const { return otherOffsets.size() - 1; }
  // The number of distinct neighbours of projected node i, and of other-part node w.
  std::uint32_t degree(std::uint32_t i) const { return std::uint32_t(offsets[i + 1] - offsets[i]); }
  std::uint32_t otherDegree(std::uint32_t w) const { return std::uint32_t(otherOffsets[w + 1] - otherOffsets[w]); }
  // The degree(i) distinct neighbours of projected node i, other-part indexes.
  const std::uint32_t* neighboursOf(std::uint32_t i) const { return neighbours.data() + offsets[i]; }
  // The sum over the other part's nodes of deg(w)^2, which the walk's time follows.
  std::uint64_t walkLength() const;
  // The bytes this object and a walk with that weighting hold.
  std::size_t workingBytes(const Weighting& weighting) const;

  // Hands every edge the weighting keeps to the visitor (ProjectionWalk, with one range),
  // until the visitor says it has stopped.
  void run(const Weighting& weighting, ProjectedEdgeVisitor& visitor) const;

  // --shared: keeps each projected node's neighbours also in the order of the other part
  // (4 bytes a distinct pair), which sharedTexts() reads.
  void holdOrderedNeighbours();
  // Appends to `out` the texts (`nodeTexts`, of the two-part graph) of the first `limit`
  // neighbours u and v share, in the order of the two-part graph, joined by
  // LIST_SEPARATOR. Needs holdOrderedNeighbours(); costs deg(u) + deg(v) steps at most.
  void appendSharedTexts(std::uint32_t u, std::uint32_t v, std::uint32_t limit,
                         const std::vector<std::string>& nodeTexts, std::string& out) const;

 private:
  friend class ProjectionWalk;

  std::vector<std::uint32_t> projected;
  // Neighbours of projected node i: neighbours[offsets[i] .. offsets[i+1]), other-part
  // indexes, each once.
  std::vector<std::size_t> offsets;
  std::vector<std::uint32_t> neighbours;
  // Neighbours of other-part node w, projected indexes in increasing order.
  std::vector<std::size_t> otherOffsets;
  std::vector<std::uint32_t> otherNeighbours;
  // With holdOrderedNeighbours(): the other part's nodes, as indexes of the two-part
  // graph, in its order; and `neighbours`, each node's in increasing order.
  std::vector<std::uint32_t> otherNodes;
  std::vector<std::uint32_t> orderedNeighbours;
  // With values: the value of each distinct pair, beside `neighbours` and beside
  // `otherNeighbours` (the sum of the pair's values, nan for a pair with none).
  std::vector<double> values, otherValues;
};

// Whether the edges of `graph` have values a weight of `weight` can read: a weight that
// reads none, or an edge column of numbers. Answers false with the message otherwise.
bool checkProjectionValues(const TwoPartGraph& graph, ProjectionWeight weight, std::string& message);

// One walk of a projection with a weighting, over ranges of projected nodes: what the
// ranges share (the projection, the weighting, the value each node of the other part
// adds, for a weight that SUMS), and an accumulator per walker.
class ProjectionWalk {
 public:
  // `projection` must outlive the walk.
  ProjectionWalk(const Projection& projection, const Weighting& weighting);

  // What one walker adds up in: the shared count of each projected node, the nodes it
  // touched since the last u, and their sums (for a weight that SUMS).
  class Accumulator {
   public:
    explicit Accumulator(const ProjectionWalk& walk);

   private:
    friend class ProjectionWalk;
    std::vector<std::uint32_t> shared;
    std::vector<std::uint32_t> touched;
    std::vector<double> sums;
    // For a weight of values, the terms added up in each sum.
    std::vector<std::uint32_t> terms;
  };

  // Hands every edge u-v the keep-rule keeps with first <= u < last to the visitor (before
  // --top-k, which needs the whole walk), in increasing u,
  // then v, until the visitor says it has stopped (asked after each u's edges).
  void run(std::uint32_t first, std::uint32_t last, Accumulator& accumulator, ProjectedEdgeVisitor& visitor) const;
  // The whole walk, with an accumulator of its own; with topK, walked twice
  // (shape/TopEdges.h).
  void run(ProjectedEdgeVisitor& visitor) const;
  // The same on `pool`, over ranges of u (model/ProjectedGraph.h's RangeVisitor).
  void run(WorkPool& pool, RangeVisitor& visitor) const;
  // The pairs met a range costs at the least and at the most (unless one node costs
  // more): the least keeps handing a range to a thread cheaper than walking it, the most
  // bounds the edges a window of ranges holds until they are written. Tests make them
  // small, for small graphs to cross many ranges.
  void cutRanges(std::uint64_t least, std::uint64_t most) {
    leastRangeCost = least;
    mostRangeCost = most;
  }
  // Where each range of a walk in about `wanted` ranges of even cost begins, then the
  // number of projected nodes; ranges cost at least `least` pairs met, and at most about
  // `most` unless one node costs more.
  std::vector<std::uint32_t> rangeStarts(std::size_t wanted, std::uint64_t least, std::uint64_t most) const;

 private:
  void runRanges(WorkPool& pool, const std::vector<std::uint32_t>& starts, RangeVisitor& visitor) const;
  template <typename W>
  void runWith(std::uint32_t first, std::uint32_t last, Accumulator& accumulator, ProjectedEdgeVisitor& visitor) const;

  const Projection& projection;
  Weighting weighting;
  // For a weight that SUMS, what each node of the other part adds.
  std::vector<double> neighbourValues;
  // Whether the walkers add up sums (SUMS), and terms too (a weight of values).
  bool summing = false, countingTerms = false;
  std::uint64_t leastRangeCost = std::uint64_t(1) << 12;
  // A window holds four ranges a thread, each slot keeping the room its largest range's
  // text took: at 2^19 pairs a range, 8 threads held 650 MiB of a backbone's text (20
  // MiB a slot) beside the 124 MiB of one thread; at 2^14, 40 MiB, as fast.
  std::uint64_t mostRangeCost = std::uint64_t(1) << 14;
};

// The projection of a two-part graph on one of its parts, assembled: its adjacency, the
// graph its writers see (its nodes with their fields, its edges' weight and their walk).
// With a backbone, only the edges it keeps, with their significance. `source` must
// outlive it.
class GraphProjection : public ProjectedEdges {
 public:
  // `backbone`: only its edges, with their significance. `sharedListed`: the edges also
  // carry their shared neighbours, that many of their texts (--shared). `pool`: the
  // threads the backbone may use; `stopped`: what may cut fdsm's samples short
  // (Backbone's constructor).
  GraphProjection(const TwoPartGraph& source, unsigned char part, const Weighting& weighting,
                  const std::optional<BackboneRequest>& backbone = std::nullopt,
                  std::optional<std::uint32_t> sharedListed = std::nullopt, WorkPool* pool = nullptr,
                  const std::function<bool()>& stopped = nullptr);
  GraphProjection(const GraphProjection&) = delete;
  GraphProjection& operator=(const GraphProjection&) = delete;

  const Projection& adjacency() const { return projection; }
  // ProjectionWalk::cutRanges.
  void cutRanges(std::uint64_t least, std::uint64_t most) { walker.cutRanges(least, most); }
  const ProjectedGraph& graph() const { return projected; }
  void walk(ProjectedEdgeVisitor& visitor) const override;
  void walkRanges(WorkPool& pool, RangeVisitor& visitor) const override;
  bool walksInRanges() const override { return true; }
  void appendShared(std::uint32_t u, std::uint32_t v, std::uint32_t limit, std::string& out) const override;

 private:
  const TwoPartGraph& twoParts;
  Projection projection;
  ProjectionWalk walker;
  std::optional<Backbone> backbone;
  ProjectedGraph projected;
};

// The graph the writers see of the projection of `source` on `part` whose nodes are
// `nodes` (the projected part's, in order; they must outlive it): its name, its nodes'
// fields, its weight and what its edges carry. The edges are the caller's to set.
void describeProjection(const TwoPartGraph& source, unsigned char part, const Weighting& weighting,
                        const std::optional<BackboneRequest>& backbone, std::optional<std::uint32_t> sharedListed,
                        const std::vector<std::uint32_t>& nodes, ProjectedGraph& projected);

// The text --estimate prints: the projection's nodes and its number of `edges` (found by
// the walk without keeping them), and the memory the computation needs, with the
// weighting's weight and what it keeps. The text ends with the walk's length, without a
// line break, for the caller to add what it foresees of the output.
std::string projectionEstimate(const TwoPartGraph& source, unsigned char part, const Weighting& weighting,
                               std::uint64_t edges);

}  // namespace dyadform

#endif
