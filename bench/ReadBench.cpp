// Reading a table's bytes as the command does, plain and compressed: openSource (the
// codec told by the first bytes) read to its end in the CSV reader's 4 MiB blocks, and
// nothing else. The difference between the compressed and the plain rows is what a
// compressed table costs beyond the plain one before any parsing.
//
// Then reading and typing alone, as a run begins, on 1, 2 and 8 threads: the 10^7-row
// table `p1,p2,w` of the README's limits (a<i>, b<j>, a weight with three decimals, 208
// MB), and the same rows with every part cell quoted, one in a hundred over two lines.
// Pin the program to the cores it may use (taskset) to see what 8 threads get.
//
//   ReadBench [TABLE [LARGE]]   (default /tmp/bench-data/compressed-1e6.csv, which
//                                bench/compressed.sh makes with its .gz and .zst beside
//                                it, and /tmp/bench-data/read-1e7.csv, made here when
//                                missing, with read-1e7-quoted.csv beside it)
#include "input/ByteSource.h"
#include "input/ColumnTyping.h"
#include "input/CsvTable.h"
#include "parallel/WorkPool.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string table = "/tmp/bench-data/compressed-1e6.csv";
std::string large = "/tmp/bench-data/read-1e7.csv";

// Writes the large table (quoted: every part cell in quotes, one in a hundred holding a
// line break) unless it is there.
bool makeLargeTable(const std::string& path, bool quoted) {
  struct stat status;
  if (::stat(path.c_str(), &status) == 0 && status.st_size > 0) return true;
  const std::string part = path + ".part";
  std::FILE* out = std::fopen(part.c_str(), "w");
  if (out == nullptr) return false;
  std::mt19937_64 random(13);
  std::fputs("p1,p2,w\n", out);
  char line[96];
  for (long row = 0; row < 10000000; ++row) {
    const unsigned long a = random() % 1000000, b = random() % 100000, w = random() % 1000;
    if (quoted) {
      std::snprintf(line, sizeof line,
                    row % 100 == 0 ? "\"a%lu\nx\",\"b%lu\",0.%03lu\n" : "\"a%lu\",\"b%lu\",0.%03lu\n", a, b, w);
    } else {
      std::snprintf(line, sizeof line, "a%lu,b%lu,0.%03lu\n", a, b, w);
    }
    std::fputs(line, out);
  }
  return std::fclose(out) == 0 && std::rename(part.c_str(), path.c_str()) == 0;
}

void readAndType(benchmark::State& state, const std::string& path) {
  dyadform::WorkPool pool(unsigned(state.range(0)));
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    std::string message;
    std::unique_ptr<dyadform::ByteSource> source = dyadform::openSource(path, message);
    if (!source) {
      state.SkipWithError(message.c_str());
      return;
    }
    dyadform::CsvOptions options;
    options.pool = &pool;
    dyadform::CsvTable text;
    dyadform::Table typed;
    if (!dyadform::readCsv(*source, options, text, message) ||
        !dyadform::typeColumns(text, std::vector<std::optional<dyadform::ColumnType>>(3), {true, true}, typed, message,
                               &pool)) {
      state.SkipWithError(message.c_str());
      return;
    }
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) bytes += std::uint64_t(status.st_size);
    benchmark::DoNotOptimize(typed.rowCount);
  }
  state.SetBytesProcessed(std::int64_t(bytes));
}

void readAll(benchmark::State& state, const std::string& path) {
  std::unique_ptr<char[]> block(new char[std::size_t(4) << 20]);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    std::string message;
    std::unique_ptr<dyadform::ByteSource> source = dyadform::openSource(path, message);
    if (!source) {
      state.SkipWithError(message.c_str());
      return;
    }
    int error = 0;
    long n;
    while ((n = source->read(block.get(), std::size_t(4) << 20, error)) > 0) bytes += std::uint64_t(n);
    if (n < 0) {
      state.SkipWithError(source->readFailure(error).c_str());
      return;
    }
  }
  state.SetBytesProcessed(std::int64_t(bytes));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc > 1) table = argv[1];
  if (argc > 2) large = argv[2];
  for (const char* suffix : {"", ".gz", ".zst"}) {
    std::string path = table + suffix;
    benchmark::RegisterBenchmark((std::string("Read/") + (*suffix ? suffix + 1 : "plain")).c_str(),
                                 [path](benchmark::State& state) { readAll(state, path); })
        ->Unit(benchmark::kMillisecond);
  }
  const std::string quoted = large.substr(0, large.rfind(".csv")) + "-quoted.csv";
  for (const auto& [name, path, isQuoted] :
       {std::tuple<const char*, std::string, bool>{"ReadAndType/plain", large, false},
        {"ReadAndType/quoted", quoted, true}}) {
    if (!makeLargeTable(path, isQuoted)) {
      std::cerr << "ReadBench: cannot write " << path << "\n";
      return 1;
    }
    benchmark::RegisterBenchmark(name, [path = path](benchmark::State& state) { readAndType(state, path); })
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(2)
        ->Arg(8)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
