// The fixed degree sequence model (fdsm): two-part graphs with exactly the degrees of a
// given one on both sides, each drawn alike, sampled by the curveball algorithm (Strona,
// Nappo, Boccacci, Fattorini and San-Miguel-Ayanz, Nat. Commun. 5, 2014), and what the
// backbone counts over the samples.
//
// A trade picks two distinct rows at random (a row is a projected node's set of
// neighbours) and deals the neighbours only one of them holds anew between them, each
// keeping how many it had: every row keeps its degree, every neighbour its number of
// rows, and no pair is made twice. A sample is the observed graph after
// TRADES_PER_ROW trades a row.
//
// Every sample is drawn by a generator of its own, started from the seed and the
// sample's index, so a sample is the same whatever thread draws it and whatever drew
// the others: the counts over the samples, sums of whole numbers, are the same for any
// number of threads.
//
// Cost of a sample: the trades, about 2 TRADES_PER_ROW steps an edge; then its
// co-occurrences, the walk of shape/Projection.h (the sum over the other part's nodes
// of deg(w)^2 / 2 steps), and one look at each observed pair. Memory: a copy of the
// graph and of the pairs' counters (12 bytes a pair that shares a neighbour) for each
// thread at work.
#ifndef DYADFORM_CURVEBALL_H
#define DYADFORM_CURVEBALL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dyadform {

class Projection;
class WorkPool;
struct BackboneRequest;

// Trades a sample makes, per row. On Southern Women, 3 a row leave the samples
// measurably near the observed graph (the p-values are off by more than their Monte-Carlo
// error over 4000 samples) and 5 no longer do; 10 leave a margin for larger graphs, at a
// cost below the walk's on most.
constexpr std::uint64_t TRADES_PER_ROW = 10;

// A generator of our own (SplitMix64): the same numbers on every platform and standard
// library, which the standard's distributions are not.
class SampleRandom {
 public:
  // The generator of one stream (a sample's index) of a seed: each (seed, stream)
  // starts at its own point of the generator's cycle, drawn from both by a mixing step.
  SampleRandom(std::uint64_t seed, std::uint64_t stream);
  std::uint64_t next();
  // Uniform in [0, bound), bound >= 1, without bias (Lemire's multiply and reject).
  std::uint32_t below(std::uint32_t bound);

 private:
  std::uint64_t state;
};

// A two-part graph by rows: the distinct columns of row r are
// columns[offsets[r] .. offsets[r + 1]), each below columnCount, in no set order.
struct TwoPartRows {
  std::vector<std::size_t> offsets{0};
  std::vector<std::uint32_t> columns;
  std::uint32_t columnCount = 0;

  std::size_t rowCount() const { return offsets.size() - 1; }
};

// Makes `trades` curveball trades on `rows`, in place. With fewer than two rows it
// changes nothing.
void curveballTrades(TwoPartRows& rows, std::uint64_t trades, SampleRandom& random);

// The sample of index `trial`: `observed` after TRADES_PER_ROW trades a row, drawn from
// the generator of (seed, trial).
TwoPartRows curveballSample(const TwoPartRows& observed, std::uint64_t seed, std::uint64_t trial);

// fdsm's counts over the samples, for each pair u < v of rows that share a column in the
// observed graph: pair i is (u, partners[i]) for offsets[u] <= i < offsets[u + 1], in
// increasing order of the partner.
struct FdsmCounts {
  std::vector<std::size_t> offsets{0};
  std::vector<std::uint32_t> partners;
  // The columns the pair shares in the observed graph.
  std::vector<std::uint32_t> observed;
  // The samples in which the pair shares at least as many, and the sum over the samples
  // of how many it shares.
  std::vector<std::uint32_t> atLeast;
  std::vector<std::uint64_t> sharedSum;
  std::uint32_t trials = 0;

  // The index of the pair (u, v), u < v, or SIZE_MAX when it shares no column.
  std::size_t find(std::uint32_t u, std::uint32_t v) const;
};

// Draws samples 0 .. trials - 1 of `observed` from `seed` and counts them, the samples
// spread over `pool` (on the caller alone when it is null). The counts are the same for
// any pool. `stopped`, when given, is asked every few samples (from any thread): once it
// answers true no more are drawn, and the counts are of those drawn, for the caller to
// throw away.
FdsmCounts fdsmCounts(const TwoPartRows& observed, std::uint32_t trials, std::uint64_t seed, WorkPool* pool,
                      const std::function<bool()>& stopped = nullptr);

// The steps one sample of `observed` costs (trades, the sample's columns and its walk),
// what --estimate multiplies by the trials.
std::uint64_t fdsmStepsPerSample(const TwoPartRows& observed);
// The seconds a sample takes one thread here, for --estimate: timed over the first
// samples, one at least, more while a tenth of a second has not passed.
double fdsmSecondsPerSample(const TwoPartRows& observed, std::uint64_t seed);

// The projected part as fdsm's rows: each projected node's distinct neighbours.
TwoPartRows projectedRows(const Projection& projection);

// The fewest trials whose smallest p-value, 1 / (1 + trials), is within the level one
// pair of `hypotheses` must reach under the correction of `request` (alpha, or alpha / m
// for bonferroni and holm); 0 for fdr, whose level grows with the pairs that pass.
std::uint64_t fdsmLeastTrials(const BackboneRequest& request, std::uint64_t hypotheses);

// What --estimate adds for fdsm (shape/Backbone.h's backboneEstimate): "; fdsm draws
// 1000 samples of 2101 steps each (...), about 3.4 ms on 8 threads (a sample took
// 0.027 ms here); ...", from one sample timed here, for `meeting` pairs that share a
// neighbour of `pairs`, and what too few trials for the correction cannot keep.
std::string fdsmEstimate(const Projection& projection, const BackboneRequest& request, std::uint64_t meeting,
                         std::uint64_t pairs, unsigned threads);

}  // namespace dyadform

#endif
