#include "shape/Sdsm.h"

#include "model/ValueColumn.h"
#include "parallel/WorkPool.h"
#include "shape/Projection.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

namespace dyadform {

namespace {

constexpr double MINUS_INFINITY = -std::numeric_limits<double>::infinity();
// A sum of positive terms stops once a term adds less than this share of it.
constexpr double NEGLIGIBLE = 1e-17;
// Every degree within this of its observed value ends the fit.
constexpr double FIT_TOLERANCE = 1e-10;
constexpr int FIT_STEPS = 200;
// Below this many pairs of classes, the pairs' tails are found through a table.
constexpr std::uint64_t TABLE_CELLS = std::uint64_t(1) << 23;

// log(1 + e^t), without overflow.
double softplus(double t) { return t > 0 ? t + std::log1p(std::exp(-t)) : std::log1p(std::exp(t)); }

double logistic(double t) { return t >= 0 ? 1 / (1 + std::exp(-t)) : std::exp(t) / (1 + std::exp(t)); }

void forEachItem(WorkPool* pool, std::size_t count, const std::function<void(std::size_t)>& work) {
  if (pool == nullptr) {
    for (std::size_t i = 0; i < count; ++i) work(i);
  } else {
    pool->forEach(count, work);
  }
}

// One side of the fit: for each class it fits, its size, the degree it must reach and its
// log x (or log y).
struct FitSide {
  std::vector<double> size, target, logValue;
};

// Newton's method on the log-likelihood of the classes `rows` x `cols` (cols the side
// with fewer classes), cols' last value held where it is (adding t to every row and
// removing it from every column changes nothing). Leaves the values found.
void newtonFit(FitSide& rows, FitSide& cols, WorkPool* pool) {
  const std::size_t R = rows.size.size(), C = cols.size.size();
  std::vector<double> p(R * C), w(R * C), rowGap(R), colGap(C), rowCurve(R), colCurve(C);
  // p, the gaps between target and fitted degrees, and the largest of them.
  auto evaluate = [&](const std::vector<double>& theta, const std::vector<double>& phi) {
    forEachItem(pool, R, [&](std::size_t a) {
      double sum = 0;
      for (std::size_t b = 0; b < C; ++b) {
        const double q = logistic(theta[a] + phi[b]);
        p[a * C + b] = q;
        w[a * C + b] = q * (1 - q);
        sum += cols.size[b] * q;
      }
      rowGap[a] = rows.target[a] - sum;
    });
    double worst = 0;
    for (std::size_t a = 0; a < R; ++a) worst = std::max(worst, std::abs(rowGap[a]));
    for (std::size_t b = 0; b < C; ++b) {
      double sum = 0;
      for (std::size_t a = 0; a < R; ++a) sum += rows.size[a] * p[a * C + b];
      colGap[b] = cols.target[b] - sum;
      worst = std::max(worst, std::abs(colGap[b]));
    }
    return worst;
  };
  auto likelihood = [&](const std::vector<double>& theta, const std::vector<double>& phi) {
    std::vector<double> partial(R);
    forEachItem(pool, R, [&](std::size_t a) {
      double sum = rows.size[a] * rows.target[a] * theta[a];
      for (std::size_t b = 0; b < C; ++b) sum -= rows.size[a] * cols.size[b] * softplus(theta[a] + phi[b]);
      partial[a] = sum;
    });
    double total = std::accumulate(partial.begin(), partial.end(), 0.0);
    for (std::size_t b = 0; b < C; ++b) total += cols.size[b] * cols.target[b] * phi[b];
    return total;
  };
  std::vector<double> scaled(C * R), schur, rhs(C), stepRow(R), stepCol(C);
  std::vector<double> theta = rows.logValue, phi = cols.logValue;
  double worst = evaluate(theta, phi);
  for (int step = 0; step < FIT_STEPS && worst > FIT_TOLERANCE; ++step) {
    // The system, rows' equations solved for their own step: h_a d_a + sum_b m_b w_ab e_b
    // = g_a; what is left on the columns, times m_b, is symmetric.
    for (std::size_t a = 0; a < R; ++a) {
      double h = 0;
      for (std::size_t b = 0; b < C; ++b) h += cols.size[b] * w[a * C + b];
      rowCurve[a] = std::max(h, std::numeric_limits<double>::min());
    }
    for (std::size_t b = 0; b < C; ++b) {
      double h = 0;
      for (std::size_t a = 0; a < R; ++a) {
        h += rows.size[a] * w[a * C + b];
        scaled[b * R + a] = w[a * C + b] * std::sqrt(rows.size[a] / rowCurve[a]);
      }
      colCurve[b] = h;
      double r = colGap[b];
      for (std::size_t a = 0; a < R; ++a) r -= rows.size[a] * w[a * C + b] * rowGap[a] / rowCurve[a];
      rhs[b] = cols.size[b] * r;
    }
    const std::size_t n = C - 1;
    schur.assign(n * n, 0.0);
    forEachItem(pool, n, [&](std::size_t b) {
      const double* x = &scaled[b * R];
      for (std::size_t c = 0; c <= b; ++c) {
        const double* y = &scaled[c * R];
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        std::size_t a = 0;
        for (; a + 4 <= R; a += 4) {
          s0 += x[a] * y[a];
          s1 += x[a + 1] * y[a + 1];
          s2 += x[a + 2] * y[a + 2];
          s3 += x[a + 3] * y[a + 3];
        }
        for (; a < R; ++a) s0 += x[a] * y[a];
        double value = -cols.size[b] * cols.size[c] * ((s0 + s1) + (s2 + s3));
        if (b == c) value += cols.size[b] * colCurve[b];
        schur[b * n + c] = value;
      }
    });
    // Cholesky, lower triangle; a pivot lost to rounding leaves that column unmoved.
    for (std::size_t j = 0; j < n; ++j) {
      double d = schur[j * n + j];
      for (std::size_t k = 0; k < j; ++k) d -= schur[j * n + k] * schur[j * n + k];
      const double pivot = d > 1e-300 ? std::sqrt(d) : 0.0;
      schur[j * n + j] = pivot;
      for (std::size_t i = j + 1; i < n; ++i) {
        double s = schur[i * n + j];
        for (std::size_t k = 0; k < j; ++k) s -= schur[i * n + k] * schur[j * n + k];
        schur[i * n + j] = pivot > 0 ? s / pivot : 0.0;
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      double s = rhs[i];
      for (std::size_t k = 0; k < i; ++k) s -= schur[i * n + k] * stepCol[k];
      stepCol[i] = schur[i * n + i] > 0 ? s / schur[i * n + i] : 0.0;
    }
    for (std::size_t i = n; i-- > 0;) {
      double s = stepCol[i];
      for (std::size_t k = i + 1; k < n; ++k) s -= schur[k * n + i] * stepCol[k];
      stepCol[i] = schur[i * n + i] > 0 ? s / schur[i * n + i] : 0.0;
    }
    stepCol[C - 1] = 0.0;
    for (std::size_t a = 0; a < R; ++a) {
      double s = rowGap[a];
      for (std::size_t b = 0; b < C; ++b) s -= cols.size[b] * w[a * C + b] * stepCol[b];
      stepRow[a] = s / rowCurve[a];
    }
    // Halved until the likelihood does not fall (beyond its rounding).
    const double before = likelihood(theta, phi);
    std::vector<double> nextTheta(R), nextPhi(C);
    double length = 1.0;
    for (int halving = 0; halving < 40; ++halving, length /= 2) {
      for (std::size_t a = 0; a < R; ++a) nextTheta[a] = theta[a] + length * stepRow[a];
      for (std::size_t b = 0; b < C; ++b) nextPhi[b] = phi[b] + length * stepCol[b];
      if (likelihood(nextTheta, nextPhi) >= before - 1e-13 * (1 + std::abs(before))) break;
    }
    theta.swap(nextTheta);
    phi.swap(nextPhi);
    worst = evaluate(theta, phi);
  }
  rows.logValue = theta;
  cols.logValue = phi;
}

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

// log P(Y = y) for Y ~ Binomial(m, p), 0 < p < 1, from `logFactorials` (log(i!) for i
// up to m at least).
double logBinomialMass(double m, double p, std::size_t y, const std::vector<double>& logFactorials) {
  const std::size_t whole = std::size_t(m);
  return logFactorials[whole] - logFactorials[y] - logFactorials[whole - y] + (y == 0 ? 0.0 : double(y) * std::log(p)) +
         (m - double(y)) * std::log1p(-p);
}

// The masses of Binomial(m, p), 0 < p < 1, for y = 0..top (top <= m), the largest by
// logBinomialMass, the others from it by their ratios, out to where they fall below
// `cut` or Real's range (0 beyond).
template <typename Real>
void binomialMasses(double m, double p, std::size_t top, const std::vector<double>& logFactorials, Real cut,
                    std::vector<Real>& out) {
  out.assign(top + 1, Real(0));
  const double mode = std::min(std::floor((m + 1) * p), m);
  const std::size_t start = std::size_t(std::min(mode, double(top)));
  const Real odds = Real(p) / (Real(1) - Real(p)), evens = Real(1) / odds;
  out[start] = std::exp(Real(logBinomialMass(m, p, start, logFactorials)));
  for (std::size_t y = start; y > 0 && out[y] > 0 && out[y] >= cut; --y)
    out[y - 1] = out[y] * evens * Real(double(y)) / Real(m - double(y) + 1);
  for (std::size_t y = start; y < top && out[y] > 0 && out[y] >= cut; ++y)
    out[y + 1] = out[y] * odds * Real(m - double(y)) / Real(double(y) + 1);
  // The mass at top starts the sum of the tail above it.
  if (out[top] == 0 && double(top) > mode) out[top] = std::exp(Real(logBinomialMass(m, p, top, logFactorials)));
}

// P(Y >= j) for j = 0..top of Binomial(m, p), given its masses for y = 0..top: from the
// mass above top when top is past the mode, else as one minus those below (then at
// least about a half, so nothing cancels). Above top (= m, or past the tail's last
// count) they are not needed.
template <typename Real>
void binomialTails(double m, double p, const std::vector<Real>& masses, std::vector<Real>& out) {
  const std::size_t top = masses.size() - 1;
  out.resize(top + 1);
  const double mode = std::min(std::floor((m + 1) * p), m);
  Real atTop;
  if (double(top) > mode) {
    const Real odds = Real(p) / (Real(1) - Real(p));
    Real sum = masses[top], term = masses[top];
    for (double y = double(top); y < m && term > 0; ++y) {
      term = term * Real(m - y) / Real(y + 1) * odds;
      sum += term;
      if (term < sum * Real(NEGLIGIBLE)) break;
    }
    atTop = sum;
  } else {
    Real below = 0;
    for (std::size_t y = 0; y < top; ++y) below += masses[y];
    atTop = std::max(Real(0), Real(1) - below);
  }
  out[top] = atTop;
  for (std::size_t j = top; j-- > 0;) out[j] = out[j + 1] + masses[j];
}

// to[j] += weight * from[j] for j < count, the loop that the tails' time goes to.
template <typename Real>
void addScaled(Real* __restrict to, const Real* __restrict from, std::size_t count, Real weight) {
  for (std::size_t j = 0; j < count; ++j) to[j] += weight * from[j];
}

// Where the tail sums leave terms out: below 2^log2 (in the tail's units; none at -inf),
// which is only sound for a tail of at least 2^tailBelow.
struct TailFloor {
  double log2 = MINUS_INFINITY, tailBelow = MINUS_INFINITY;
};

// What a pair of classes' tail costs, to hand the longest out first.
double tailCost(const std::vector<std::uint32_t>& sizes, std::size_t last) {
  double sum = 0;
  for (std::uint32_t m : sizes) sum += std::min<double>(m, double(last) + 1);
  return sum * (double(last) + 1);
}

// Below this cost, a tail is summed whole.
constexpr double FLOOR_COST = double(1 << 20);

// The floor of a tail worth one: Chernoff's bound P(X >= K) <= exp(-t K) E[exp(t X)]
// (any t >= 0; a few Newton steps towards the best) stands for the tail, expected at
// most 2^30 times above it; the terms left out (at most 2 (K + 2)^2 a binomial: products
// in the convolution, masses at the ends, a binomial's masses below the tail it sums)
// then add up to 2^-56 of a tail at that level.
TailFloor tailFloor(const std::vector<std::uint32_t>& sizes, const std::vector<double>& q, std::size_t last) {
  TailFloor floor;
  if (last == 0 || tailCost(sizes, last) < FLOOR_COST) return floor;
  double mean = 0, most = 0, classes = 0;
  for (std::size_t b = 0; b < sizes.size(); ++b) {
    if (!(q[b] > 0) || sizes[b] == 0) continue;
    // A certain class moves the whole distribution: no floor then.
    if (q[b] >= 1) return floor;
    mean += sizes[b] * q[b];
    most += sizes[b];
    ++classes;
  }
  const double K = double(last);
  if (!(mean > 0) || K >= most) return floor;
  // log E[exp(t X)] - t K and its first two derivatives in t.
  auto bound = [&](double t, double* slope, double* curve) {
    double value = -t * K, d1 = -K, d2 = 0;
    const double grown = std::expm1(t);
    for (std::size_t b = 0; b < sizes.size(); ++b) {
      const double p = q[b], m = sizes[b];
      if (!(p > 0) || m == 0) continue;
      value += m * std::log1p(p * grown);
      const double tilted = p * (grown + 1) / (1 + p * grown);
      d1 += m * tilted;
      d2 += m * tilted * (1 - tilted);
    }
    if (slope) *slope = d1;
    if (curve) *curve = d2;
    return value;
  };
  double t = K > mean ? std::min(std::log(K / mean), 700.0) : 0.0;
  double best = std::min(0.0, bound(t, nullptr, nullptr));
  for (int step = 0; step < 8 && t > 0; ++step) {
    double slope = 0, curve = 0;
    bound(t, &slope, &curve);
    if (!(curve > 0)) break;
    const double next = std::clamp(t - slope / curve, 0.0, 700.0);
    const double value = bound(next, nullptr, nullptr);
    if (!(value < best)) break;
    best = value;
    t = next;
  }
  const double log2Tail = best / std::log(2.0);
  floor.tailBelow = log2Tail - 30;
  floor.log2 = floor.tailBelow - 57 - std::log2(classes) - 2 * std::log2(K + 2);
  return floor;
}

enum class TailOutcome { DONE, SHORT_OF_RANGE, FLOOR_TOO_HIGH };

// Below 2^SMALL_TAIL_LOG2 a P(X >= k) summed in double may have lost digits to masses
// flushed below double's range on the way (each under 2^-1022, a few million of them at
// most); in long double, whose range reaches 2^-16382, nothing a double can hold is lost.
constexpr double SMALL_TAIL_LOG2 = -900;

// binomialSumUpperTail in Real's linear space (Sdsm.h). The masses are the probabilities
// themselves, which add up to 1 at every step: only those below Real's range are lost.
// SHORT_OF_RANGE (in double only) when some P(X >= k) came out so small that they may
// count; FLOOR_TOO_HIGH when the tail came out below the floor's tailBelow, so that what
// was left out may count.
template <typename Real>
TailOutcome linearUpperTail(const std::vector<std::uint32_t>& sizes, const std::vector<double>& q, std::size_t last,
                            const TailFloor& floor, const std::vector<double>& logFactorials,
                            std::vector<double>& result) {
  // mass[j] = P(X = j) for j < last, held in [first, most] (none when first > most) and 0
  // elsewhere, tail = P(X >= last); `next` is all 0 between steps.
  const std::size_t width = std::max<std::size_t>(last, 1);
  std::vector<Real> mass(width, Real(0)), next(width, Real(0)), binomial, binomialTail;
  Real tail = 0;
  std::size_t first = 0, most = 0;
  if (last == 0) {
    tail = 1;
    first = 1;
  } else {
    mass[0] = 1;
  }
  // Masses at most this are dropped, and so are a binomial's.
  const Real cut = floor.log2 == MINUS_INFINITY ? Real(0) : std::exp2(Real(floor.log2));
  std::uint64_t reach = 0;
  double expected = 0.0;
  for (std::size_t b = 0; b < sizes.size(); ++b) {
    const double p = q[b], m = sizes[b];
    if (!(p > 0) || m == 0) continue;
    expected += m * p;
    reach += std::uint64_t(m);
    if (first > most) continue;
    if (p >= 1) {
      // Every one of the m is there: the distribution moves up by m.
      const std::size_t shift = std::size_t(m);
      for (std::size_t j = most + 1; j-- > first;) {
        const Real moved = mass[j];
        mass[j] = 0;
        if (j + shift < last)
          mass[j + shift] = moved;
        else
          tail += moved;
      }
      if (first + shift < last) {
        first += shift;
        most = std::min(most + shift, last - 1);
      } else {
        first = 1;
        most = 0;
      }
      continue;
    }
    const std::size_t top = std::size_t(std::min(m, double(last)));
    binomialMasses<Real>(m, p, top, logFactorials, cut, binomial);
    binomialTails<Real>(m, p, binomial, binomialTail);
    // What reaches `last`: x + y >= last for y <= top.
    for (std::size_t x = last > top ? std::max(first, last - top) : first; x <= most; ++x)
      tail += mass[x] * binomialTail[last - x];
    for (std::size_t y = 0; y <= top && first + y < last; ++y) {
      const Real weight = binomial[y];
      if (!(weight > cut)) continue;
      const std::size_t end = std::min(most, last - 1 - y);
      addScaled(next.data() + first + y, mass.data() + first, end - first + 1, weight);
    }
    std::fill(mass.begin() + std::ptrdiff_t(first), mass.begin() + std::ptrdiff_t(most) + 1, Real(0));
    mass.swap(next);
    // The masses at either end at most the cut (or 0, below Real's range) are let go; the
    // distribution rises and falls once, so the rest lie between.
    std::size_t low = first, high = std::min(most + top, last - 1);
    while (low <= high && !(mass[low] > cut)) mass[low++] = 0;
    while (high > low && !(mass[high] > cut)) mass[high--] = 0;
    first = low;
    most = high;
    if (first > most) {
      first = 1;
      most = 0;
    }
  }
  if (floor.log2 != MINUS_INFINITY && !(tail > 0 && double(std::log2(tail)) >= floor.tailBelow))
    return TailOutcome::FLOOR_TOO_HIGH;
  result.assign(last + 2, 0.0);
  Real running = tail;
  result[last] = double(std::min(Real(1), running));
  for (std::size_t k = last; k-- > 0;) {
    running += mass[k];
    result[k] = double(std::min(Real(1), running));
  }
  result[0] = 1.0;
  result[last + 1] = expected;
  if (std::numeric_limits<Real>::max_exponent <= std::numeric_limits<double>::max_exponent) {
    // Every P(X >= k) with k <= reach is above 0.
    const double small = std::exp2(SMALL_TAIL_LOG2);
    for (std::size_t k = 0; k <= last && k <= reach; ++k)
      if (result[k] < small) return TailOutcome::SHORT_OF_RANGE;
  }
  return TailOutcome::DONE;
}

// log(i!) for i = 0..last.
std::vector<double> logFactorialsTo(std::size_t last) {
  std::vector<double> table(last + 1);
  for (std::size_t i = 0; i <= last; ++i) table[i] = std::lgamma(double(i) + 1);
  return table;
}

// binomialSumUpperTail with a table of log(i!) up to the largest size at least: in
// double, then in long double when some tail is below what double holds to every digit;
// each first with the floor of the tail where one is worth it, then without it if it was
// too high.
std::vector<double> exactUpperTail(const std::vector<std::uint32_t>& sizes, const std::vector<double>& q,
                                   std::size_t last, const std::vector<double>& logFactorials) {
  std::vector<double> result;
  const TailFloor floor = tailFloor(sizes, q, last);
  TailOutcome outcome = linearUpperTail<double>(sizes, q, last, floor, logFactorials, result);
  if (outcome == TailOutcome::FLOOR_TOO_HIGH)
    outcome = linearUpperTail<double>(sizes, q, last, TailFloor(), logFactorials, result);
  if (outcome == TailOutcome::DONE) return result;
  outcome = linearUpperTail<long double>(sizes, q, last, floor, logFactorials, result);
  if (outcome == TailOutcome::FLOOR_TOO_HIGH)
    linearUpperTail<long double>(sizes, q, last, TailFloor(), logFactorials, result);
  return result;
}

}  // namespace

DegreeFit fitDegreeClasses(const std::vector<std::uint32_t>& degrees, const std::vector<std::uint32_t>& counts,
                           const std::vector<std::uint32_t>& otherDegrees,
                           const std::vector<std::uint32_t>& otherCounts, WorkPool* pool) {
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
  FitSide mine, theirs;
  std::vector<std::size_t> mineAt, theirsAt;
  for (std::size_t a = 0; a < A; ++a)
    if (target[a] > 0 && !full(degrees[a], N)) {
      mineAt.push_back(a);
      mine.size.push_back(counts[a]);
      mine.target.push_back(target[a]);
      mine.logValue.push_back(std::log(target[a] / scale));
    }
  for (std::size_t b = 0; b < B; ++b)
    if (otherTarget[b] > 0 && !full(otherDegrees[b], n)) {
      theirsAt.push_back(b);
      theirs.size.push_back(otherCounts[b]);
      theirs.target.push_back(otherTarget[b]);
      theirs.logValue.push_back(std::log(otherTarget[b] / scale));
    }
  if (!mineAt.empty() && !theirsAt.empty()) {
    if (mineAt.size() >= theirsAt.size())
      newtonFit(mine, theirs, pool);
    else
      newtonFit(theirs, mine, pool);
  }
  std::vector<double> logX(A, MINUS_INFINITY), logY(B, MINUS_INFINITY);
  for (std::size_t i = 0; i < mineAt.size(); ++i) logX[mineAt[i]] = mine.logValue[i];
  for (std::size_t i = 0; i < theirsAt.size(); ++i) logY[theirsAt[i]] = theirs.logValue[i];
  DegreeFit fit;
  fit.probability.assign(A * B, 0.0);
  for (std::size_t a = 0; a < A; ++a)
    for (std::size_t b = 0; b < B; ++b) {
      double& p = fit.probability[a * B + b];
      if (full(degrees[a], N) || full(otherDegrees[b], n))
        p = 1.0;
      else if (logX[a] == MINUS_INFINITY || logY[b] == MINUS_INFINITY)
        p = 0.0;
      else
        p = logistic(logX[a] + logY[b]);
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
  return fit;
}

std::vector<double> binomialSumUpperTail(const std::vector<std::uint32_t>& sizes, const std::vector<double>& q,
                                         std::size_t last) {
  const std::uint32_t largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
  return exactUpperTail(sizes, q, last, logFactorialsTo(largest));
}

std::vector<double> binomialSumNormalTail(const std::vector<std::uint32_t>& sizes, const std::vector<double>& q,
                                          std::size_t last) {
  double mean = 0, variance = 0, third = 0;
  for (std::size_t b = 0; b < sizes.size(); ++b) {
    const double p = std::clamp(q[b], 0.0, 1.0), m = sizes[b];
    mean += m * p;
    variance += m * p * (1 - p);
    third += m * p * (1 - p) * (1 - 2 * p);
  }
  std::vector<double> result(last + 2);
  const double sd = std::sqrt(variance);
  const double skew = sd > 0 ? third / (variance * sd) : 0.0;
  for (std::size_t k = 0; k <= last; ++k) {
    if (!(sd > 0)) {
      result[k] = double(k) <= mean + 0.5 ? 1.0 : 0.0;
      continue;
    }
    const double x = (double(k) - 0.5 - mean) / sd;
    const double density = std::exp(-0.5 * x * x) / std::sqrt(2 * M_PI);
    const double upper = 0.5 * std::erfc(x / std::sqrt(2.0)) - skew * (1 - x * x) * density / 6;
    result[k] = std::clamp(upper, 0.0, 1.0);
  }
  result[0] = 1.0;
  result[last + 1] = mean;
  return result;
}

DegreeClasses projectedClasses(const Projection& projection) {
  return degreeClasses(projection.nodes().size(), [&](std::size_t i) { return projection.degree(std::uint32_t(i)); });
}

DegreeClasses otherClasses(const Projection& projection) {
  return degreeClasses(projection.otherPartSize(),
                       [&](std::size_t w) { return projection.otherDegree(std::uint32_t(w)); });
}

namespace {

class LargestCounts : public ProjectedEdgeVisitor {
 public:
  LargestCounts(const std::vector<std::uint32_t>& classOf, std::uint64_t classCount)
      : degreeClass(classOf), classes(classCount) {
    if (classes * classes <= TABLE_CELLS) table.assign(classes * classes, 0);
  }
  void edge(std::uint32_t u, std::uint32_t v, std::uint32_t shared, double) override {
    const std::uint64_t a = std::min(degreeClass[u], degreeClass[v]), b = std::max(degreeClass[u], degreeClass[v]);
    std::uint32_t& most = table.empty() ? found[a * classes + b] : table[a * classes + b];
    most = std::max(most, shared);
  }
  // Each pair of classes met (as a * classes + b) and its largest count, by key.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> met() const {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> all;
    for (std::uint64_t key = 0; key < table.size(); ++key)
      if (table[key] > 0) all.emplace_back(key, table[key]);
    for (const auto& entry : found) all.push_back(entry);
    std::sort(all.begin(), all.end());
    return all;
  }

 private:
  const std::vector<std::uint32_t>& degreeClass;
  std::uint64_t classes;
  std::vector<std::uint32_t> table;
  std::unordered_map<std::uint64_t, std::uint32_t> found;
};

}  // namespace

SdsmTails::SdsmTails(const Projection& projection, const Weighting& weighting, SdsmTail method, WorkPool* pool) {
  const DegreeClasses mine = projectedClasses(projection), theirs = otherClasses(projection);
  degreeClass = mine.classOf;
  classes = mine.degrees.size();
  fitted = fitDegreeClasses(mine.degrees, mine.counts, theirs.degrees, theirs.counts, pool);
  LargestCounts largest(degreeClass, classes);
  projection.run(weighting, largest);
  const std::vector<std::pair<std::uint64_t, std::uint32_t>> met = largest.met();
  // The longest first, so that no thread is left with a long one at the end.
  std::vector<std::size_t> order(met.size());
  std::vector<double> cost(met.size());
  for (std::size_t i = 0; i < met.size(); ++i) {
    order[i] = i;
    cost[i] = tailCost(theirs.counts, met[i].second);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return cost[x] > cost[y]; });
  const std::size_t B = theirs.degrees.size();
  const std::vector<double> logFactorials =
      logFactorialsTo(theirs.counts.empty() ? 0 : *std::max_element(theirs.counts.begin(), theirs.counts.end()));
  tails.resize(met.size());
  forEachItem(pool, met.size(), [&](std::size_t item) {
    const std::size_t i = order[item];
    const std::uint64_t a = met[i].first / classes, b = met[i].first % classes;
    std::vector<double> q(B);
    for (std::size_t c = 0; c < B; ++c) q[c] = fitted.probability[a * B + c] * fitted.probability[b * B + c];
    tails[i] = method == SdsmTail::NORMAL ? binomialSumNormalTail(theirs.counts, q, met[i].second)
                                          : exactUpperTail(theirs.counts, q, met[i].second, logFactorials);
  });
  if (classes * classes <= TABLE_CELLS) {
    tailAt.assign(classes * classes, std::numeric_limits<std::uint32_t>::max());
    for (std::size_t i = 0; i < met.size(); ++i) tailAt[met[i].first] = std::uint32_t(i);
  } else {
    for (std::size_t i = 0; i < met.size(); ++i) tailFound.emplace(met[i].first, std::uint32_t(i));
  }
}

std::uint64_t SdsmTails::key(std::uint32_t u, std::uint32_t v) const {
  const std::uint64_t a = std::min(degreeClass[u], degreeClass[v]), b = std::max(degreeClass[u], degreeClass[v]);
  return a * classes + b;
}

const std::vector<double>* SdsmTails::tail(std::uint32_t u, std::uint32_t v) const {
  const std::uint64_t at = key(u, v);
  if (!tailAt.empty()) {
    const std::uint32_t i = tailAt[at];
    return i == std::numeric_limits<std::uint32_t>::max() ? nullptr : &tails[i];
  }
  const auto found = tailFound.find(at);
  return found == tailFound.end() ? nullptr : &tails[found->second];
}

double SdsmTails::pValue(std::uint32_t u, std::uint32_t v, std::uint32_t shared) const {
  const std::vector<double>* t = tail(u, v);
  if (t == nullptr) return 1.0;
  return shared + 1 < t->size() ? (*t)[shared] : 0.0;
}

double SdsmTails::expected(std::uint32_t u, std::uint32_t v) const {
  const std::vector<double>* t = tail(u, v);
  return t == nullptr ? 0.0 : t->back();
}

std::string sdsmEstimate(const Projection& projection) {
  const DegreeClasses mine = projectedClasses(projection), theirs = otherClasses(projection);
  const DegreeFit fit = fitDegreeClasses(mine.degrees, mine.counts, theirs.degrees, theirs.counts);
  std::string error;
  appendDoubleText(error, fit.largestError);
  return "; sdsm fits the degrees of " + std::to_string(mine.degrees.size()) + " x " +
         std::to_string(theirs.degrees.size()) + " classes within " + error + " of every degree";
}

}  // namespace dyadform
