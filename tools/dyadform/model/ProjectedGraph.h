// The one-part projection of a two-part graph, as its writers and its walk see it.
//
// The projection is an undirected simple graph of one part. Its nodes are those of the
// projected part, with the ids "n0", "n1"... in their order, and the fields of their
// two-part node (bipartite, part, name, then the node attributes). Each edge carries
// "weight", of weightType: an integer for count, a double for the others. Edges
// are handed out one by one as the walk finds them, so they never sit in memory.
#ifndef DYADFORM_PROJECTEDGRAPH_H
#define DYADFORM_PROJECTEDGRAPH_H

#include "model/Backbone.h"
#include "model/ProjectionWeight.h"
#include "model/TwoPartGraph.h"
#include "model/ValueColumn.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

class ProjectedEdgeVisitor {
 public:
  virtual ~ProjectedEdgeVisitor();
  // Edge u-v with u < v, indexes of projected nodes. `shared` is the number of shared
  // neighbours; `weight` the edge's weight (equal to `shared` for count).
  virtual void edge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) = 0;
  // An edge a backbone kept, with what its model says of it (shape/Backbone.h); by
  // default, the edge alone.
  virtual void significantEdge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight,
                               const Significance&) {
    edge(u, v, shared, weight);
  }
  // Asked by the walk after the edges of each node: true ends the walk there, as when
  // the writer the edges go to can no longer write.
  virtual bool stopped() const { return false; }
  // Told, in a walk over time windows, that the edges to come are those of window k (its
  // bounds are entry k of ProjectedGraph's windowStarts and windowEnds).
  virtual void windowBegins(std::size_t /*k*/) {}
};

class WorkPool;

// The visitor of a walk cut into consecutive ranges of u, walked on several threads at
// once: each range hands its edges, in order, to the visitor of a slot of its own, on the
// thread that walks it; then the range goes through the stages below, those in order
// one range at a time, the others on any thread (parallel/InOrder.h). A slot is walked
// again once its range is handed over.
class RangeVisitor {
 public:
  virtual ~RangeVisitor();
  // The ranges between their walk and their hand-over, at most.
  virtual std::size_t slots() const = 0;
  virtual ProjectedEdgeVisitor& slot(std::size_t s) = 0;
  // The range of slot s is walked: on the thread that walked it.
  virtual void walked(std::size_t) {}
  // In the ranges' order, once walked: what follows from the ranges before (how many
  // edges came before it).
  virtual void counted(std::size_t) {}
  // On any thread, once counted.
  virtual void ready(std::size_t) {}
  // In the ranges' order, once ready: the range's edges go on. False ends the walk.
  virtual bool handOver(std::size_t s) = 0;
};

// What hands out a projection's edges: a walk that finds them, in increasing u, then v.
class ProjectedEdges {
 public:
  virtual ~ProjectedEdges();
  virtual void walk(ProjectedEdgeVisitor& visitor) const = 0;
  // The same walk over ranges of u on `pool`, whose edges, slot after slot, are those
  // of walk(). By default one range, the whole walk; walksInRanges() says whether there
  // are more.
  virtual void walkRanges(WorkPool& pool, RangeVisitor& visitor) const;
  virtual bool walksInRanges() const { return false; }
  // Appends the texts of the first `limit` shared neighbours of u and v, in the two-part
  // graph's order, joined by the list separator (shape/FieldNames.h).
  virtual void appendShared(std::uint32_t u, std::uint32_t v, std::uint32_t limit, std::string& out) const = 0;
};

struct ProjectedGraph {
  std::string name;
  // The number of the part projected on, in `source`.
  unsigned char part = 0;
  const TwoPartGraph* source = nullptr;
  // Indexes into `source` of the projected nodes, in order.
  const std::vector<std::uint32_t>* nodes = nullptr;
  ProjectionWeight weight = ProjectionWeight::COUNT;
  ColumnType weightType = ColumnType::INTEGER;
  // A weight of the edges' values, which an edge whose shared neighbours add no value has
  // not (nan in the walk): it is written as a missing value.
  bool weightMayBeMissing = false;
  // --shared N: each edge also carries "shared", the number of shared neighbours, and,
  // for N > 0, "shared_list", the texts of the first N of them.
  std::optional<std::uint32_t> sharedListed;
  // The backbone the edges were chosen by, if any: they then carry p_value (and observed
  // and expected, for a model of co-occurrence).
  std::optional<BackboneModel> backbone;
  // One value per projected node.
  std::vector<ValueColumn> nodeAttributes;
  // The edges, found while they are written; must outlive the graph's writing.
  const ProjectedEdges* edges = nullptr;
  // For projections over time windows (--window): the bounds of each window, whose edges
  // come after windowBegins(k) and carry window_start and window_end.
  const ValueColumn* windowStarts = nullptr;
  const ValueColumn* windowEnds = nullptr;

  std::size_t nodeCount() const { return nodes->size(); }
  const std::string& text(std::size_t i) const { return source->nodeTexts[(*nodes)[i]]; }
  const std::string& partName() const { return source->partNames[part]; }
};

}  // namespace dyadform

#endif
