// Reading a table's bytes as the command does, plain and compressed: openSource (the
// codec told by the first bytes) read to its end in the CSV reader's 4 MiB blocks, and
// nothing else. The difference between the compressed and the plain rows is what a
// compressed table costs beyond the plain one before any parsing.
//
//   ReadBench [TABLE]   (default /tmp/bench-data/compressed-1e6.csv, which
//                        bench/compressed.sh makes with its .gz and .zst beside it)
#include "input/ByteSource.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

std::string table = "/tmp/bench-data/compressed-1e6.csv";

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
  for (const char* suffix : {"", ".gz", ".zst"}) {
    std::string path = table + suffix;
    benchmark::RegisterBenchmark((std::string("Read/") + (*suffix ? suffix + 1 : "plain")).c_str(),
                                 [path](benchmark::State& state) { readAll(state, path); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
