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

// The degree classes of one side: each node's class, and each class's degree and size
// (in increasing degree).
struct DegreeClasses {
  std::vector<std::uint32_t> classOf, degrees, counts;
};

template <typename DegreeOf>
DegreeClasses degreeClasses(std::size_t nodes, DegreeOf degreeOf) {
  DegreeClasses c;
  c.classOf.resize(nodes);
  for (std::size_t i = 0; i < nodes; ++i) c.degrees.push_back(degreeOf(i));
  std::sort(c.degrees.begin(), c.degrees.end());
  c.degrees.erase(std::unique(c.degrees.begin(), c.degrees.end()), c.degrees.end());
  c.counts.assign(c.degrees.size(), 0);
  for (std::size_t i = 0; i < nodes; ++i) {
    const auto at = std::lower_bound(c.degrees.begin(), c.degrees.end(), degreeOf(i)) - c.degrees.begin();
    c.classOf[i] = std::uint32_t(at);
    ++c.counts[at];
  }
  return c;
}

DegreeClasses projectedClasses(const Projection& projection) {
  return degreeClasses(projection.nodes().size(), [&](std::size_t i) { return projection.degree(std::uint32_t(i)); });
}

DegreeClasses otherClasses(const Projection& projection) {
  return degreeClasses(projection.otherPartSize(), [&](std::size_t w) { return projection.otherDegree(std::uint32_t(w)); });
}

// sdsm's P(X >= k), k = 0..last, then E[X], X the sum over the other part's classes of
// Binomial(sizes[b], q[b]): the masses below `last` and the tail at `last` are carried in
// log space through one convolution a class, every step a sum of positive terms.
std::vector<double> binomialSumUpperTail(const std::vector<std::uint32_t>& sizes, const std::vector<double>& q,
                                         std::size_t last) {
  const double minusInf = -std::numeric_limits<double>::infinity();
  std::vector<double> mass(last, minusInf), next(last), binomial, binomialTail(last + 1);
  double tail = minusInf, expected = 0.0;
  if (last == 0) tail = 0.0;
  else mass[0] = 0.0;
  for (std::size_t b = 0; b < sizes.size(); ++b) {
    const double p = q[b], m = sizes[b];
    if (!(p > 0) || m == 0) continue;
    expected += m * p;
    // log P(Y = y) for y = 0..last, and log P(Y >= j) for j = 1..last.
    binomial.assign(last + 1, minusInf);
    std::fill(binomialTail.begin(), binomialTail.end(), minusInf);
    if (p >= 1) {
      if (m <= double(last)) binomial[std::size_t(m)] = 0.0;
      for (std::size_t j = 1; j <= last && double(j) <= m; ++j) binomialTail[j] = 0.0;
    } else {
      const double logOdds = std::log(p) - std::log1p(-p);
      double term = m * std::log1p(-p);
      for (std::size_t y = 0; y <= last && double(y) <= m; ++y) {
        binomial[y] = term;
        term += std::log((m - double(y)) / (double(y) + 1)) + logOdds;
      }
      // P(Y >= top), top the smaller of `last` and m: summed upwards from it until the
      // falling terms no longer count; then down to 1, a mass at a time.
      const std::size_t top = std::size_t(std::min(double(last), m));
      double sum = minusInf;
      double t = binomial[top];
      const double mode = (m + 1) * p;
      for (double y = double(top); y <= m; ++y) {
        sum = logAdd(sum, t);
        if (y > mode && t - sum < std::log(NEGLIGIBLE)) break;
        t += std::log((m - y) / (y + 1)) + logOdds;
      }
      if (top >= 1) binomialTail[top] = sum;
      for (std::size_t j = top; j-- > 1;) binomialTail[j] = logAdd(binomialTail[j + 1], binomial[j]);
    }
    if (last == 0) continue;
    double newTail = tail;
    for (std::size_t x = 0; x < last; ++x) newTail = logAdd(newTail, mass[x] + binomialTail[last - x]);
    for (std::size_t j = 0; j < last; ++j) {
      double sum = minusInf;
      for (std::size_t y = 0; y <= j; ++y) sum = logAdd(sum, binomial[y] + mass[j - y]);
      next[j] = sum;
    }
    mass.swap(next);
    tail = newTail;
  }
  std::vector<double> result(last + 2);
  double running = tail;
  result[last] = std::min(1.0, std::exp(running));
  for (std::size_t k = last; k-- > 0;) {
    running = logAdd(running, mass[k]);
    result[k] = std::min(1.0, std::exp(running));
  }
  result[0] = 1.0;
  result[last + 1] = expected;
  return result;
}

}  // namespace

DegreeFit fitDegreeClasses(const std::vector<std::uint32_t>& degrees, const std::vector<std::uint32_t>& counts,
                           const std::vector<std::uint32_t>& otherDegrees,
                           const std::vector<std::uint32_t>& otherCounts) {
  const std::size_t A = degrees.size(), B = otherDegrees.size();
  double n = 0, N = 0, edges = 0;
  for (std::size_t a = 0; a < A; ++a) {
    n += counts[a];
    edges += double(counts[a]) * degrees[a];
  }
  for (std::size_t b = 0; b < B; ++b) N += otherCounts[b];
  // A class joined to every node of the other side has p = 1 there, one of degree 0 has
  // p = 0; the others are fitted to what those leave of their degrees.
  auto full = [](double degree, double side) { return degree > 0 && degree >= side; };
  std::vector<double> target(A), otherTarget(B);
  for (std::size_t a = 0; a < A; ++a) {
    target[a] = degrees[a];
    for (std::size_t b = 0; b < B; ++b)
      if (full(otherDegrees[b], n) && !full(degrees[a], N)) target[a] -= otherCounts[b];
  }
  for (std::size_t b = 0; b < B; ++b) {
    otherTarget[b] = otherDegrees[b];
    for (std::size_t a = 0; a < A; ++a)
      if (full(degrees[a], N) && !full(otherDegrees[b], n)) otherTarget[b] -= counts[a];
  }
  const double scale = std::sqrt(std::max(edges, 1.0));
  std::vector<double> x(A), y(B);
  for (std::size_t a = 0; a < A; ++a) x[a] = target[a] > 0 && !full(degrees[a], N) ? target[a] / scale : 0.0;
  for (std::size_t b = 0; b < B; ++b)
    y[b] = otherTarget[b] > 0 && !full(otherDegrees[b], n) ? otherTarget[b] / scale : 0.0;
  DegreeFit fit;
  fit.probability.assign(A * B, 0.0);
  auto fill = [&]() {
    for (std::size_t a = 0; a < A; ++a)
      for (std::size_t b = 0; b < B; ++b) {
        double& p = fit.probability[a * B + b];
        if (full(degrees[a], N) || full(otherDegrees[b], n)) p = 1.0;
        else p = x[a] * y[b] / (1 + x[a] * y[b]);
      }
    double worst = 0.0;
    for (std::size_t a = 0; a < A; ++a) {
      double sum = 0;
      for (std::size_t b = 0; b < B; ++b) sum += otherCounts[b] * fit.probability[a * B + b];
      worst = std::max(worst, std::abs(sum - degrees[a]));
    }
    for (std::size_t b = 0; b < B; ++b) {
      double sum = 0;
      for (std::size_t a = 0; a < A; ++a) sum += counts[a] * fit.probability[a * B + b];
      worst = std::max(worst, std::abs(sum - otherDegrees[b]));
    }
    fit.largestError = worst;
  };
  // The fixed point x_a = d_a / sum_b m_b y_b / (1 + x_a y_b), and its mirror for y, in
  // turns, until every degree is met to 1e-10 or the steps' budget is spent.
  const double budget = 5e8;
  const std::size_t steps = std::size_t(std::max(50.0, std::min(100000.0, budget / double(std::max<std::size_t>(A * B, 1)))));
  for (std::size_t step = 0; step < steps; ++step) {
    for (std::size_t a = 0; a < A; ++a) {
      if (x[a] == 0) continue;
      double sum = 0;
      for (std::size_t b = 0; b < B; ++b)
        if (y[b] > 0) sum += otherCounts[b] * y[b] / (1 + x[a] * y[b]);
      if (sum > 0) x[a] = target[a] / sum;
    }
    for (std::size_t b = 0; b < B; ++b) {
      if (y[b] == 0) continue;
      double sum = 0;
      for (std::size_t a = 0; a < A; ++a)
        if (x[a] > 0) sum += counts[a] * x[a] / (1 + x[a] * y[b]);
      if (sum > 0) y[b] = otherTarget[b] / sum;
    }
    if (step % 16 == 15) {
      fill();
      if (fit.largestError < 1e-10) return fit;
    }
  }
  fill();
  return fit;
}

std::vector<double> logFactorialTable(std::size_t last) {
  std::vector<double> table(last + 1);
  for (std::size_t i = 0; i <= last; ++i) table[i] = std::lgamma(double(i) + 1);
  return table;
}

double hypergeometricUpperTail(const std::vector<double>& lf, std::uint32_t total, std::uint32_t a, std::uint32_t b,
                               std::uint32_t k) {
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
    case BackboneModel::SDSM: {
      const DegreeClasses mine = projectedClasses(projection), theirs = otherClasses(projection);
      degreeClass = mine.classOf;
      otherClassSizes = theirs.counts;
      fit = fitDegreeClasses(mine.degrees, mine.counts, theirs.degrees, theirs.counts);
      const std::uint64_t classes = mine.degrees.size();
      std::unordered_map<std::uint64_t, std::uint32_t> largest;
      Collector met([&](std::uint32_t u, std::uint32_t v, std::uint32_t shared, double) {
        const std::uint64_t a = std::min(degreeClass[u], degreeClass[v]), b = std::max(degreeClass[u], degreeClass[v]);
        std::uint32_t& most = largest[a * classes + b];
        most = std::max(most, shared);
      });
      projection.run(weighting, met);
      const std::size_t B = theirs.degrees.size();
      std::vector<double> q(B);
      for (const auto& [key, most] : largest) {
        const std::uint64_t a = key / classes, b = key % classes;
        for (std::size_t c = 0; c < B; ++c) q[c] = fit.probability[a * B + c] * fit.probability[b * B + c];
        classTails.emplace(key, binomialSumUpperTail(otherClassSizes, q, most));
      }
      break;
    }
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
    case BackboneModel::SDSM: {
      const std::vector<double>* tail = sdsmTail(u, v);
      if (tail == nullptr) return 1.0;
      return shared + 1 < tail->size() ? (*tail)[shared] : 0.0;
    }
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

const std::vector<double>* Backbone::sdsmTail(std::uint32_t u, std::uint32_t v) const {
  const std::uint64_t classes = fit.probability.size() / std::max<std::size_t>(otherClassSizes.size(), 1);
  const std::uint64_t a = std::min(degreeClass[u], degreeClass[v]), b = std::max(degreeClass[u], degreeClass[v]);
  const auto found = classTails.find(a * classes + b);
  return found == classTails.end() ? nullptr : &found->second;
}

Significance Backbone::test(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double weight) const {
  Significance s;
  s.pValue = pValue(u, v, shared, weight);
  s.observed = shared;
  switch (asked.model) {
    case BackboneModel::FIXEDROW:
      s.expected = double(projection.degree(u)) * double(projection.degree(v)) / double(projection.otherPartSize());
      break;
    case BackboneModel::SDSM: {
      const std::vector<double>* tail = sdsmTail(u, v);
      if (tail != nullptr) s.expected = tail->back();
      break;
    }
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
  if (request.model == BackboneModel::SDSM) {
    const DegreeClasses mine = projectedClasses(projection), theirs = otherClasses(projection);
    const DegreeFit fit = fitDegreeClasses(mine.degrees, mine.counts, theirs.degrees, theirs.counts);
    std::string error;
    appendDoubleText(error, fit.largestError);
    text += "; sdsm fits the degrees of " + std::to_string(mine.degrees.size()) + " x " +
            std::to_string(theirs.degrees.size()) + " classes within " + error + " of every degree";
  }
  if (request.model == BackboneModel::FDSM) text += fdsmEstimate(projection, request, meeting, pairs, threads);
  return text;
}

}  // namespace dyadform
