#include "shape/Projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace dyadform {
namespace {

struct Edge {
  std::uint32_t u, v, shared;
  double weight;
  bool operator==(const Edge& o) const { return u == o.u && v == o.v && shared == o.shared && weight == o.weight; }
};

std::ostream& operator<<(std::ostream& out, const Edge& e) {
  return out << "(" << e.u << "," << e.v << " shared " << e.shared << " weight " << e.weight << ")";
}

class EdgeCollector : public ProjectedEdgeVisitor {
 public:
  std::vector<Edge> edges;
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) override {
    edges.push_back({u, v, shared, weight});
  }
};

// People A, B, C, D, E and events e1..e4, nodes in the order the plugin makes them
// from the records A-e1, A-e2, B-e1, B-e2, B-e1 (met twice), C-e2, C-e3, D-e3, E-e4:
// A 0, e1 1, e2 2, B 3, C 4, e3 5, D 6, E 7, e4 8.
struct Fixture {
  std::vector<unsigned char> parts = {0, 1, 1, 0, 0, 1, 0, 0, 1};
  std::vector<std::uint32_t> sources = {0, 0, 3, 3, 3, 4, 4, 6, 7};
  std::vector<std::uint32_t> targets = {1, 2, 1, 2, 1, 2, 5, 5, 8};
};

struct ProjectionCase {
  unsigned char part;
  ProjectionWeight weight;
  double minWeight;
  std::vector<Edge> edges;
};

TEST(Projection, WeightsOfTheHandWorkedFixture) {
  const double inf = -std::numeric_limits<double>::infinity();
  const ProjectionCase cases[] = {
      // People A 0, B 1, C 2, D 3, E 4 (E shares nothing).
      {0, ProjectionWeight::COUNT, inf, {{0, 1, 2, 2}, {0, 2, 1, 1}, {1, 2, 1, 1}, {2, 3, 1, 1}}},
      {0, ProjectionWeight::NEWMAN, inf, {{0, 1, 2, 1.5}, {0, 2, 1, 0.5}, {1, 2, 1, 0.5}, {2, 3, 1, 1}}},
      {0, ProjectionWeight::JACCARD, inf, {{0, 1, 2, 1}, {0, 2, 1, 1.0 / 3}, {1, 2, 1, 1.0 / 3}, {2, 3, 1, 0.5}}},
      {0, ProjectionWeight::COUNT, 2, {{0, 1, 2, 2}}},
      {0, ProjectionWeight::NEWMAN, 1, {{0, 1, 2, 1.5}, {2, 3, 1, 1}}},
      {0, ProjectionWeight::JACCARD, 0.5, {{0, 1, 2, 1}, {2, 3, 1, 0.5}}},
      {0, ProjectionWeight::COUNT, 3, {}},
      // Events e1 0, e2 1, e3 2, e4 3.
      {1, ProjectionWeight::COUNT, inf, {{0, 1, 2, 2}, {1, 2, 1, 1}}},
      {1, ProjectionWeight::NEWMAN, inf, {{0, 1, 2, 2}, {1, 2, 1, 1}}},
      {1, ProjectionWeight::JACCARD, inf, {{0, 1, 2, 2.0 / 3}, {1, 2, 1, 0.25}}},
  };
  Fixture f;
  for (const ProjectionCase& c : cases) {
    SCOPED_TRACE(std::string("part ") + char('1' + c.part) + " " + projectionWeightName(c.weight) +
                 " >= " + std::to_string(c.minWeight));
    Projection projection(f.parts, f.sources, f.targets, c.part);
    EdgeCollector sink;
    const Weighting weighting{c.weight, {c.minWeight}};
    projection.run(weighting, sink);
    EXPECT_EQ(sink.edges, c.edges);
  }
}

TEST(Projection, NodesAndDegreesCountEachPairOnce) {
  Fixture f;
  Projection people(f.parts, f.sources, f.targets, 0);
  EXPECT_EQ(people.nodes(), (std::vector<std::uint32_t>{0, 3, 4, 6, 7}));
  EXPECT_EQ(people.otherPartSize(), 4u);
  // B met e1 twice: its degree is still 2.
  const std::uint32_t degrees[] = {2, 2, 2, 1, 1};
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(people.degree(i), degrees[i]) << "person " << i;
  // Event degrees 2, 3, 2, 1.
  EXPECT_EQ(people.walkLength(), 4u + 9u + 4u + 1u);
  Projection events(f.parts, f.sources, f.targets, 1);
  EXPECT_EQ(events.nodes(), (std::vector<std::uint32_t>{1, 2, 5, 8}));
  EXPECT_EQ(events.walkLength(), 4u + 4u + 4u + 1u + 1u);
}

TEST(Projection, EmptyGraphAndOnePartOnly) {
  std::vector<unsigned char> parts;
  std::vector<std::uint32_t> none;
  Projection empty(parts, none, none, 0);
  EdgeCollector sink;
  empty.run({ProjectionWeight::NEWMAN, {0}}, sink);
  EXPECT_TRUE(sink.edges.empty());
  EXPECT_TRUE(empty.nodes().empty());
}

// The projection by its definition, on neighbour sets, for random multigraphs.
std::map<std::pair<std::uint32_t, std::uint32_t>, std::tuple<std::uint32_t, double, double>> bruteForce(
    const std::vector<std::set<std::uint32_t>>& sets, const std::vector<std::size_t>& otherDegrees) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::tuple<std::uint32_t, double, double>> result;
  for (std::uint32_t u = 0; u < sets.size(); ++u) {
    for (std::uint32_t v = u + 1; v < sets.size(); ++v) {
      std::vector<std::uint32_t> common, all;
      std::set_intersection(sets[u].begin(), sets[u].end(), sets[v].begin(), sets[v].end(), std::back_inserter(common));
      if (common.empty()) continue;
      std::set_union(sets[u].begin(), sets[u].end(), sets[v].begin(), sets[v].end(), std::back_inserter(all));
      double newman = 0;
      for (std::uint32_t w : common) newman += 1.0 / double(otherDegrees[w] - 1);
      result[{u, v}] = {std::uint32_t(common.size()), newman, double(common.size()) / double(all.size())};
    }
  }
  return result;
}

TEST(Projection, AgreesWithTheDefinitionOnRandomMultigraphs) {
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    // Every fourth round is larger, so that some nodes meet few of the nodes after them
    // (their edges are sorted) and others most of them (read in order).
    std::size_t scale = round % 4 == 3 ? 10 : 1;
    std::size_t n1 = 1 + random() % (30 * scale), n2 = 1 + random() % 30, records = random() % (200 * scale);
    // Nodes interleaved as the plugin makes them: part 1 at even ids, part 2 at odd ones
    // while both last, then the rest of the larger part.
    std::vector<unsigned char> parts;
    std::vector<std::uint32_t> ids[2];
    for (std::size_t i = 0; i < std::max(n1, n2); ++i) {
      if (i < n1) ids[0].push_back(std::uint32_t(parts.size())), parts.push_back(0);
      if (i < n2) ids[1].push_back(std::uint32_t(parts.size())), parts.push_back(1);
    }
    std::vector<std::uint32_t> sources, targets;
    std::vector<std::set<std::uint32_t>> sets[2] = {std::vector<std::set<std::uint32_t>>(n1),
                                                    std::vector<std::set<std::uint32_t>>(n2)};
    for (std::size_t r = 0; r < records; ++r) {
      std::uint32_t a = std::uint32_t(random() % n1), b = std::uint32_t(random() % (1 + random() % n2));
      sources.push_back(ids[0][a]);
      targets.push_back(ids[1][b]);
      sets[0][a].insert(b);
      sets[1][b].insert(a);
    }
    for (unsigned char part = 0; part < 2; ++part) {
      std::vector<std::size_t> otherDegrees;
      for (const auto& s : sets[1 - part]) otherDegrees.push_back(s.size());
      auto expected = bruteForce(sets[part], otherDegrees);
      Projection projection(parts, sources, targets, part);
      ASSERT_EQ(projection.nodes().size(), sets[part].size());
      for (ProjectionWeight weight : {ProjectionWeight::COUNT, ProjectionWeight::NEWMAN, ProjectionWeight::JACCARD}) {
        SCOPED_TRACE("round " + std::to_string(round) + " part " + std::to_string(part) + " " +
                     projectionWeightName(weight));
        EdgeCollector sink;
        const Weighting weighting{weight, {0}};
        projection.run(weighting, sink);
        ASSERT_EQ(sink.edges.size(), expected.size());
        std::size_t k = 0;
        for (const auto& [pair, values] : expected) {
          const Edge& e = sink.edges[k++];
          EXPECT_EQ(e.u, pair.first);
          EXPECT_EQ(e.v, pair.second);
          EXPECT_EQ(e.shared, std::get<0>(values));
          if (weight == ProjectionWeight::COUNT) {
            EXPECT_EQ(e.weight, std::get<0>(values));
          } else if (weight == ProjectionWeight::NEWMAN) {
            // The sum may be taken in another order: a few units in the last place of
            // each of its terms.
            EXPECT_NEAR(e.weight, std::get<1>(values), 1e-12 * std::get<1>(values));
          } else {
            EXPECT_EQ(e.weight, std::get<2>(values));
          }
        }
      }
    }
  }
}

// Ranges of projected nodes walked apart, each with an accumulator of its own and the
// last range first, give the edges of the whole walk once joined in the ranges' order.
TEST(Projection, RangesWalkedApartJoinIntoTheWholeWalk) {
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    std::vector<unsigned char> parts;
    const std::size_t n1 = 2 + random() % 60, n2 = 1 + random() % 20;
    for (std::size_t i = 0; i < n1; ++i) parts.push_back(0);
    for (std::size_t i = 0; i < n2; ++i) parts.push_back(1);
    std::vector<std::uint32_t> sources, targets;
    for (std::size_t r = random() % (10 * n1); r > 0; --r) {
      sources.push_back(std::uint32_t(random() % n1));
      targets.push_back(std::uint32_t(n1 + random() % (1 + random() % n2)));
    }
    Projection projection(parts, sources, targets, 0);
    for (ProjectionWeight weight : {ProjectionWeight::COUNT, ProjectionWeight::NEWMAN, ProjectionWeight::JACCARD}) {
      SCOPED_TRACE("round " + std::to_string(round) + " " + projectionWeightName(weight));
      const Weighting weighting{weight, {round % 2 == 0 ? 0.0 : 0.4}};
      EdgeCollector whole;
      projection.run(weighting, whole);
      std::vector<std::uint32_t> cuts = {0, std::uint32_t(n1)};
      for (int k = 0; k < 3; ++k) cuts.push_back(std::uint32_t(random() % (n1 + 1)));
      std::sort(cuts.begin(), cuts.end());
      const ProjectionWalk walk(projection, weighting);
      std::vector<EdgeCollector> ranges(cuts.size() - 1);
      for (std::size_t r = ranges.size(); r-- > 0;) {
        ProjectionWalk::Accumulator accumulator(walk);
        walk.run(cuts[r], cuts[r + 1], accumulator, ranges[r]);
      }
      std::vector<Edge> joined;
      for (const EdgeCollector& range : ranges) joined.insert(joined.end(), range.edges.begin(), range.edges.end());
      EXPECT_EQ(joined, whole.edges);
    }
  }
}

// A sink that stops once it has `wanted` edges, as a writer does when its output fails.
class StoppingSink : public EdgeCollector {
 public:
  explicit StoppingSink(std::size_t edgesWanted) : wanted(edgesWanted) {}
  bool stopped() const override { return edges.size() >= wanted; }

 private:
  std::size_t wanted;
};

// The walk asks after each node's edges and ends there: A's, of the fixture's people
// (A-B and A-C); of the events, e1's (e1-e2) and then nothing more.
TEST(Projection, TheWalkEndsWhenItsSinkStops) {
  Fixture f;
  for (unsigned char part : {0, 1}) {
    Projection projection(f.parts, f.sources, f.targets, part);
    StoppingSink sink(1);
    projection.run({ProjectionWeight::COUNT, {0}}, sink);
    std::vector<Edge> expected = part == 0 ? std::vector<Edge>{{0, 1, 2, 2}, {0, 2, 1, 1}}
                                           : std::vector<Edge>{{0, 1, 2, 2}};
    EXPECT_EQ(sink.edges, expected);
    EdgeCollector all;
    projection.run({ProjectionWeight::COUNT, {0}}, all);
    EXPECT_GT(all.edges.size(), expected.size());
  }
}

TEST(Projection, NamesReadBack) {
  for (const char* name : {"count", "newman", "jaccard"}) {
    ProjectionWeight weight;
    ASSERT_TRUE(parseProjectionWeight(name, weight)) << name;
    EXPECT_STREQ(projectionWeightName(weight), name);
  }
  ProjectionWeight weight;
  EXPECT_FALSE(parseProjectionWeight("overlap", weight));
}

}  // namespace
}  // namespace dyadform
