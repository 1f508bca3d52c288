#include "shape/Curveball.h"

#include "parallel/WorkPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace dyadform {
namespace {

TwoPartRows rowsOf(const std::vector<std::vector<std::uint32_t>>& lists, std::uint32_t columns) {
  TwoPartRows rows;
  rows.columnCount = columns;
  for (const auto& list : lists) {
    rows.columns.insert(rows.columns.end(), list.begin(), list.end());
    rows.offsets.push_back(rows.columns.size());
  }
  return rows;
}

std::vector<std::size_t> rowDegrees(const TwoPartRows& rows) {
  std::vector<std::size_t> degrees;
  for (std::size_t r = 0; r < rows.rowCount(); ++r) degrees.push_back(rows.offsets[r + 1] - rows.offsets[r]);
  return degrees;
}

std::vector<std::size_t> columnDegrees(const TwoPartRows& rows) {
  std::vector<std::size_t> degrees(rows.columnCount, 0);
  for (std::uint32_t w : rows.columns) ++degrees.at(w);
  return degrees;
}

// Each row's set of columns, in order: the graph whatever order the rows hold them in.
std::vector<std::set<std::uint32_t>> rowSets(const TwoPartRows& rows) {
  std::vector<std::set<std::uint32_t>> sets;
  for (std::size_t r = 0; r < rows.rowCount(); ++r)
    sets.emplace_back(rows.columns.begin() + std::ptrdiff_t(rows.offsets[r]),
                      rows.columns.begin() + std::ptrdiff_t(rows.offsets[r + 1]));
  return sets;
}

// Graphs where a trade has much, little or nothing to deal: long-tailed degrees, a row
// joined to every column, an empty row, two rows alone, rows that all hold the same
// columns (no trade can change anything), a single row.
struct GraphCase {
  const char* name;
  std::vector<std::vector<std::uint32_t>> lists;
  std::uint32_t columns;
};

std::vector<GraphCase> graphCases() {
  std::vector<std::vector<std::uint32_t>> skewed;
  for (std::uint32_t r = 0; r < 40; ++r) {
    std::vector<std::uint32_t> list;
    for (std::uint32_t w = 0; w < 60; ++w)
      if ((r * 7 + w * 13) % (r % 5 + 2 + w / 10) == 0) list.push_back((w * 17 + r) % 60);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    skewed.push_back(list);
  }
  // Many rows and few pairs: the walk lists what it touches instead of clearing all.
  std::vector<std::vector<std::uint32_t>> sparse;
  for (std::uint32_t r = 0; r < 30; ++r) sparse.push_back({2 * r, 2 * r + 1});
  for (std::uint32_t r = 0; r < 4; ++r) sparse[r].push_back(60);
  return {
      {"skewed", skewed, 60},
      {"sparse", sparse, 61},
      {"full row and empty row", {{0, 1, 2, 3, 4}, {}, {1, 3}, {0, 4}, {2}, {3, 0, 1}}, 5},
      {"two rows", {{0, 2, 4, 6}, {1, 2, 3}}, 8},
      {"identical rows", {{1, 2}, {2, 1}, {1, 2}}, 4},
      {"one row", {{0, 1, 3}}, 4},
  };
}

TEST(CurveballTest, SamplesKeepBothDegreeSequencesAndNeverRepeatAPair) {
  for (const GraphCase& c : graphCases()) {
    const TwoPartRows observed = rowsOf(c.lists, c.columns);
    for (std::uint64_t trial = 0; trial < 25; ++trial) {
      const TwoPartRows sample = curveballSample(observed, 11, trial);
      EXPECT_EQ(rowDegrees(sample), rowDegrees(observed)) << c.name << ", sample " << trial;
      EXPECT_EQ(columnDegrees(sample), columnDegrees(observed)) << c.name << ", sample " << trial;
      const auto sets = rowSets(sample);
      for (std::size_t r = 0; r < sets.size(); ++r)
        EXPECT_EQ(sets[r].size(), rowDegrees(sample)[r]) << c.name << ": row " << r << " holds a column twice";
    }
  }
}

TEST(CurveballTest, ASampleIsItsSeedsAndIndexsAlone) {
  const TwoPartRows observed = rowsOf(graphCases()[0].lists, graphCases()[0].columns);
  EXPECT_EQ(rowSets(curveballSample(observed, 5, 3)), rowSets(curveballSample(observed, 5, 3)));
  // Another index or another seed moves the rows elsewhere, and away from the observed.
  EXPECT_NE(rowSets(curveballSample(observed, 5, 3)), rowSets(curveballSample(observed, 5, 4)));
  EXPECT_NE(rowSets(curveballSample(observed, 5, 3)), rowSets(curveballSample(observed, 6, 3)));
  EXPECT_NE(rowSets(curveballSample(observed, 5, 3)), rowSets(observed));
}

// Every graph with the degrees of a small one, found by trying every 0/1 matrix, is
// drawn about as often as any other: the trades deal the columns without favouring any
// graph (a chi-square test at a generous bound).
TEST(CurveballTest, SamplesAreSpreadEvenlyOverTheGraphsOfTheSameDegrees) {
  const std::vector<std::vector<std::uint32_t>> lists = {{0, 1}, {0, 2}, {1}, {3}};
  const TwoPartRows observed = rowsOf(lists, 4);
  const std::vector<std::size_t> rows = rowDegrees(observed), columns = columnDegrees(observed);
  std::map<std::vector<std::set<std::uint32_t>>, std::size_t> drawn;
  for (std::uint32_t cells = 0; cells < (1u << 16); ++cells) {
    TwoPartRows graph;
    graph.columnCount = 4;
    for (std::uint32_t r = 0; r < 4; ++r) {
      for (std::uint32_t w = 0; w < 4; ++w)
        if (cells & (1u << (r * 4 + w))) graph.columns.push_back(w);
      graph.offsets.push_back(graph.columns.size());
    }
    if (rowDegrees(graph) == rows && columnDegrees(graph) == columns) drawn[rowSets(graph)] = 0;
  }
  ASSERT_GT(drawn.size(), 10u);
  const std::size_t samples = 400 * drawn.size();
  for (std::uint64_t trial = 0; trial < samples; ++trial) {
    const auto found = drawn.find(rowSets(curveballSample(observed, 3, trial)));
    ASSERT_NE(found, drawn.end()) << "sample " << trial << " has other degrees";
    ++found->second;
  }
  const double expected = double(samples) / double(drawn.size());
  double chiSquare = 0;
  for (const auto& [graph, count] : drawn)
    chiSquare += (double(count) - expected) * (double(count) - expected) / expected;
  const double freedom = double(drawn.size() - 1);
  EXPECT_LT(chiSquare, freedom + 6 * std::sqrt(2 * freedom)) << drawn.size() << " graphs";
}

TEST(CurveballTest, CountsAreTheSameOnAnyNumberOfThreads) {
  const TwoPartRows observed = rowsOf(graphCases()[0].lists, graphCases()[0].columns);
  const FdsmCounts alone = fdsmCounts(observed, 97, 42, nullptr);
  ASSERT_FALSE(alone.partners.empty());
  for (unsigned threads : {1u, 3u, 8u}) {
    WorkPool pool(threads);
    const FdsmCounts spread = fdsmCounts(observed, 97, 42, &pool);
    EXPECT_EQ(spread.partners, alone.partners) << threads << " threads";
    EXPECT_EQ(spread.atLeast, alone.atLeast) << threads << " threads";
    EXPECT_EQ(spread.sharedSum, alone.sharedSum) << threads << " threads";
  }
}

// The counts are those of the samples themselves: for each pair that shares a column in
// the observed graph, the samples in which it shares at least as many, and the sum of
// what it shares, found here from the samples' row sets.
void countsAreThoseOfTheSamples(const GraphCase& c) {
  SCOPED_TRACE(c.name);
  const TwoPartRows observed = rowsOf(c.lists, c.columns);
  const std::uint32_t trials = 40;
  const FdsmCounts counts = fdsmCounts(observed, trials, 8, nullptr);
  auto shared = [](const std::set<std::uint32_t>& a, const std::set<std::uint32_t>& b) {
    std::size_t n = 0;
    for (std::uint32_t w : a) n += b.count(w);
    return n;
  };
  const auto mine = rowSets(observed);
  std::vector<std::vector<std::set<std::uint32_t>>> samples;
  for (std::uint32_t t = 0; t < trials; ++t) samples.push_back(rowSets(curveballSample(observed, 8, t)));
  std::size_t pairs = 0;
  for (std::uint32_t u = 0; u < mine.size(); ++u) {
    for (std::uint32_t v = u + 1; v < mine.size(); ++v) {
      const std::size_t k = shared(mine[u], mine[v]);
      const std::size_t at = counts.find(u, v);
      if (k == 0) {
        EXPECT_EQ(at, SIZE_MAX) << u << "-" << v;
        continue;
      }
      ++pairs;
      ASSERT_NE(at, SIZE_MAX) << u << "-" << v;
      EXPECT_EQ(counts.observed[at], k);
      std::uint32_t atLeast = 0;
      std::uint64_t sum = 0;
      for (const auto& sample : samples) {
        const std::size_t s = shared(sample[u], sample[v]);
        atLeast += s >= k;
        sum += s;
      }
      EXPECT_EQ(counts.atLeast[at], atLeast) << u << "-" << v;
      EXPECT_EQ(counts.sharedSum[at], sum) << u << "-" << v;
    }
  }
  EXPECT_EQ(counts.partners.size(), pairs);
}

// On every graph of the table, the walk that lists what it touches and the one that
// clears all among them.
TEST(CurveballTest, CountsAreThoseOfTheSamples) {
  for (const GraphCase& c : graphCases()) countsAreThoseOfTheSamples(c);
}

}  // namespace
}  // namespace dyadform
