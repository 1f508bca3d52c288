// The stochastic degree sequence model's two computations (shape/Backbone.h says what the
// model is): the fit of the edge probabilities to both degree sequences, and the upper
// tails of the count of shared neighbours, one for each pair of degree classes of the
// projected part that the walk meets.
//
// The fit is over the degree classes (nodes of one degree share their x or y): Newton's
// method on the log-likelihood, whose linear system is solved through the Schur
// complement on the side with fewer classes. A step costs A B min(A, B) (A and B the
// classes of each side) and 8 bytes per cell of A x B and of the smaller side squared; it
// stops when every degree is met to 1e-10, after a handful of steps even when the
// degrees are long-tailed (five on 726 x 489 classes).
//
// The exact tail of a pair of classes is a convolution of one binomial per class of the
// other part, carried up to the largest count K the pair's classes met: the masses below
// K and the tail at K, every step a sum of positive terms in linear space. The masses
// are the probabilities themselves, which add up to 1 at every step, so only those below
// double's range (1e-308) can be lost, and they count only beside a tail near that
// range: where some P(X >= k) comes out below 2^-900, the sums run again in long double,
// whose range reaches 1e-4932, and every tail is then written as the nearest double (0
// only below 1e-308). Where that is worth it, the masses too small to count beside the
// pair's tail are left out: Chernoff's bound on the tail sets a floor under which all
// that is left out stays below 2^-56 of the tail, checked once the tail is known (the
// sums run again whole if it came out lower). A pair of classes costs at most K times
// the sum over the other part's classes of min(size, K + 1), and 16 (K + 1) bytes while
// it runs; the pairs run on the run's pool, one item each, longest first, each the same
// whatever the threads.
//
// The normal tail is the refined normal approximation (Volkova 1996): with mean mu,
// variance s^2 and skewness g of the count, P(X >= k) = 1 - G((k - 0.5 - mu) / s),
// G(x) = Phi(x) + g (1 - x^2) phi(x) / 6, clamped to [0, 1]: a pair of classes costs the
// other part's classes and K.
#ifndef DYADFORM_SHAPE_SDSM_H
#define DYADFORM_SHAPE_SDSM_H

#include "model/Backbone.h"
#include "shape/Weighting.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace dyadform {

class Projection;
class WorkPool;

// The probability of an edge between a node of class a of the projected part and one of
// class b of the other, probability[a * others + b], and the largest gap between a
// node's fitted and observed degree.
struct DegreeFit {
  std::vector<double> probability;
  double largestError = 0.0;
};

// The fit for the degree classes of the projected part (`degrees`, `counts`: each distinct
// degree and its number of nodes) and those of the other part. With `pool`, the steps'
// sums are spread over its threads (the same result with any number of them).
DegreeFit fitDegreeClasses(const std::vector<std::uint32_t>& degrees, const std::vector<std::uint32_t>& counts,
                           const std::vector<std::uint32_t>& otherDegrees,
                           const std::vector<std::uint32_t>& otherCounts, WorkPool* pool = nullptr);

// P(X >= k) for k = 0..last, then E[X], X the sum over b of Binomial(sizes[b], q[b]):
// exact, or by the refined normal approximation.
std::vector<double> binomialSumUpperTail(const std::vector<std::uint32_t>& sizes, const std::vector<double>& q,
                                         std::size_t last);
std::vector<double> binomialSumNormalTail(const std::vector<std::uint32_t>& sizes, const std::vector<double>& q,
                                          std::size_t last);

// The degree classes of one side: each node's class, and each class's degree and size
// (in increasing degree).
struct DegreeClasses {
  std::vector<std::uint32_t> classOf, degrees, counts;
};
DegreeClasses projectedClasses(const Projection& projection);
DegreeClasses otherClasses(const Projection& projection);

// The fitted model on a projection and the tails of the pairs of classes its walk meets.
class SdsmTails {
 public:
  // Walks `projection` once (weighed by `weighting`) for each pair of classes' largest
  // count, then computes their tails, on `pool` when given.
  SdsmTails(const Projection& projection, const Weighting& weighting, SdsmTail method, WorkPool* pool);

  // P(X >= shared) for the pair, 1 when their classes never met.
  double pValue(std::uint32_t u, std::uint32_t v, std::uint32_t shared) const;
  double expected(std::uint32_t u, std::uint32_t v) const;
  const DegreeFit& fit() const { return fitted; }

 private:
  // The upper tail of the pair's classes (then E[X] last), none when they never met.
  const std::vector<double>* tail(std::uint32_t u, std::uint32_t v) const;
  std::uint64_t key(std::uint32_t u, std::uint32_t v) const;

  std::vector<std::uint32_t> degreeClass;
  std::uint64_t classes = 0;
  DegreeFit fitted;
  // For each pair of classes met (lower first, as a * classes + b), its tail's index in
  // `tails`: a table of every pair when there are few classes, else a map.
  std::vector<std::uint32_t> tailAt;
  std::unordered_map<std::uint64_t, std::uint32_t> tailFound;
  std::vector<std::vector<double>> tails;
};

// What --estimate adds for sdsm: "; sdsm fits the degrees of 8 x 7 classes within 1e-12
// of every degree".
std::string sdsmEstimate(const Projection& projection);

}  // namespace dyadform

#endif
