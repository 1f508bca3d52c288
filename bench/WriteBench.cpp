// The writing of a run on 1, 2 and 8 threads of a pool: the one-part projection of a
// skewed table of 10^6 records (the skewed case of project.sh: 10^5 users, 10^4 items
// with a long tail, projected on the items, 3.3 million edges, as CSV) walked and
// written, and a two-part graph of 10^6 uniform records (the table of compare.sh) written
// as GraphML. The bytes go to a sink that only counts them; the figures are wall time
// (the pool's threads work while the caller waits).
#include "app/Outputs.h"
#include "model/ProjectionWeight.h"
#include "model/TwoPartGraph.h"
#include "output/ByteSink.h"
#include "parallel/WorkPool.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace dyadform;

class CountingSink : public ByteSink {
 public:
  CountingSink() : ByteSink("<counted>") {}
  bool write(const char*, std::size_t size, int&) override {
    bytes += size;
    return true;
  }
  std::uint64_t bytes = 0;
};

// Records (first, second) of two parts; nodes numbered as first met, a value a record.
TwoPartGraph graphOf(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& records, const char* firstPrefix,
                     const char* secondPrefix, Doubles values) {
  TwoPartGraph graph;
  graph.name = "bench";
  graph.partNames[0] = firstPrefix;
  graph.partNames[1] = secondPrefix;
  std::unordered_map<std::uint64_t, std::uint32_t> nodes;
  auto nodeOf = [&](unsigned char part, std::uint32_t id) {
    auto [at, added] = nodes.try_emplace((std::uint64_t(part) << 32) | id, std::uint32_t(graph.nodeTexts.size()));
    if (added) {
      graph.nodeTexts.push_back((part == 0 ? firstPrefix : secondPrefix) + std::to_string(id));
      graph.nodeParts.push_back(part);
    }
    return at->second;
  };
  std::vector<std::string> labels;
  for (const auto& [a, b] : records) {
    const std::uint32_t s = nodeOf(0, a), t = nodeOf(1, b);
    graph.sources.push_back(s);
    graph.targets.push_back(t);
    labels.push_back(graph.nodeTexts[s] + "->" + graph.nodeTexts[t]);
  }
  graph.holdLabels(std::move(labels));
  graph.edgeValue = ValueColumn("w", ValueColumn::Values(std::move(values)));
  return graph;
}

const TwoPartGraph& skewed() {
  static const TwoPartGraph graph = [] {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> records;
    Doubles values;
    for (int r = 0; r < 1000000; ++r) {
      records.emplace_back(std::uint32_t(random() % 100000), std::uint32_t(10000 * std::pow(unit(random), 3)));
      values.push_back(double(1 + random() % 5));
    }
    return graphOf(records, "u", "i", std::move(values));
  }();
  return graph;
}

const TwoPartGraph& uniform() {
  static const TwoPartGraph graph = [] {
    std::mt19937_64 random(1);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> records;
    Doubles values;
    for (int r = 0; r < 1000000; ++r) {
      records.emplace_back(std::uint32_t(random() % 100000), std::uint32_t(random() % 10000));
      values.push_back(double(random() % 1000000) / 1000);
    }
    return graphOf(records, "a", "b", std::move(values));
  }();
  return graph;
}

void projectSkewed(benchmark::State& state) {
  const TwoPartGraph& graph = skewed();
  WorkPool pool(unsigned(state.range(0)));
  ProjectionRequest request;
  request.part = 1;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    PipelineOutputs outputs;
    outputs.graph = &sink;
    Summary::Projected summary;
    std::string message;
    if (!writeProjection(Format::CSV, WriteStyle(), graph, request, outputs, summary, pool, message))
      state.SkipWithError(message.c_str());
    bytes = sink.bytes;
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(projectSkewed)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void writeUniformGraphML(benchmark::State& state) {
  const TwoPartGraph& graph = uniform();
  WorkPool pool(unsigned(state.range(0)));
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    PipelineOutputs outputs;
    outputs.graph = &sink;
    std::string message;
    if (!writeTwoPartGraph(Format::GRAPHML, WriteStyle(), graph, outputs, pool, message))
      state.SkipWithError(message.c_str());
    bytes = sink.bytes;
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(writeUniformGraphML)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
