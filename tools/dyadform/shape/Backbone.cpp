#include "shape/Backbone.h"

#include "model/ValueColumn.h"
#include "shape/Projection.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace dyadform {

namespace {

// A sum of positive terms stops once a term adds less than this share of it.
constexpr double NEGLIGIBLE = 1e-17;

// log C(a, b) from a table of log-factorials.
double logChoose(const std::vector<double>& lf, std::size_t a, std::size_t b) { return lf[a] - lf[b] - lf[a - b]; }

// log C(a, b) for numbers past any table.
double logChooseLarge(double a, double b) { return std::lgamma(a + 1) - std::lgamma(b + 1) - std::lgamma(a - b + 1); }

// log(e^a + e^b).
double logAdd(double a, double b) {
  if (a == -std::numeric_limits<double>::infinity()) return b;
  if (b == -std::numeric_limits<double>::infinity()) return a;
  const double high = std::max(a, b), low = std::min(a, b);
  return high + std::log1p(std::exp(low - high));
}

class Collector : public ProjectedEdgeVisitor {
 public:
  explicit Collector(std::function<void(std::uint32_t, std::uint32_t, std::uint32_t, double)> call)
      : each(std::move(call)) {}
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) override {
    each(u, v, shared, weight);
  }

 private:
  std::function<void(std::uint32_t, std::uint32_t, std::uint32_t, double)> each;
};

// fixedcol's P(X >= k), k = 0..last, X the sum of independent Bernoulli(q) over the
// other part, by adding one node at a time to the upper tails (sums of positive terms
// only, in long double, whose range reaches far below double's).
std::vector<double> poissonBinomialUpperTail(const std::vector<double>& probabilities, std::size_t last) {
  std::vector<long double> tail(last + 1, 0.0L);
  tail[0] = 1.0L;
  std::size_t reach = 0;
  for (double q : probabilities) {
    if (q <= 0) continue;
    reach = std::min(last, reach + 1);
    const long double p = q, stay = 1.0L - p;
    for (std::size_t k = reach; k >= 1; --k) tail[k] = p * tail[k - 1] + stay * tail[k];
  }
  return std::vector<double>(tail.begin(), tail.end());
}

// fixedfill's P(X >= k), k = 0..last, for n projected nodes, N of the other part and F
// edges, from the log of each P(X = x) (module comment).
std::vector<double> fixedFillUpperTail(double n, double N, double F, std::size_t last) {
  const double cells = n * N, rest = (n - 2) * N;
  const double logAll = logChooseLarge(cells, F);
  const double minusInf = -std::numeric_limits<double>::infinity();
  const std::size_t highest = std::size_t(std::min(N, std::floor(F / 2)));
  std::vector<double> logMass;
  double logTailSoFar = minusInf;
  double previous = minusInf;
  for (std::size_t x = 0; x <= highest; ++x) {
    // sum over j of C(N - x, j) 2^j C(rest, F - 2x - j): terms rise, then fall.
    double logSum = minusInf, peak = minusInf;
    const double others = N - double(x);
    for (double j = 0; j <= others && F - 2 * double(x) - j >= 0; ++j) {
      const double remaining = F - 2 * double(x) - j;
      if (remaining > rest) continue;
      const double term = logChooseLarge(others, j) + j * std::log(2.0) + logChooseLarge(rest, remaining);
      logSum = logAdd(logSum, term);
      peak = std::max(peak, term);
      if (term < peak && term - logSum < std::log(NEGLIGIBLE)) break;
    }
    const double logP = logChooseLarge(N, double(x)) + logSum - logAll;
    logMass.push_back(logP);
    logTailSoFar = logAdd(logTailSoFar, logP);
    // Past `last` and the mode, the masses only fall: stop once they no longer count.
    if (x > last && logP < previous && logP - logTailSoFar < std::log(NEGLIGIBLE)) break;
    previous = logP;
  }
  std::vector<double> tail(last + 1, 0.0);
  double logTail = minusInf;
  for (std::size_t x = logMass.size(); x-- > 0;) {
    logTail = logAdd(logTail, logMass[x]);
    if (x <= last) tail[x] = std::min(1.0, std::exp(logTail));
  }
  tail[0] = 1.0;
  return tail;
}

}  // namespace

std::vector<double> logFactorialTable(std::size_t last) {
  std::vector<double> table(last + 1);
  for (std::size_t i = 0; i <= last; ++i) table[i] = std::lgamma(double(i) + 1);
  return table;
}

double hypergeometricUpperTail(const std::vector<double>& lf, std::uint32_t total, std::uint32_t a, std::uint32_t b,
                               std::uint32_t k) {
  // The tail is symmetric in a and b; summed one way only, so that a pair's p-value does
  // not depend on which of its nodes comes first.
  if (a > b) std::swap(a, b);
  const std::uint32_t low = a + b > total ? a + b - total : 0, high = std::min(a, b);
  if (k <= low) return 1.0;
  if (k > high) return 0.0;
  const double logAll = logChoose(lf, total, b);
  auto logMass = [&](std::uint32_t x) { return logChoose(lf, a, x) + logChoose(lf, total - a, b - x) - logAll; };
  // The masses rise to the mode, then fall: the tail on the far side of the mode from k
  // is summed from k outwards, each term from the one before (their ratio).
  const std::uint32_t mode = std::uint32_t((double(a) + 1) * (double(b) + 1) / (double(total) + 2));
  const double rest = double(total) - double(a) - double(b);
  if (k > mode) {
    double sum = 1.0, term = 1.0;
    for (std::uint32_t x = k; x < high; ++x) {
      term *= (double(a) - x) * (double(b) - x) / ((double(x) + 1) * (rest + x + 1));
      sum += term;
      if (term < sum * NEGLIGIBLE) break;
    }
    return std::exp(logMass(k) + std::log(sum));
  }
  // P(X >= k) = 1 - P(X <= k - 1), the lower tail summed from k - 1 down.
  double sum = 1.0, term = 1.0;
  for (std::uint32_t x = k - 1; x > low; --x) {
    term *= double(x) * (rest + x) / ((double(a) - x + 1) * (double(b) - x + 1));
    sum += term;
    if (term < sum * NEGLIGIBLE) break;
  }
  return std::max(0.0, 1.0 - std::exp(logMass(k - 1) + std::log(sum)));
}

double correctedThreshold(std::vector<double> pValues, std::uint64_t hypotheses, double alpha, Correction correction) {
  const double m = double(std::max<std::uint64_t>(hypotheses, 1));
  switch (correction) {
    case Correction::NONE: return alpha;
    case Correction::BONFERRONI: return alpha / m;
    case Correction::HOLM: {
      // Step down: the i-th smallest (from 1) is kept while each so far is at most
      // alpha / (m - i + 1).
      std::sort(pValues.begin(), pValues.end());
      double kept = -1.0;
      for (std::size_t i = 0; i < pValues.size(); ++i) {
        if (pValues[i] > alpha / (m - double(i))) break;
        kept = pValues[i];
      }
      return kept;
    }
    case Correction::FDR: {
      // Step up: the largest i with p_(i) <= i alpha / m, and all below it.
      std::sort(pValues.begin(), pValues.end());
      for (std::size_t i = pValues.size(); i-- > 0;)
        if (pValues[i] <= double(i + 1) * alpha / m) return pValues[i];
      return -1.0;
    }
  }
  return alpha;
}

Backbone::Backbone(const Projection& adjacency, const Weighting& weighting, const BackboneRequest& request,
                   WorkPool* pool, const std::function<bool()>& stopped)
    : projection(adjacency), asked(request) {
  const std::size_t n = projection.nodes().size(), others = projection.otherPartSize();
  std::uint32_t widest = 0;
  std::uint64_t edges = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    widest = std::max(widest, projection.degree(i));
    edges += projection.degree(i);
  }
  switch (asked.model) {
    case BackboneModel::FIXEDROW: logFactorials = logFactorialTable(others); break;
    case BackboneModel::FIXEDCOL: {
      std::vector<double> q(others, 0.0);
      if (n >= 2) {
        for (std::uint32_t w = 0; w < others; ++w) {
          const double d = projection.otherDegree(w);
          q[w] = d * (d - 1) / (double(n) * double(n - 1));
          expectedShared += q[w];
        }
      }
      upperTail = poissonBinomialUpperTail(q, widest);
      break;
    }
    case BackboneModel::FIXEDFILL: {
      if (n >= 2 && others > 0) {
        const double cells = double(n) * double(others), fill = double(edges);
        expectedShared = double(others) * fill * (fill - 1) / (cells * (cells - 1));
        upperTail = fixedFillUpperTail(double(n), double(others), fill, widest);
      } else {
        upperTail.assign(widest + 1, 1.0);
      }
      break;
    }
    case BackboneModel::SDSM: sdsm.emplace(projection, weighting, asked.tail, pool); break;
    case BackboneModel::FDSM:
      fdsm = fdsmCounts(projectedRows(projection), asked.sampled ? asked.trials : 0, asked.seed, pool, stopped);
      break;
    case BackboneModel::DISPARITY: {
      strengths.assign(n, 0.0);
      degrees.assign(n, 0);
      Collector sums([&](std::uint32_t u, std::uint32_t v, std::uint32_t, double weight) {
        // A weight of no value (nan) adds nothing, and is never significant.
        if (std::isnan(weight)) return;
        strengths[u] += weight;
        strengths[v] += weight;
        ++degrees[u];
        ++degrees[v];
      });
      projection.run(weighting, sums);
      break;
    }
  }
  if (asked.correction == Correction::HOLM || asked.correction == Correction::FDR) {
    std::vector<double> pValues;
    Collector tested([&](std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) {
      pValues.push_back(pValue(u, v, shared, weight));
    });
    projection.run(weighting, tested);
    threshold = correctedThreshold(std::move(pValues), hypotheses(), asked.alpha, asked.correction);
  } else {
    threshold = correctedThreshold({}, hypotheses(), asked.alpha, asked.correction);
  }
  if (asked.model == BackboneModel::FDSM && !asked.sampled) threshold = 1.0;
}

std::uint64_t Backbone::hypotheses() const {
  const std::uint64_t n = projection.nodes().size();
  return n < 2 ? 0 : n * (n - 1) / 2;
}

double Backbone::pValue(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) const {
  switch (asked.model) {
    case BackboneModel::FIXEDROW:
      return hypergeometricUpperTail(logFactorials, std::uint32_t(projection.otherPartSize()), projection.degree(u),
                                     projection.degree(v), shared);
    case BackboneModel::SDSM: return sdsm->pValue(u, v, shared);
    case BackboneModel::FIXEDCOL:
    case BackboneModel::FIXEDFILL: return shared < upperTail.size() ? upperTail[shared] : 0.0;
    case BackboneModel::FDSM: {
      const std::size_t pair = fdsm.find(u, v);
      if (pair == SIZE_MAX) return 1.0;
      return (1.0 + double(fdsm.atLeast[pair])) / (1.0 + double(asked.trials));
    }
    case BackboneModel::DISPARITY: {
      auto end = [&](std::uint32_t x) {
        if (degrees[x] < 2 || !(strengths[x] > 0) || std::isnan(weight)) return 1.0;
        return std::exp(double(degrees[x] - 1) * std::log1p(-std::min(1.0, weight / strengths[x])));
      };
      return std::min(end(u), end(v));
    }
  }
  return 1.0;
}

Significance Backbone::test(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) const {
  Significance s;
  s.pValue = pValue(u, v, shared, weight);
  s.observed = shared;
  switch (asked.model) {
    case BackboneModel::FIXEDROW:
      s.expected = double(projection.degree(u)) * double(projection.degree(v)) / double(projection.otherPartSize());
      break;
    case BackboneModel::SDSM: s.expected = sdsm->expected(u, v); break;
    case BackboneModel::FIXEDCOL:
    case BackboneModel::FIXEDFILL: s.expected = expectedShared; break;
    case BackboneModel::FDSM: {
      const std::size_t pair = fdsm.find(u, v);
      if (pair != SIZE_MAX && fdsm.trials > 0) s.expected = double(fdsm.sharedSum[pair]) / double(fdsm.trials);
      break;
    }
    case BackboneModel::DISPARITY: break;
  }
  return s;
}

std::string backboneEstimate(const Projection& projection, const BackboneRequest& request, unsigned threads) {
  const std::uint64_t n = projection.nodes().size();
  const std::uint64_t pairs = n < 2 ? 0 : n * (n - 1) / 2;
  std::uint64_t meeting = 0;
  Collector counter([&](std::uint32_t, std::uint32_t, std::uint32_t, double) { ++meeting; });
  projection.run(Weighting{}, counter);
  std::string alpha;
  appendDoubleText(alpha, request.alpha);
  std::string text = std::string("; the backbone ") + backboneModelName(request.model) + " (" +
                     correctionName(request.correction) + " at " + alpha + ") tests " + std::to_string(pairs) +
                     (pairs == 1 ? " pair, " : " pairs, ") + std::to_string(meeting) +
                     (meeting == 1 ? " of which shares" : " of which share") + " a neighbour";
  // Holm's and Benjamini-Hochberg's threshold comes from the sorted p-values.
  if (request.correction == Correction::HOLM || request.correction == Correction::FDR)
    text += ", whose p-values it holds and sorts first (" + std::to_string(meeting * sizeof(double)) + " bytes)";
  if (request.model == BackboneModel::SDSM) text += sdsmEstimate(projection);
  if (request.model == BackboneModel::FDSM) text += fdsmEstimate(projection, request, meeting, pairs, threads);
  return text;
}

}  // namespace dyadform
