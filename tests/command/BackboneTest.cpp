#include "shape/Backbone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dyadform {
namespace {

// Corrections on hand-checked fixtures: the p-values of the pairs that share a
// neighbour (in no order), every pair counted as a hypothesis, and the largest p kept.
struct CorrectionCase {
  std::vector<double> pValues;
  std::uint64_t hypotheses;
  Correction correction;
  double threshold;
  std::size_t kept;
};

TEST(BackboneTest, CorrectionsKeepTheHandCheckedPairs) {
  const std::vector<double> five = {0.13, 0.011, 0.039, 0.005, 0.02};
  const std::vector<double> unshared = {0.02, 0.004, 0.13, 0.011, 0.04};
  const CorrectionCase cases[] = {
      {five, 5, Correction::NONE, 0.05, 4},
      // alpha / 5 = 0.01.
      {five, 5, Correction::BONFERRONI, 0.01, 1},
      // 0.005 <= 0.05/5, 0.011 <= 0.05/4, 0.02 > 0.05/3: the step down stops at the third.
      {five, 5, Correction::HOLM, 0.011, 2},
      // 0.13 > 5 (0.05/5), 0.039 <= 4 (0.05/5): the step up keeps the four below it.
      {five, 5, Correction::FDR, 0.039, 4},
      // Five more pairs that share no neighbour (p = 1) make ten hypotheses.
      {unshared, 10, Correction::BONFERRONI, 0.005, 1},
      // 0.004 <= 0.05/10, 0.011 > 0.05/9.
      {unshared, 10, Correction::HOLM, 0.004, 1},
      // i alpha / 10 = 0.005 i: 0.04 > 0.02, 0.02 > 0.015, 0.011 > 0.01, 0.004 <= 0.005.
      {unshared, 10, Correction::FDR, 0.004, 1},
      // Tied p-values are kept together: 0.01 <= 0.05/3, 0.01 <= 0.05/2, 0.03 <= 0.05.
      {{0.03, 0.01, 0.01}, 3, Correction::HOLM, 0.03, 3},
      // 0.013 > 0.05/4 stops a step down at once; a step up keeps it, below 0.02 <= 3 (0.05/4).
      {{0.02, 0.013, 0.014, 0.3}, 4, Correction::FDR, 0.02, 3},
      {{0.013, 0.014, 0.02, 0.3}, 4, Correction::HOLM, -1, 0},
      {{0.3, 0.5}, 2, Correction::FDR, -1, 0},
  };
  for (const CorrectionCase& c : cases) {
    SCOPED_TRACE(std::string(correctionName(c.correction)) + " over " + std::to_string(c.hypotheses));
    const double threshold = correctedThreshold(c.pValues, c.hypotheses, 0.05, c.correction);
    EXPECT_DOUBLE_EQ(threshold, c.threshold);
    std::size_t kept = 0;
    for (double p : c.pValues) kept += p <= threshold ? 1 : 0;
    EXPECT_EQ(kept, c.kept);
  }
}

// P(X >= k), X ~ Hypergeometric(N, a, b), on cases worked by hand.
TEST(BackboneTest, HypergeometricTailsOfHandWorkedCases) {
  struct Case {
    std::uint32_t total, a, b, k;
    double p;
  };
  const Case cases[] = {
      {4, 2, 2, 0, 1.0},
      {4, 2, 2, 1, 5.0 / 6},  // 1 - C(2,0) C(2,2) / C(4,2)
      {4, 2, 2, 2, 1.0 / 6},
      {4, 2, 2, 3, 0.0},
      // (C(5,3) C(5,2) + C(5,4) C(5,1) + C(5,5)) / C(10,5) = 126 / 252.
      {10, 5, 5, 3, 0.5},
      // All drawn marked is certain when the marked fill the total.
      {7, 7, 3, 3, 1.0},
      // b + a > total forces a + b - total shared: 6 + 6 - 10 = 2.
      {10, 6, 6, 2, 1.0},
  };
  const std::vector<double> lf = logFactorialTable(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + " " + std::to_string(c.a) + " " + std::to_string(c.b) + " " +
                 std::to_string(c.k));
    EXPECT_NEAR(hypergeometricUpperTail(lf, c.total, c.a, c.b, c.k), c.p, 1e-14);
  }
}

// A tail far below double's smallest normal ratio of factorials stays accurate: with
// a = b = 50 of a million, all 50 shared has probability 1 / C(10^6, 50), a product of
// fifty ratios, about 1e-236.
TEST(BackboneTest, FarTailsStayAccurate) {
  const std::uint32_t total = 1000000;
  const std::vector<double> lf = logFactorialTable(total);
  double logP = 0;
  for (int i = 0; i < 50; ++i) logP += std::log(double(50 - i) / double(total - i));
  const double p = hypergeometricUpperTail(lf, total, 50, 50, 50);
  EXPECT_GT(p, 0.0);
  EXPECT_NEAR(std::log(p), logP, 1e-9 * std::fabs(logP));
  EXPECT_NEAR(p / std::exp(logP), 1.0, 1e-8);
  // And 49 or more: C(50,49) C(999950,1) / C(10^6,50) more.
  double logP49 = std::log(50.0 * 999950.0) + logP;
  EXPECT_NEAR(hypergeometricUpperTail(lf, total, 50, 50, 49) / (std::exp(logP) + std::exp(logP49)), 1.0, 1e-8);
}

}  // namespace
}  // namespace dyadform
