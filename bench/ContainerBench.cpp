// get and set of the value container in each representation, beside the plain
// structure doing the same work: a std::vector of string pointers for the vector
// state, a std::unordered_map from id to string pointer for the hash state.
//
// Vector state: ids 0..10^6-1, every fourth one left at the default.
// Hash state: 10^6 values at the ids divisible by 8 (one id in eight of the span); the
// plain map is given the container's bucket count.
// Reads draw ids at random over the whole span, so the hash reads hit half the time;
// sets overwrite random ids with one of two texts. The packed texts of a table's column
// do the vector state's work beside them, and filling 10^6 ids then destroying the
// whole is timed for the container and the packed texts alike.
#include "ContainerProbe.h"

#include <marvola/MutableContainer.h>
#include <marvola/PackedTexts.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr unsigned int COUNT = 1000000;
constexpr std::size_t BATCH = 4096;

std::string textFor(unsigned int i) { return "v" + std::to_string(i % 1000); }

std::vector<unsigned int> randomIds(unsigned int bound, unsigned int step, unsigned int seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<unsigned int> pick(0, bound / step - 1);
  std::vector<unsigned int> ids(BATCH);
  for (unsigned int& id : ids) id = pick(rng) * step;
  return ids;
}

// Tells which representation the data ended up in, so a figure is never reported for
// the wrong one.
struct Container : mvl::MutableContainer<std::string> {
  using Access = mvl::MutableContainerAccess<std::string>;
  bool isHash() const { return Access::isHash(*this); }
  std::size_t buckets() const { return Access::buckets(*this); }
};

struct VectorData {
  Container container;
  std::string* plainDefault = new std::string();
  std::vector<std::string*> plain;

  VectorData() : plain(COUNT, plainDefault) {
    for (unsigned int i = 0; i < COUNT; ++i) {
      if (i % 4 == 0) continue;
      container.set(i, textFor(i));
      plain[i] = new std::string(textFor(i));
    }
  }
  ~VectorData() {
    for (std::string* s : plain)
      if (s != plainDefault) delete s;
    delete plainDefault;
  }
  VectorData(const VectorData&) = delete;
  VectorData& operator=(const VectorData&) = delete;

  static VectorData& get() {
    static VectorData data;
    return data;
  }
};

struct PackedData {
  mvl::PackedTexts texts;
  PackedData() {
    for (unsigned int i = 0; i < COUNT; ++i)
      if (i % 4 != 0) texts.set(i, textFor(i));
  }
  static PackedData& get() {
    static PackedData data;
    return data;
  }
};

struct HashData {
  Container container;
  std::string plainDefault;
  std::unordered_map<unsigned int, std::string*> plain;

  HashData() {
    for (unsigned int k = 0; k < COUNT; ++k) {
      const unsigned int i = k * 8;
      container.set(i, textFor(i));
      plain.emplace(i, new std::string(textFor(i)));
    }
    // Grown from another first size, the plain map can end with a third more buckets,
    // and so shorter chains; with the same buckets the two walk the same chains.
    plain.rehash(container.buckets());
  }
  ~HashData() {
    for (auto& entry : plain) delete entry.second;
  }
  HashData(const HashData&) = delete;
  HashData& operator=(const HashData&) = delete;

  static HashData& get() {
    static HashData data;
    return data;
  }
};

bool inRepresentation(benchmark::State& state, const Container& c, bool hash) {
  if (c.isHash() == hash) return true;
  state.SkipWithError(hash ? "the container is not in the hash state" : "the container is not in the vector state");
  return false;
}

template <typename Read>
void readBatches(benchmark::State& state, const std::vector<unsigned int>& ids, Read read) {
  std::size_t total = 0;
  for (auto _ : state) {
    for (unsigned int id : ids) total += read(id);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ids.size()));
}

void VectorGet_Container(benchmark::State& state) {
  const auto& c = VectorData::get().container;
  if (!inRepresentation(state, c, false)) return;
  readBatches(state, randomIds(COUNT, 1, 1), [&c](unsigned int id) { return c.get(id).size(); });
}

void VectorGet_StdVector(benchmark::State& state) {
  const auto& v = VectorData::get().plain;
  readBatches(state, randomIds(COUNT, 1, 1), [&v](unsigned int id) { return v[id]->size(); });
}

void VectorGet_PackedTexts(benchmark::State& state) {
  const auto& t = PackedData::get().texts;
  readBatches(state, randomIds(COUNT, 1, 1), [&t](unsigned int id) { return t.get(id).size(); });
}

void HashGet_Container(benchmark::State& state) {
  const auto& c = HashData::get().container;
  if (!inRepresentation(state, c, true)) return;
  readBatches(state, randomIds(COUNT * 8, 4, 2), [&c](unsigned int id) { return c.get(id).size(); });
}

void HashGet_StdUnorderedMap(benchmark::State& state) {
  const auto& data = HashData::get();
  const auto& m = data.plain;
  const std::string* dflt = &data.plainDefault;
  readBatches(state, randomIds(COUNT * 8, 4, 2), [&m, dflt](unsigned int id) {
    auto found = m.find(id);
    return (found != m.end() ? found->second : dflt)->size();
  });
}

template <typename Write>
void writeBatches(benchmark::State& state, const std::vector<unsigned int>& ids, Write write) {
  const std::string texts[2] = {"alpha", "beta"};
  std::size_t round = 0;
  for (auto _ : state) {
    const std::string& text = texts[++round & 1];
    for (unsigned int id : ids) write(id, text);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ids.size()));
}

void VectorSet_Container(benchmark::State& state) {
  auto& c = VectorData::get().container;
  if (!inRepresentation(state, c, false)) return;
  writeBatches(state, randomIds(COUNT, 1, 3), [&c](unsigned int id, const std::string& text) { c.set(id, text); });
}

void VectorSet_StdVector(benchmark::State& state) {
  auto& data = VectorData::get();
  writeBatches(state, randomIds(COUNT, 1, 3), [&data](unsigned int id, const std::string& text) {
    if (*data.plainDefault == text) return;
    std::string*& slot = data.plain[id];
    if (slot != data.plainDefault) delete slot;
    slot = new std::string(text);
  });
}

void VectorSet_PackedTexts(benchmark::State& state) {
  auto& t = PackedData::get().texts;
  writeBatches(state, randomIds(COUNT, 1, 3), [&t](unsigned int id, const std::string& text) { t.set(id, text); });
}

// A column's life: every id set once, in order, to texts of a few bytes and of a few
// dozen, then the whole freed.
template <typename Store>
void fillAndFree(benchmark::State& state) {
  std::vector<std::string> texts;
  for (unsigned int i = 0; i < COUNT; ++i)
    texts.push_back(i % 3 == 0 ? "a text of an arena " + textFor(i) : textFor(i));
  for (auto _ : state) {
    auto* store = new Store();
    for (unsigned int i = 0; i < COUNT; ++i) store->set(i, texts[i]);
    benchmark::DoNotOptimize(store);
    delete store;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * COUNT));
}

void FillAndFree_Container(benchmark::State& state) { fillAndFree<mvl::MutableContainer<std::string>>(state); }
void FillAndFree_PackedTexts(benchmark::State& state) { fillAndFree<mvl::PackedTexts>(state); }

void HashSet_Container(benchmark::State& state) {
  auto& c = HashData::get().container;
  if (!inRepresentation(state, c, true)) return;
  writeBatches(state, randomIds(COUNT * 8, 8, 4), [&c](unsigned int id, const std::string& text) { c.set(id, text); });
}

void HashSet_StdUnorderedMap(benchmark::State& state) {
  auto& data = HashData::get();
  writeBatches(state, randomIds(COUNT * 8, 8, 4), [&data](unsigned int id, const std::string& text) {
    if (data.plainDefault == text) return;
    std::string* copy = new std::string(text);
    auto found = data.plain.find(id);
    if (found != data.plain.end()) {
      delete found->second;
      found->second = copy;
    } else {
      data.plain.emplace(id, copy);
    }
  });
}

// On a shared machine the fastest of several repetitions is the figure that others'
// load disturbs least: run with --benchmark_repetitions=N.
double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

BENCHMARK(VectorGet_Container)->ComputeStatistics("min", fastest);
BENCHMARK(VectorGet_StdVector)->ComputeStatistics("min", fastest);
BENCHMARK(VectorGet_PackedTexts)->ComputeStatistics("min", fastest);
BENCHMARK(HashGet_Container)->ComputeStatistics("min", fastest);
BENCHMARK(HashGet_StdUnorderedMap)->ComputeStatistics("min", fastest);
BENCHMARK(VectorSet_Container)->ComputeStatistics("min", fastest);
BENCHMARK(VectorSet_StdVector)->ComputeStatistics("min", fastest);
BENCHMARK(VectorSet_PackedTexts)->ComputeStatistics("min", fastest);
BENCHMARK(FillAndFree_Container)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(FillAndFree_PackedTexts)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(HashSet_Container)->ComputeStatistics("min", fastest);
BENCHMARK(HashSet_StdUnorderedMap)->ComputeStatistics("min", fastest);

}  // namespace

BENCHMARK_MAIN();
