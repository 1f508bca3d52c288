// What a long run shows on a terminal while it works, on one line of standard error
// redrawn in place: the share of the input read (of its bytes as they are on disk, so
// of the compressed bytes for a compressed table) with the rate and the time left, the
// share of the table's rows the plugin's run has turned into edges, and the share of
// nodes and edges written. Nothing is shown unless standard error is a terminal; the
// line is drawn when each step begins and redrawn at most ten times a second within a
// step, cut to the terminal's width, and wiped before anything else is printed.
//
// The run is watched from another thread through the counts of the nodes and edges the
// framework has made, which change nothing of what the run does or how.
#ifndef DYADFORM_PROGRESS_H
#define DYADFORM_PROGRESS_H

#include "input/ByteSource.h"

#include <marvola/Graph.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace dyadform {

class TerminalProgress {
 public:
  // `wanted` false (--quiet), or standard error not a terminal: shows nothing, ever.
  explicit TerminalProgress(bool wanted);
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  bool enabled() const { return on; }
  // The input's size on disk, when it is known beforehand (a file), and its codec's name
  // (empty for plain text), for the reading line; nothing of the reading is drawn before.
  void input(std::optional<std::uint64_t> size, std::string codec);
  // `bytes` of the input read so far.
  void reading(std::uint64_t bytes);
  // A step without a measure ("building the graph of 10 rows").
  void step(const std::string& what);
  // `done` of `total` (0: not known) `things` of a step.
  void share(const char* what, std::uint64_t done, std::uint64_t total, const char* things);
  // Writing goes to the terminal itself: the line is wiped and stays so until the end.
  void silence();
  // Wipes the line.
  void clear();

 private:
  // Draws `text` unless the last draw was less than a tenth of a second ago and not
  // `force`d (a step that begins).
  void draw(const std::string& text, bool force = false);

  bool on;
  bool shown = false;
  std::chrono::steady_clock::time_point last;
  std::chrono::steady_clock::time_point readingStart;
  bool readingStarted = false;
  std::optional<std::uint64_t> inputSize;
  std::string inputCodec;
  bool inputDescribed = false;
};

// Counts the bytes read from the source below for the progress line.
class CountingSource : public ByteSource {
 public:
  CountingSource(std::unique_ptr<ByteSource> source, TerminalProgress& progress)
      : ByteSource(source->name()), inner(std::move(source)), line(progress) {}
  long read(char* buffer, std::size_t size, int& error) override;
  std::string readFailure(int error) const override { return inner->readFailure(error); }
  std::optional<std::uint64_t> wholeSize() const override { return inner->wholeSize(); }

 private:
  std::unique_ptr<ByteSource> inner;
  TerminalProgress& line;
  std::uint64_t total = 0;
};

// Watches the plugin's run from a thread of its own, which looks ten times a second at
// how many nodes and edges the graph's hierarchy has made (first the nodes of every
// distinct text, in a pass over the rows, then one edge a row in a second pass). It adds
// no listener to anything the run reads or writes, so the run goes the way it goes when
// no one watches. Between start and stop the line is drawn by the watch alone: the
// thread that started it is in the run meanwhile.
class RunWatch {
 public:
  explicit RunWatch(TerminalProgress& progress) : line(progress) {}
  ~RunWatch() { stop(); }
  RunWatch(const RunWatch&) = delete;
  RunWatch& operator=(const RunWatch&) = delete;

  // `graph`: any graph of the hierarchy the run adds to, which must outlive stop().
  void start(const mvl::Graph* graph, std::uint64_t rows);
  void stop();

 private:
  void watch();

  TerminalProgress& line;
  const mvl::Graph* watched = nullptr;
  mvl::ElementCounts before;
  std::uint64_t sources = 0;
  std::thread watcher;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
};

}  // namespace dyadform

#endif
