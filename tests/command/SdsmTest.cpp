#include "shape/Sdsm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dyadform {
namespace {

// log(e^a + e^b) in long double.
long double logAdd(long double a, long double b) {
  if (a == -INFINITY) return b;
  if (b == -INFINITY) return a;
  const long double high = std::max(a, b);
  return high + std::log1p(std::exp(std::min(a, b) - high));
}

// log P(X >= k) for k = 0..last, X the sum of independent Bernoulli trials, `sizes[b]`
// of probability q[b]: one trial at a time, every count past `last` kept at `last`, in
// log space (no range to lose).
std::vector<long double> logTailsByTrials(const std::vector<std::uint32_t>& sizes, const std::vector<double>& q,
                                          std::size_t last) {
  std::vector<long double> dist{0.0L}, grown(last + 1);
  dist.resize(last + 1, -INFINITY);
  for (std::size_t b = 0; b < sizes.size(); ++b) {
    const long double stay = std::log1p(-(long double)q[b]), move = std::log((long double)q[b]);
    for (std::uint32_t t = 0; t < sizes[b]; ++t) {
      for (std::size_t k = 0; k <= last; ++k) {
        long double v = dist[k] + (k == last ? 0.0L : stay);
        if (k > 0) v = logAdd(v, dist[k - 1] + move);
        grown[k] = v;
      }
      dist.swap(grown);
    }
  }
  std::vector<long double> tails(last + 1);
  long double running = -INFINITY;
  for (std::size_t k = last + 1; k-- > 0;) tails[k] = running = logAdd(running, dist[k]);
  return tails;
}

struct TailCase {
  const char* name;
  std::vector<std::uint32_t> sizes;
  std::vector<double> q;
  std::size_t last;
};

// The exact tails against the distribution by trials, in every range the sums pass
// through: plain double; tails below what double holds to every digit (summed again in
// long double); tails below long double's range too (written as 0, the smaller counts'
// tails still exact); a class certain to be there; and classes of thousands, whose sums
// are cut to the masses that count beside the tail.
TEST(SdsmTest, ExactTailsMatchTheDistributionByTrials) {
  const TailCase cases[] = {
      {"a few classes", {3, 1, 7, 2}, {0.2, 0.6, 0.05, 0.9}, 10},
      {"a far tail", {40, 200, 1000}, {0.01, 0.001, 0.0001}, 40},
      {"beyond double's range", {50, 300, 2000}, {1e-3, 1e-4, 1e-5}, 160},
      {"beyond long double's range", {1500}, {1e-9}, 1400},
      {"a class certain to be there", {4, 6, 30}, {1.0, 0.3, 0.02}, 12},
      {"all classes certain", {3, 2}, {1.0, 1.0}, 7},
      {"large classes, cut sums",
       {5000, 3000, 2000, 1500, 800, 40, 1, 1},
       {0.02, 0.03, 0.02, 0.01, 0.05, 0.3, 0.8, 0.5},
       460},
      {"a mean past the last count, cut sums", {5000, 3000, 2000, 20}, {0.1, 0.1, 0.05, 0.7}, 700},
      {"a last count of 0", {5, 5}, {0.1, 0.2}, 0},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> got = binomialSumUpperTail(c.sizes, c.q, c.last);
    const std::vector<long double> want = logTailsByTrials(c.sizes, c.q, c.last);
    ASSERT_EQ(got.size(), c.last + 2);
    double expected = 0;
    for (std::size_t b = 0; b < c.sizes.size(); ++b) expected += c.sizes[b] * c.q[b];
    EXPECT_NEAR(got.back(), expected, 1e-12 * expected);
    for (std::size_t k = 0; k <= c.last; ++k) {
      SCOPED_TRACE("k = " + std::to_string(k));
      const long double exact = std::exp(want[k]);
      if (exact >= std::numeric_limits<double>::min()) {
        EXPECT_NEAR(got[k] / double(exact), 1.0, 1e-10);
      } else {
        // Below double's range: written as the nearest double there is.
        EXPECT_LE(got[k], 2 * std::numeric_limits<double>::min());
      }
    }
  }
}

// P(X >= k) of a sum of binomials by the refined normal approximation, within 0.1 / s^2
// of the exact tail where the count's deviation s is past 3.
TEST(SdsmTest, NormalTailsStayNearTheExactOnes) {
  const TailCase cases[] = {
      {"skewed", {400, 30}, {0.02, 0.3}, 40},
      {"symmetric", {200}, {0.5}, 150},
      {"many small classes", {1000, 1000, 500, 60}, {0.01, 0.002, 0.03, 0.2}, 80},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.name);
    double variance = 0;
    for (std::size_t b = 0; b < c.sizes.size(); ++b) variance += c.sizes[b] * c.q[b] * (1 - c.q[b]);
    ASSERT_GT(variance, 9.0);
    const std::vector<double> normal = binomialSumNormalTail(c.sizes, c.q, c.last);
    const std::vector<double> exact = binomialSumUpperTail(c.sizes, c.q, c.last);
    ASSERT_EQ(normal.size(), exact.size());
    EXPECT_NEAR(normal.back(), exact.back(), 1e-12 * exact.back());
    double worst = 0;
    for (std::size_t k = 0; k <= c.last; ++k) worst = std::max(worst, std::abs(normal[k] - exact[k]));
    EXPECT_LE(worst, 0.1 / variance);
  }
}

// The fit meets every degree of long-tailed classes, and of classes joined to every
// node of the other side (p = 1) or to none.
TEST(SdsmTest, TheFitMeetsEveryDegree) {
  struct FitCase {
    const char* name;
    std::vector<std::uint32_t> degrees, counts, otherDegrees, otherCounts;
  };
  // Long tails: degree d held by about 4000 / d^2 nodes on one side, 1000 / d^1.5 on the
  // other, the sums of both sides' degrees made equal.
  FitCase longTailed{"long tails", {}, {}, {}, {}};
  std::uint64_t sum = 0, otherSum = 0;
  for (std::uint32_t d = 1; d <= 60; ++d) {
    const std::uint32_t count = std::max<std::uint32_t>(1, 4000 / (d * d));
    longTailed.degrees.push_back(d);
    longTailed.counts.push_back(count);
    sum += std::uint64_t(d) * count;
  }
  for (std::uint32_t d = 1; d <= 40; ++d) {
    const std::uint32_t count = std::max<std::uint32_t>(1, std::uint32_t(1000 / std::pow(d, 1.5)));
    longTailed.otherDegrees.push_back(d);
    longTailed.otherCounts.push_back(count);
    otherSum += std::uint64_t(d) * count;
  }
  // The rest of the other side's degrees on nodes of degree 1.
  ASSERT_GT(sum, otherSum);
  longTailed.otherCounts[0] += std::uint32_t(sum - otherSum);
  std::uint32_t others = 0, mine = 0;
  for (std::uint32_t c : longTailed.otherCounts) others += c;
  for (std::uint32_t c : longTailed.counts) mine += c;
  ASSERT_GT(others, 60u);
  ASSERT_GT(mine, 40u);
  const FitCase cases[] = {
      longTailed,
      // Three nodes joined to all four of the other side; of those, two have no other
      // neighbour (p = 0 with the nodes of degree 1), two share the four of degree 1.
      {"a full class", {1, 4}, {4, 3}, {3, 5}, {2, 2}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DegreeFit fit = fitDegreeClasses(c.degrees, c.counts, c.otherDegrees, c.otherCounts);
    EXPECT_LT(fit.largestError, 1e-9);
    const std::size_t B = c.otherDegrees.size();
    for (std::size_t a = 0; a < c.degrees.size(); ++a) {
      double degree = 0;
      for (std::size_t b = 0; b < B; ++b) {
        const double p = fit.probability[a * B + b];
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 1.0);
        degree += c.otherCounts[b] * p;
      }
      EXPECT_NEAR(degree, c.degrees[a], 1e-9);
    }
  }
}

}  // namespace
}  // namespace dyadform
