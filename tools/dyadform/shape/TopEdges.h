// --top-k: the edges of a projection that are among the K heaviest of one of their ends.
//
// Edges are ranked at each node by weight, the heaviest first; a missing weight (nan)
// ranks below every number; equal weights rank by the other end, the one earlier in the
// two-part graph's order first. So every node has one ranking, the same on every run, and
// an edge stays when it is among the first K at either of its ends: a node keeps at
// least min(K, its degree) edges, and may keep more, those that the other end keeps.
//
// The walk (shape/Projection.h) goes twice: the first time finds the K best edges of
// each node (findBest()), the second hands on those that stay (keep()), still in the
// walk's order. --min-weight acts first: only the edges it keeps are ranked.
// Memory: 16 bytes for each of K edges of each projected node (K at most the nodes - 1).
#ifndef DYADFORM_TOPEDGES_H
#define DYADFORM_TOPEDGES_H

#include "model/ProjectedGraph.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dyadform {

class TopEdges {
 public:
  TopEdges(std::size_t nodes, std::uint32_t k);

  // The visitor of the first walk.
  ProjectedEdgeVisitor& findBest() { return finder; }
  // Whether edge u-v of `weight` stays, once the first walk is done.
  bool keeps(std::uint32_t u, std::uint32_t v, double weight) const;

  // The bytes it holds for `nodes` projected nodes.
  static std::size_t bytes(std::size_t nodes, std::uint32_t k);

 private:
  struct Ranked {
    double weight;
    std::uint32_t other;
  };
  // Whether a ranks before b.
  static bool before(const Ranked& a, const Ranked& b);
  bool amongBest(std::uint32_t node, const Ranked& edge) const;
  void offer(std::uint32_t node, const Ranked& edge);

  class Finder : public ProjectedEdgeVisitor {
   public:
    explicit Finder(TopEdges& top) : edges(top) {}
    void edge(std::uint32_t u, std::uint32_t v, std::uint32_t, double weight) override;

   private:
    TopEdges& edges;
  };

  std::uint32_t k;
  // The best k edges of node n, best[n * k ...], a heap whose first is the last of them.
  std::vector<Ranked> best;
  std::vector<std::uint32_t> counts;
  Finder finder{*this};
};

// Hands on to `target` the edges `top` keeps.
class TopEdgesFilter : public ProjectedEdgeVisitor {
 public:
  TopEdgesFilter(const TopEdges& top, ProjectedEdgeVisitor& target) : edges(top), visitor(target) {}
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) override {
    if (edges.keeps(u, v, weight)) visitor.edge(u, v, shared, weight);
  }
  bool stopped() const override { return visitor.stopped(); }

 private:
  const TopEdges& edges;
  ProjectedEdgeVisitor& visitor;
};

}  // namespace dyadform

#endif
