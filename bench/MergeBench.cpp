// --edges merge on a table chosen to flood a hash index beside random pairs of the same
// size. The flooding table puts every pair in one bucket of the index merging once used
// (std::unordered_map<uint64_t> keyed s << 32 | t, whose hash is the identity, reserved
// for the edge count): pair i joins source i to the target that makes its key a multiple
// of the bucket count. The random table draws the same number of pairs over the same
// nodes. Both are timed for the current merge and, up to 2^14 edges, for that old index,
// whose time on the flooding table grows with the square of the edges.
#include "shape/EdgeMerge.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using dyadform::TwoPartGraph;

// The bucket count the old index had for `edges` pairs.
std::uint64_t bucketCount(std::size_t edges) {
  std::unordered_map<std::uint64_t, std::uint32_t> probe;
  probe.reserve(edges);
  return probe.bucket_count();
}

TwoPartGraph makeTable(std::size_t edges, bool flooding) {
  const std::uint64_t buckets = bucketCount(edges);
  const std::size_t sources = edges;
  const std::size_t nodes = sources + std::size_t(buckets);
  TwoPartGraph graph;
  graph.nodeTexts.resize(nodes);
  graph.nodeParts.assign(nodes, 1);
  for (std::size_t i = 0; i < sources; ++i) graph.nodeParts[i] = 0;
  std::mt19937_64 rng(12);
  dyadform::Integers values;
  for (std::size_t i = 0; i < edges; ++i) {
    std::uint64_t s = flooding ? i : rng() % sources;
    std::uint64_t t;
    if (flooding) {
      // (s << 32 | t) % buckets == 0, t a target node.
      std::uint64_t high = ((s % buckets) * ((std::uint64_t(1) << 32) % buckets)) % buckets;
      std::uint64_t want = (buckets - (high + sources) % buckets) % buckets;
      t = sources + want;
    } else {
      t = sources + rng() % buckets;
    }
    graph.sources.push_back(std::uint32_t(s));
    graph.targets.push_back(std::uint32_t(t));
    values.push_back(std::int64_t(i));
  }
  graph.edgeValue = dyadform::ValueColumn("w", std::move(values));
  graph.holdLabels(std::vector<std::string>(edges));
  return graph;
}

void merge(benchmark::State& state, bool flooding) {
  TwoPartGraph graph = makeTable(std::size_t(state.range(0)), flooding);
  for (auto _ : state) {
    dyadform::MergedEdges merged;
    dyadform::mergeEdges(graph, dyadform::Aggregate::SUM, merged);
    benchmark::DoNotOptimize(merged.sources.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void oldIndex(benchmark::State& state, bool flooding) {
  TwoPartGraph graph = makeTable(std::size_t(state.range(0)), flooding);
  for (auto _ : state) {
    std::unordered_map<std::uint64_t, std::uint32_t> pairs;
    pairs.reserve(graph.edgeCount());
    for (std::size_t e = 0; e < graph.edgeCount(); ++e)
      pairs.emplace(std::uint64_t(graph.sources[e]) << 32 | graph.targets[e], std::uint32_t(pairs.size()));
    benchmark::DoNotOptimize(pairs.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MergeFlooding(benchmark::State& state) { merge(state, true); }
void BM_MergeRandom(benchmark::State& state) { merge(state, false); }
void BM_OldIndexFlooding(benchmark::State& state) { oldIndex(state, true); }
void BM_OldIndexRandom(benchmark::State& state) { oldIndex(state, false); }

}  // namespace

BENCHMARK(BM_MergeFlooding)->RangeMultiplier(4)->Range(1 << 14, 1 << 22)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeRandom)->RangeMultiplier(4)->Range(1 << 14, 1 << 22)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OldIndexFlooding)->RangeMultiplier(2)->Range(1 << 12, 1 << 14)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OldIndexRandom)->RangeMultiplier(2)->Range(1 << 12, 1 << 14)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
