// Cost of one Dyadform run per input node, in time and in heap memory, beside a plain
// C++ loop that builds the same two-part graph from vectors with std::unordered_map and
// no framework: the lower bound the plugin is held against.
//
// Inputs: N nodes; part 1 has N/10 distinct texts, part 2 N/100, both string
// properties (the framework's StringProperty, or the PackedStringProperty the command
// makes of a table's text columns); the edge property is a double property of random
// values.
//
// Memory is counted by replacing the global operator new and delete of this program;
// the replacement also serves the loaded core and plugin libraries. Counters:
//   per_node       time per input node
//   kept_B/node    heap bytes the run leaves in the graph hierarchy, per input node
//   peak_B/node    highest heap bytes above the start during the run, per input node
//   input_B/node   heap bytes of the input graph itself, per input node
#include <marvola/DataSet.h>
#include <marvola/DoubleProperty.h>
#include <marvola/Graph.h>
#include <marvola/PackedStringProperty.h>
#include <marvola/PluginLister.h>
#include <marvola/PropertyInterface.h>
#include <marvola/StringProperty.h>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

std::size_t liveBytes = 0;
std::size_t peakBytes = 0;

void* allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  liveBytes += malloc_usable_size(p);
  if (liveBytes > peakBytes) peakBytes = liveBytes;
  return p;
}

// Over-aligned types (the plugin's map slots) come through the aligned forms.
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  const std::size_t align = static_cast<std::size_t>(alignment);
  void* p = std::aligned_alloc(align, (size + align - 1) / align * align + (size == 0 ? align : 0));
  if (p == nullptr) throw std::bad_alloc();
  liveBytes += malloc_usable_size(p);
  if (liveBytes > peakBytes) peakBytes = liveBytes;
  return p;
}

void release(void* p) {
  if (p == nullptr) return;
  liveBytes -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace {

std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The same rows for both contenders.
struct Rows {
  explicit Rows(std::size_t n) {
    std::uint64_t state = 42;
    const std::uint64_t distinct1 = n / 10 == 0 ? 1 : n / 10;
    const std::uint64_t distinct2 = n / 100 == 0 ? 1 : n / 100;
    for (std::size_t i = 0; i < n; ++i) {
      part1.push_back("first-" + std::to_string(splitmix(state) % distinct1));
      part2.push_back("second-" + std::to_string(splitmix(state) % distinct2));
      weight.push_back(static_cast<double>(splitmix(state) >> 11) * 0x1.0p-53);
    }
  }
  std::vector<std::string> part1;
  std::vector<std::string> part2;
  std::vector<double> weight;
};

const Rows& rowsFor(std::size_t n) {
  static std::unordered_map<std::size_t, std::unique_ptr<Rows>> made;
  std::unique_ptr<Rows>& rows = made[n];
  if (!rows) rows.reset(new Rows(n));
  return *rows;
}

struct Input {
  std::unique_ptr<mvl::Graph> root;
  mvl::Graph* graph = nullptr;
  mvl::DataSet parameters;
};

void setText(mvl::StringProperty* p, mvl::node n, const std::string& text) { p->setNodeValue(n, text); }
void setText(mvl::PackedStringProperty* p, mvl::node n, const std::string& text) { p->setNodeText(n, text); }

template <typename TextProperty>
void build(Input& input, const Rows& rows, bool rootInput) {
  input.root.reset(mvl::newGraph());
  input.graph = rootInput ? input.root.get() : input.root->addSubGraph("input");
  auto* part1 = input.root->getProperty<TextProperty>("part1");
  auto* part2 = input.root->getProperty<TextProperty>("part2");
  auto* weight = input.root->getProperty<mvl::DoubleProperty>("weight");
  for (std::size_t i = 0; i < rows.part1.size(); ++i) {
    const mvl::node n = input.graph->createNode();
    setText(part1, n, rows.part1[i]);
    setText(part2, n, rows.part2[i]);
    weight->setNodeValue(n, rows.weight[i]);
  }
  input.parameters.set("Node property 1", static_cast<mvl::PropertyInterface*>(part1));
  input.parameters.set("Node property 2", static_cast<mvl::PropertyInterface*>(part2));
  input.parameters.set("Edge property", static_cast<mvl::PropertyInterface*>(weight));
}

template <typename TextProperty>
void runDyadform(benchmark::State& state, bool rootInput) {
  std::string errorMessage;
  if (!mvl::PluginLister::loadPluginLibrary(MVL_DYADFORM_LIBRARY, errorMessage)) {
    state.SkipWithError(errorMessage.c_str());
    return;
  }
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const Rows& rows = rowsFor(n);
  double kept = 0, peak = 0, inputBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Input input;
    const std::size_t beforeInput = liveBytes;
    build<TextProperty>(input, rows, rootInput);
    inputBytes += static_cast<double>(liveBytes - beforeInput);
    const std::size_t start = liveBytes;
    peakBytes = start;
    state.ResumeTiming();

    const bool done = input.graph->applyAlgorithm("Dyadform", errorMessage, &input.parameters);

    state.PauseTiming();
    if (!done) state.SkipWithError("the run answered false");
    kept += static_cast<double>(liveBytes - start);
    peak += static_cast<double>(peakBytes - start);
    input.root.reset();
    state.ResumeTiming();
  }
  const double perNode = static_cast<double>(state.iterations()) * static_cast<double>(n);
  state.counters["per_node"] = benchmark::Counter(perNode, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["kept_B/node"] = kept / perNode;
  state.counters["peak_B/node"] = peak / perNode;
  state.counters["input_B/node"] = inputBytes / perNode;
}

void BM_DyadformRootInput(benchmark::State& state) { runDyadform<mvl::StringProperty>(state, true); }
void BM_DyadformSubgraphInput(benchmark::State& state) { runDyadform<mvl::StringProperty>(state, false); }
void BM_DyadformPackedRootInput(benchmark::State& state) { runDyadform<mvl::PackedStringProperty>(state, true); }

// The same two-part graph without the framework: value texts per value-node, edges as
// pairs of ends, the copied weight and the label per edge.
struct PlainTwoPartGraph {
  std::vector<std::string> nodeText;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edgeEnds;
  std::vector<double> edgeWeight;
  std::vector<std::string> edgeLabel;
};

void buildPlain(PlainTwoPartGraph& out, const Rows& rows) {
  std::unordered_map<std::string, std::uint32_t> nodes1;
  std::unordered_map<std::string, std::uint32_t> nodes2;
  const std::size_t n = rows.part1.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (nodes1.find(rows.part1[i]) == nodes1.end()) {
      nodes1.emplace(rows.part1[i], static_cast<std::uint32_t>(out.nodeText.size()));
      out.nodeText.push_back(rows.part1[i]);
    }
    if (nodes2.find(rows.part2[i]) == nodes2.end()) {
      nodes2.emplace(rows.part2[i], static_cast<std::uint32_t>(out.nodeText.size()));
      out.nodeText.push_back(rows.part2[i]);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    out.edgeEnds.emplace_back(nodes1.find(rows.part1[i])->second, nodes2.find(rows.part2[i])->second);
    out.edgeWeight.push_back(rows.weight[i]);
    out.edgeLabel.push_back(rows.part1[i] + "->" + rows.part2[i]);
  }
}

void BM_PlainLoop(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const Rows& rows = rowsFor(n);
  double kept = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<PlainTwoPartGraph> out(new PlainTwoPartGraph());
    const std::size_t start = liveBytes;
    peakBytes = start;
    state.ResumeTiming();

    buildPlain(*out, rows);
    benchmark::DoNotOptimize(out->edgeLabel.data());

    state.PauseTiming();
    kept += static_cast<double>(liveBytes - start);
    peak += static_cast<double>(peakBytes - start);
    out.reset();
    state.ResumeTiming();
  }
  const double perNode = static_cast<double>(state.iterations()) * static_cast<double>(n);
  state.counters["per_node"] = benchmark::Counter(perNode, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["kept_B/node"] = kept / perNode;
  state.counters["peak_B/node"] = peak / perNode;
}

// Fixed iteration counts: every iteration rebuilds its input outside the timed part.
BENCHMARK(BM_DyadformRootInput)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DyadformRootInput)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DyadformPackedRootInput)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DyadformPackedRootInput)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DyadformSubgraphInput)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DyadformSubgraphInput)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
// Ten million rows: the run's maps and the framework's containers far outgrow the caches,
// and cache misses rather than work set the time. About 4 GiB at its peak: run it alone
// (--benchmark_filter=/10000000).
BENCHMARK(BM_DyadformSubgraphInput)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
