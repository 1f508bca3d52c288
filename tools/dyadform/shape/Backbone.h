// The statistical backbone of a projection: of the pairs the walk finds (shape/Projection.h),
// only those whose p-value under a null model of the two-part graph passes the test at
// level alpha, corrected for testing every pair of the projected part.
//
// The models (model/Backbone.h), for projected nodes u and v of degrees d_u and d_v, n
// projected nodes, N nodes of the other part, F distinct two-part edges and k shared
// neighbours; each p-value is P(X >= k) under the model:
//   fixedrow   the projected part's degrees fixed, each node's neighbours drawn at random:
//              X ~ Hypergeometric(N, d_u, d_v); expected d_u d_v / N.
//   sdsm       both parts' degrees fixed on average: each two-part edge (u, w) present
//              with probability p_uw = x_u y_w / (1 + x_u y_w), the maximum-likelihood
//              fit whose expected degrees are the observed ones; X is the sum over w of
//              independent Bernoulli(p_uw p_vw), its upper tail exact or by the refined
//              normal approximation (shape/Sdsm.h); expected sum p_uw p_vw.
//   fixedcol   the other part's degrees fixed, each node w's d_w neighbours drawn at random
//              among the n: X is the sum over w of independent Bernoulli(q_w),
//              q_w = d_w (d_w - 1) / (n (n - 1)), the same for every pair; expected sum q_w.
//   fixedfill  only F fixed, every graph of F edges alike: P(X = x) =
//              C(N, x) sum_j C(N - x, j) 2^j C((n - 2) N, F - 2x - j) / C(n N, F), j the
//              nodes joined to one of u, v only, the same for every pair; expected
//              N F (F - 1) / (n N (n N - 1)).
//   fdsm       both parts' degrees fixed exactly, every such graph alike: the p-value is
//              (1 + the samples in which the pair shares at least k) / (1 + trials), of
//              `trials` samples drawn by curveball trades from `seed` (shape/Curveball.h);
//              expected the mean of the samples' counts.
//   disparity  the disparity filter on the projection's weights: the edge's p-value
//              for u is (1 - w / s_u)^(k_u - 1), s_u and k_u u's strength and degree in
//              the projection, and the edge's the smaller of its two ends'.
// The pairs that share no neighbour have p = 1; they are among the hypotheses but never
// in the backbone.
//
// The corrections keep an edge when p <= t: none t = alpha, bonferroni t = alpha / m (m
// the n (n - 1) / 2 pairs); holm and fdr (Benjamini-Hochberg) find t from the sorted
// p-values of the pairs that share a neighbour, in a first walk that keeps them (8 bytes
// a pair), the kept edges those whose adjusted p-value is at most alpha.
//
// Cost beyond the walk: sdsm a first walk for each pair of degree classes' largest count
// (4 bytes a pair of classes), the fit and the tails (shape/Sdsm.h); fixedrow a table of
// log-factorials (8 bytes an other-part node) and a sum of terms a pair, which stops once
// they no longer count (a few for most pairs); fixedcol one distribution for all pairs, N steps of D (the largest
// projected degree); fixedfill the same, from sums of terms in log space; disparity a first walk for the strengths (12
// bytes a projected node).
// fdsm: its samples, each of about the walk's steps (shape/Curveball.h), spread over
// the run's pool.
#ifndef DYADFORM_SHAPE_BACKBONE_H
#define DYADFORM_SHAPE_BACKBONE_H

#include "model/Backbone.h"
#include "model/ProjectedGraph.h"
#include "shape/Curveball.h"
#include "shape/Sdsm.h"
#include "shape/Weighting.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dyadform {

class Projection;
class WorkPool;

struct BackboneRequest {
  BackboneModel model = BackboneModel::FIXEDROW;
  double alpha = 0.05;
  Correction correction = Correction::NONE;
  // fdsm's samples and the seed they are drawn from.
  std::uint32_t trials = DEFAULT_TRIALS;
  std::uint64_t seed = 1;
  // False for --estimate, which foresees a run without making it: fdsm then draws no
  // sample and keeps every pair that shares a neighbour, at its smallest p-value.
  bool sampled = true;
  // sdsm's tails.
  SdsmTail tail = SdsmTail::EXACT;
};

// P(X >= k) for X ~ Hypergeometric(total, a, b) (b draws from total of which a are
// marked), with `logFactorials` holding log(i!) for i = 0..total.
double hypergeometricUpperTail(const std::vector<double>& logFactorials, std::uint32_t total, std::uint32_t a,
                               std::uint32_t b, std::uint32_t k);
// log(i!) for i = 0..last.
std::vector<double> logFactorialTable(std::size_t last);

// The largest p-value kept under `correction` at `alpha` (an edge is kept when its p is at
// most it; below 0, none is), `pValues` those of the tested pairs that share a
// neighbour, in any order (they are sorted), of `hypotheses` pairs in all.
double correctedThreshold(std::vector<double> pValues, std::uint64_t hypotheses, double alpha, Correction correction);

class Backbone {
 public:
  // Readies the model on `projection`, whose edges are weighed by `weighting` (the walks
  // of disparity's strengths and of holm's and fdr's threshold, and fdsm's samples, on
  // `pool` when given, are done here; `stopped`, when given, may cut fdsm's samples
  // short, leaving a backbone to throw away). `projection` must outlive it. With `pool`,
  // sdsm's fit and tails use its threads too.
  Backbone(const Projection& projection, const Weighting& weighting, const BackboneRequest& request,
           WorkPool* pool = nullptr, const std::function<bool()>& stopped = nullptr);

  Significance test(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) const;
  bool keeps(double pValue) const { return pValue <= threshold; }
  const BackboneRequest& request() const { return asked; }
  // Every pair of the projected part.
  std::uint64_t hypotheses() const;

 private:
  double pValue(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) const;

  const Projection& projection;
  BackboneRequest asked;
  double threshold = 0.0;
  // fixedrow: log(i!) for i up to the other part's size.
  std::vector<double> logFactorials;
  // fixedcol, fixedfill: P(X >= k) for k = 0.. the largest projected degree, and E[X].
  std::vector<double> upperTail;
  double expectedShared = 0.0;
  std::optional<SdsmTails> sdsm;
  // fdsm: the pairs that share a neighbour and their counts over the samples.
  FdsmCounts fdsm;
  // disparity: each projected node's strength and degree in the projection.
  std::vector<double> strengths;
  std::vector<std::uint32_t> degrees;
};

// Hands `next` the edges of a walk that `backbone` keeps, with their significance
// (ProjectedEdgeVisitor::significantEdge).
class BackboneFilter : public ProjectedEdgeVisitor {
 public:
  BackboneFilter(const Backbone& kept, ProjectedEdgeVisitor& to) : backbone(kept), next(to) {}
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) override {
    const Significance s = backbone.test(u, v, shared, weight);
    if (backbone.keeps(s.pValue)) next.significantEdge(u, v, shared, weight, s);
  }
  bool stopped() const override { return next.stopped(); }

 private:
  const Backbone& backbone;
  ProjectedEdgeVisitor& next;
};

// What --estimate adds for a backbone: "; the backbone fixedrow (none at 0.05) tests 153
// pairs, 91 of which share a neighbour", and for holm and fdr the bytes of the p-values
// they sort; for fdsm the steps of its samples and the time they would take on
// `threads` threads, from one timed here.
std::string backboneEstimate(const Projection& projection, const BackboneRequest& request, unsigned threads = 1);

}  // namespace dyadform

#endif
