// ForceAtlas2 (Jacomy, Venturini, Heymann, Bastian 2014): nodes repel in proportion to
// their degrees, edges pull their ends together in proportion to their weights, a weak
// gravity keeps parts that are not connected in sight. The repulsion between all pairs is
// approximated with a Barnes-Hut quadtree, so an iteration costs O(n log n + m).
//
// The result depends only on the graph, the settings and the seed: the start is drawn from
// the seed by a generator of our own (the standard distributions differ between
// libraries), and every sum is taken in the same order on every run.
#ifndef DYADFORM_FORCEATLAS2_H
#define DYADFORM_FORCEATLAS2_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dyadform {

struct LayoutEdges {
  std::vector<std::uint32_t> sources;
  std::vector<std::uint32_t> targets;
  // One per edge, > 0; heavier edges pull harder.
  std::vector<float> weights;
};

struct ForceAtlas2Settings {
  std::uint64_t seed = 1;
  // 0: as many as the size of the graph affords (fewer for larger graphs).
  unsigned iterations = 0;
  double scaling = 10;
  double gravity = 1;
  // Barnes-Hut's opening angle: a cell seen under a smaller ratio of size to distance
  // acts as one body.
  double theta = 1.2;
  // How much swinging is tolerated before the speed drops.
  double tolerance = 1;
};

struct Positions {
  std::vector<float> x;
  std::vector<float> y;
};

// The iterations forceAtlas2 runs when the settings leave it to the size of the graph.
unsigned defaultIterations(std::size_t nodeCount, std::size_t edgeCount);

Positions forceAtlas2(std::size_t nodeCount, const LayoutEdges& edges, const ForceAtlas2Settings& settings);

}  // namespace dyadform

#endif
