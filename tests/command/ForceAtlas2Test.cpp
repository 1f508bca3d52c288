#include "layout/ForceAtlas2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dyadform {
namespace {

// Two planted communities of a two-part graph: in each, 15 part-1 nodes each joined to
// most of 15 part-2 nodes, and one edge between the communities. Community c holds nodes
// [30c, 30c + 30).
LayoutEdges plantedCommunities() {
  LayoutEdges edges;
  for (std::uint32_t c = 0; c < 2; ++c) {
    for (std::uint32_t a = 0; a < 15; ++a) {
      for (std::uint32_t b = 0; b < 15; ++b) {
        if ((a + 2 * b) % 5 == 0) continue;
        edges.sources.push_back(30 * c + a);
        edges.targets.push_back(30 * c + 15 + b);
        edges.weights.push_back(1);
      }
    }
  }
  edges.sources.push_back(0);
  edges.targets.push_back(45);
  edges.weights.push_back(1);
  return edges;
}

bool sameBytes(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(ForceAtlas2Test, TheSameSeedGivesTheSameBytesAndAnotherSeedAnotherLayout) {
  const LayoutEdges edges = plantedCommunities();
  ForceAtlas2Settings settings;
  settings.seed = 7;
  const Positions first = forceAtlas2(60, edges, settings);
  const Positions again = forceAtlas2(60, edges, settings);
  EXPECT_TRUE(sameBytes(first.x, again.x));
  EXPECT_TRUE(sameBytes(first.y, again.y));
  settings.seed = 8;
  const Positions other = forceAtlas2(60, edges, settings);
  EXPECT_FALSE(sameBytes(first.x, other.x));
}

TEST(ForceAtlas2Test, PlantedCommunitiesEndUpApart) {
  for (std::uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    ForceAtlas2Settings settings;
    settings.seed = seed;
    const Positions p = forceAtlas2(60, plantedCommunities(), settings);
    double centre[2][2] = {{0, 0}, {0, 0}};
    for (std::size_t i = 0; i < 60; ++i) {
      centre[i / 30][0] += p.x[i] / 30;
      centre[i / 30][1] += p.y[i] / 30;
    }
    // Every node is nearer the centre of its own community than that of the other.
    for (std::size_t i = 0; i < 60; ++i) {
      const std::size_t own = i / 30, other = 1 - own;
      const double toOwn = std::hypot(p.x[i] - centre[own][0], p.y[i] - centre[own][1]);
      const double toOther = std::hypot(p.x[i] - centre[other][0], p.y[i] - centre[other][1]);
      EXPECT_LT(toOwn, toOther) << "node " << i;
    }
  }
}

TEST(ForceAtlas2Test, CoincidentAndLoneNodesStayFiniteAndApart) {
  // Nodes 0-3 joined in a star with very heavy edges pile up; 4 and 5 have no edge.
  LayoutEdges edges;
  for (std::uint32_t leaf = 1; leaf < 4; ++leaf) {
    edges.sources.push_back(0);
    edges.targets.push_back(leaf);
    edges.weights.push_back(1e6f);
  }
  const Positions p = forceAtlas2(6, edges, ForceAtlas2Settings{});
  ASSERT_EQ(p.x.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_TRUE(std::isfinite(p.x[i]) && std::isfinite(p.y[i])) << i;
  }
  EXPECT_GT(std::hypot(p.x[4] - p.x[5], p.y[4] - p.y[5]), 0);
}

TEST(ForceAtlas2Test, AGraphOfNoNodeOrOneNode) {
  EXPECT_TRUE(forceAtlas2(0, LayoutEdges{}, ForceAtlas2Settings{}).x.empty());
  const Positions one = forceAtlas2(1, LayoutEdges{}, ForceAtlas2Settings{});
  ASSERT_EQ(one.x.size(), 1u);
  EXPECT_TRUE(std::isfinite(one.x[0]) && std::isfinite(one.y[0]));
}

}  // namespace
}  // namespace dyadform
