#include "shape/Curveball.h"

#include "parallel/WorkPool.h"
#include "shape/Backbone.h"
#include "shape/Projection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace dyadform {

namespace {

std::uint64_t splitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// The rows' columns as columns' rows: the rows of column w, in increasing order, are
// rowsOf[at[w] .. at[w + 1]).
void transpose(const TwoPartRows& rows, std::vector<std::size_t>& at, std::vector<std::uint32_t>& rowsOf) {
  at.assign(std::size_t(rows.columnCount) + 1, 0);
  for (std::uint32_t w : rows.columns) ++at[w + 1];
  for (std::size_t w = 0; w < rows.columnCount; ++w) at[w + 1] += at[w];
  rowsOf.resize(rows.columns.size());
  std::vector<std::size_t> fill(at.begin(), at.end() - 1);
  for (std::size_t r = 0; r < rows.rowCount(); ++r)
    for (std::size_t k = rows.offsets[r]; k < rows.offsets[r + 1]; ++k)
      rowsOf[fill[rows.columns[k]]++] = std::uint32_t(r);
}

// What one thread needs to draw samples and count them: its sample, the sample's columns
// and the walk's accumulator, its own counters of the pairs.
class FdsmWorker {
 public:
  FdsmWorker(const TwoPartRows& graph, const FdsmCounts& pairs)
      : observed(graph),
        counts(pairs),
        shared(graph.rowCount(), 0),
        atLeast(pairs.partners.size(), 0),
        sharedSum(pairs.partners.size(), 0) {
    std::vector<std::uint64_t> columnDegree(graph.columnCount, 0);
    for (std::uint32_t w : graph.columns) ++columnDegree[w];
    std::uint64_t steps = 0;
    for (std::uint64_t d : columnDegree) steps += d * d / 2;
    const std::uint64_t rows = graph.rowCount();
    dense = rows * rows / 2 <= steps;
  }

  void draw(std::uint64_t seed, std::uint64_t trial) {
    sample = observed;
    SampleRandom random(seed, trial);
    curveballTrades(sample, TRADES_PER_ROW * sample.rowCount(), random);
    transpose(sample, at, rowsOf);
    if (dense) {
      walk<true>();
    } else {
      walk<false>();
    }
  }

  // The sample's co-occurrences, u by u, against the observed pairs of u. A dense walk
  // clears the accumulator after u whole, which costs less than listing what it touched
  // when the rows are few beside the walk's steps.
  template <bool Dense>
  void walk() {
    const std::uint32_t rows = std::uint32_t(sample.rowCount());
    for (std::uint32_t u = 0; u < rows; ++u) {
      for (std::size_t k = sample.offsets[u]; k < sample.offsets[u + 1]; ++k) {
        const std::uint32_t w = sample.columns[k];
        const std::uint32_t* end = rowsOf.data() + at[w + 1];
        // Each column's rows are in increasing order: only those after u make pairs.
        const std::uint32_t* v = std::upper_bound(static_cast<const std::uint32_t*>(rowsOf.data() + at[w]), end, u);
        if constexpr (Dense) {
          for (; v < end; ++v) ++shared[*v];
        } else {
          for (; v < end; ++v)
            if (shared[*v]++ == 0) touched.push_back(*v);
        }
      }
      for (std::size_t i = counts.offsets[u]; i < counts.offsets[u + 1]; ++i) {
        const std::uint32_t c = shared[counts.partners[i]];
        atLeast[i] += c >= counts.observed[i];
        sharedSum[i] += c;
      }
      if constexpr (Dense) {
        std::fill(shared.begin() + u + 1, shared.end(), 0);
      } else {
        for (std::uint32_t v : touched) shared[v] = 0;
        touched.clear();
      }
    }
  }

  const TwoPartRows& observed;
  const FdsmCounts& counts;
  bool dense = false;
  TwoPartRows sample;
  std::vector<std::size_t> at;
  std::vector<std::uint32_t> rowsOf, shared, touched;
  std::vector<std::uint32_t> atLeast;
  std::vector<std::uint64_t> sharedSum;
};

// The pairs of rows that share a column in `observed`, with their counts of shared
// columns, and no sample counted yet.
FdsmCounts observedPairs(const TwoPartRows& observed) {
  FdsmCounts pairs;
  std::vector<std::size_t> at;
  std::vector<std::uint32_t> rowsOf, shared(observed.rowCount(), 0), touched;
  transpose(observed, at, rowsOf);
  for (std::uint32_t u = 0; u < observed.rowCount(); ++u) {
    for (std::size_t k = observed.offsets[u]; k < observed.offsets[u + 1]; ++k) {
      const std::uint32_t w = observed.columns[k];
      const std::uint32_t* end = rowsOf.data() + at[w + 1];
      for (const std::uint32_t* v = std::upper_bound(static_cast<const std::uint32_t*>(rowsOf.data() + at[w]), end, u);
           v < end; ++v)
        if (shared[*v]++ == 0) touched.push_back(*v);
    }
    std::sort(touched.begin(), touched.end());
    for (std::uint32_t v : touched) {
      pairs.partners.push_back(v);
      pairs.observed.push_back(shared[v]);
      shared[v] = 0;
    }
    touched.clear();
    pairs.offsets.push_back(pairs.partners.size());
  }
  return pairs;
}

}  // namespace

SampleRandom::SampleRandom(std::uint64_t seed, std::uint64_t stream) {
  // Each of the seed and the stream is mixed on its own, so that (seed, stream) and
  // (seed + 1, stream - 1) start far apart.
  std::uint64_t a = seed, b = stream ^ 0x6a09e667f3bcc909ULL;
  state = splitMix(a) ^ (splitMix(b) * 0x9e3779b97f4a7c15ULL);
}

std::uint64_t SampleRandom::next() { return splitMix(state); }

std::uint32_t SampleRandom::below(std::uint32_t bound) {
  // The high half of a 64-bit product of 32 random bits, rejecting the few low halves
  // that would favour some results.
  std::uint64_t product = (next() >> 32) * bound;
  std::uint32_t low = std::uint32_t(product);
  if (low < bound) {
    const std::uint32_t threshold = std::uint32_t(0 - bound) % bound;
    while (low < threshold) {
      product = (next() >> 32) * bound;
      low = std::uint32_t(product);
    }
  }
  return std::uint32_t(product >> 32);
}

void curveballTrades(TwoPartRows& rows, std::uint64_t trades, SampleRandom& random) {
  const std::size_t count = rows.rowCount();
  if (count < 2) return;
  // A column is stamped `mark` when the first row holds it, `mark + 1` when both do.
  std::vector<std::uint32_t> stamp(rows.columnCount, 0);
  std::uint32_t mark = 1;
  std::vector<std::uint32_t> both, dealt;
  for (std::uint64_t t = 0; t < trades; ++t) {
    const std::size_t a = random.below(std::uint32_t(count));
    std::size_t b = random.below(std::uint32_t(count - 1));
    if (b >= a) ++b;
    if (mark >= std::numeric_limits<std::uint32_t>::max() - 2) {
      std::fill(stamp.begin(), stamp.end(), 0);
      mark = 1;
    }
    std::uint32_t* const first = rows.columns.data() + rows.offsets[a];
    std::uint32_t* const second = rows.columns.data() + rows.offsets[b];
    const std::size_t firstSize = rows.offsets[a + 1] - rows.offsets[a];
    const std::size_t secondSize = rows.offsets[b + 1] - rows.offsets[b];
    for (std::size_t k = 0; k < firstSize; ++k) stamp[first[k]] = mark;
    both.clear();
    dealt.clear();
    for (std::size_t k = 0; k < secondSize; ++k) {
      if (stamp[second[k]] == mark) {
        stamp[second[k]] = mark + 1;
        both.push_back(second[k]);
      } else {
        dealt.push_back(second[k]);
      }
    }
    const std::size_t firstOnly = firstSize - both.size();
    for (std::size_t k = 0; k < firstSize; ++k)
      if (stamp[first[k]] != mark + 1) dealt.push_back(first[k]);
    mark += 2;
    // The first row draws its firstOnly columns from those held by one row alone (the
    // first steps of a Fisher-Yates shuffle); the second row gets the others.
    const std::size_t pool = dealt.size();
    for (std::size_t i = 0; i < firstOnly; ++i) std::swap(dealt[i], dealt[i + random.below(std::uint32_t(pool - i))]);
    std::copy(both.begin(), both.end(), first);
    std::copy(dealt.begin(), dealt.begin() + std::ptrdiff_t(firstOnly), first + both.size());
    std::copy(both.begin(), both.end(), second);
    std::copy(dealt.begin() + std::ptrdiff_t(firstOnly), dealt.end(), second + both.size());
  }
}

TwoPartRows curveballSample(const TwoPartRows& observed, std::uint64_t seed, std::uint64_t trial) {
  TwoPartRows sample = observed;
  SampleRandom random(seed, trial);
  curveballTrades(sample, TRADES_PER_ROW * sample.rowCount(), random);
  return sample;
}

std::size_t FdsmCounts::find(std::uint32_t u, std::uint32_t v) const {
  const auto begin = partners.begin() + std::ptrdiff_t(offsets[u]);
  const auto end = partners.begin() + std::ptrdiff_t(offsets[u + 1]);
  const auto at = std::lower_bound(begin, end, v);
  return at == end || *at != v ? SIZE_MAX : std::size_t(at - partners.begin());
}

FdsmCounts fdsmCounts(const TwoPartRows& observed, std::uint32_t trials, std::uint64_t seed, WorkPool* pool,
                      const std::function<bool()>& stopped) {
  FdsmCounts counts = observedPairs(observed);
  counts.trials = trials;
  counts.atLeast.assign(counts.partners.size(), 0);
  counts.sharedSum.assign(counts.partners.size(), 0);
  if (trials == 0 || counts.partners.empty()) return counts;
  // One worker a thread, each taking the next sample not yet drawn: which worker draws
  // which sample changes nothing of the sums.
  const std::size_t workers = std::min<std::size_t>(pool != nullptr ? pool->threads() : 1, trials);
  std::vector<FdsmWorker> done;
  done.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) done.emplace_back(observed, counts);
  std::atomic<std::uint32_t> next{0};
  std::atomic<bool> halted{false};
  constexpr std::uint32_t ASK_EVERY = 16;
  auto work = [&](std::size_t i) {
    std::uint32_t drawn = 0;
    for (std::uint32_t t = next++; t < trials && !halted; t = next++) {
      // Asking may cost (a caller's lock): once every few samples is soon enough.
      if (stopped && drawn++ % ASK_EVERY == 0 && stopped()) {
        halted = true;
        return;
      }
      done[i].draw(seed, t);
    }
  };
  if (pool != nullptr) {
    pool->forEach(workers, work);
  } else {
    work(0);
  }
  for (const FdsmWorker& worker : done) {
    for (std::size_t i = 0; i < counts.partners.size(); ++i) {
      counts.atLeast[i] += worker.atLeast[i];
      counts.sharedSum[i] += worker.sharedSum[i];
    }
  }
  return counts;
}

std::uint64_t fdsmStepsPerSample(const TwoPartRows& observed) {
  const std::uint64_t edges = observed.columns.size();
  std::vector<std::uint64_t> columnDegree(observed.columnCount, 0);
  for (std::uint32_t w : observed.columns) ++columnDegree[w];
  std::uint64_t walk = 0;
  for (std::uint64_t d : columnDegree) walk += d * (d - (d > 0 ? 1 : 0)) / 2;
  // Each trade reads and writes its two rows, on average 2 F / rows steps: TRADES_PER_ROW
  // a row make 2 TRADES_PER_ROW steps an edge.
  const std::uint64_t trades = observed.rowCount() >= 2 ? 2 * TRADES_PER_ROW * edges : 0;
  return trades + edges + observed.columnCount + walk;
}

double fdsmSecondsPerSample(const TwoPartRows& observed, std::uint64_t seed) {
  using Clock = std::chrono::steady_clock;
  const FdsmCounts pairs = observedPairs(observed);
  FdsmWorker worker(observed, pairs);
  const Clock::time_point start = Clock::now();
  std::uint64_t drawn = 0;
  double seconds = 0;
  do {
    worker.draw(seed, drawn++);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (seconds < 0.1 && drawn < 100);
  return seconds / double(drawn);
}

std::uint64_t fdsmLeastTrials(const BackboneRequest& request, std::uint64_t hypotheses) {
  double level = request.alpha;
  if (request.correction == Correction::FDR) return 0;
  if (request.correction != Correction::NONE) level /= double(std::max<std::uint64_t>(hypotheses, 1));
  // The smallest T with 1 / (1 + T) <= level as pValue() computes them, the rounding of
  // the divisions included.
  double least = std::max(1.0, std::ceil(1.0 / level - 1.0));
  while (1.0 / (1.0 + least) > level) ++least;
  while (least > 1 && 1.0 / least <= level) --least;
  return std::uint64_t(least);
}
TwoPartRows projectedRows(const Projection& projection) {
  TwoPartRows rows;
  rows.columnCount = std::uint32_t(projection.otherPartSize());
  for (std::uint32_t i = 0; i < projection.nodes().size(); ++i) {
    const std::uint32_t* first = projection.neighboursOf(i);
    rows.columns.insert(rows.columns.end(), first, first + projection.degree(i));
    rows.offsets.push_back(rows.columns.size());
  }
  return rows;
}

std::string fdsmEstimate(const Projection& projection, const BackboneRequest& request, std::uint64_t meeting,
                         std::uint64_t pairs, unsigned threads) {
  const TwoPartRows rows = projectedRows(projection);
  threads = std::max(1u, std::min<unsigned>(threads, request.trials));
  const double steps = double(fdsmStepsPerSample(rows));
  const double sample = fdsmSecondsPerSample(rows, request.seed);
  // `digits` significant digits, never in exponent form (810, not 8.1e+02).
  auto rounded = [](double value, int digits) {
    char text[64];
    if (value >= std::pow(10.0, digits - 1))
      std::snprintf(text, sizeof text, "%.0f", value);
    else
      std::snprintf(text, sizeof text, "%.*g", digits, value);
    return std::string(text);
  };
  auto seconds = [&](double time) {
    if (time < 1) return rounded(time * 1000, 2) + " ms";
    if (time < 120) return rounded(time, 2) + " s";
    if (time < 7200) return rounded(time / 60, 2) + " min";
    return rounded(time / 3600, 2) + " h";
  };
  const std::string stepsText = steps < 1e4   ? rounded(steps, 4)
                                : steps < 1e6 ? rounded(steps / 1e3, 3) + " thousand"
                                : steps < 1e9 ? rounded(steps / 1e6, 3) + " million"
                                              : rounded(steps / 1e9, 3) + " billion";
  const double total = sample * double(request.trials) / double(threads);
  std::string text = "; fdsm draws " + std::to_string(request.trials) +
                     (request.trials == 1 ? " sample of " : " samples of ") + stepsText + " steps each (" +
                     std::to_string(TRADES_PER_ROW) +
                     " curveball trades a projected node, then the sample's co-occurrences), about " + seconds(total) +
                     " on " + std::to_string(threads) + (threads == 1 ? " thread" : " threads") + " (a sample took " +
                     seconds(sample) + " here); the count of edges and the output's size are those of the " +
                     std::to_string(meeting) + (meeting == 1 ? " pair that shares" : " pairs that share") +
                     " a neighbour, as which of them stay is known once sampled";
  const std::uint64_t least = fdsmLeastTrials(request, pairs);
  if (request.trials < least)
    text += "; with " + std::to_string(request.trials) + " trials no p-value is below 1 / " +
            std::to_string(std::uint64_t(request.trials) + 1) + ", so no edge can be kept: ask for at least " +
            std::to_string(least) + " with --trials";
  return text;
}

}  // namespace dyadform
