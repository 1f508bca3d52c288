#include "app/Progress.h"

#include "parallel/WorkPool.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>

namespace dyadform {

namespace {

// "12.3 MiB", "227 MiB", "1.46 GiB".
std::string bytesText(double bytes) {
  const char* unit = "MiB";
  double value = bytes / double(1 << 20);
  if (value >= 1024) {
    value /= 1024;
    unit = "GiB";
  }
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, unit);
  return text;
}

// "45 s", "3 min 20 s".
std::string durationText(double seconds) {
  long long whole = std::llround(seconds);
  if (whole < 60) return std::to_string(whole) + " s";
  return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
}

std::string percent(std::uint64_t done, std::uint64_t total) {
  std::uint64_t share = total == 0 ? 100 : done >= total ? 100 : done * 100 / total;
  return std::to_string(share) + "%";
}

// How often the watch looks at the run: as often as the line may be redrawn.
constexpr std::chrono::milliseconds WATCH_EVERY{100};

}  // namespace

TerminalProgress::TerminalProgress(bool wanted) : on(wanted && ::isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() { clear(); }

void TerminalProgress::input(std::optional<std::uint64_t> size, std::string codec) {
  inputSize = size;
  inputCodec = std::move(codec);
  inputDescribed = true;
}

void TerminalProgress::reading(std::uint64_t bytes) {
  // The first bytes are read to tell the codec: the line waits until it can name it.
  if (!on || !inputDescribed) return;
  auto now = std::chrono::steady_clock::now();
  if (!readingStarted) {
    readingStarted = true;
    readingStart = now;
  }
  if (now - last < std::chrono::milliseconds(100)) return;
  double seconds = std::chrono::duration<double>(now - readingStart).count();
  std::string text = "reading";
  std::string of = inputCodec.empty() ? "" : " " + inputCodec;
  if (inputSize) {
    text += " " + percent(bytes, *inputSize) + " of " + bytesText(double(*inputSize)) + of;
  } else {
    text += ", " + bytesText(double(bytes)) + of + " so far";
  }
  if (seconds > 0.05 && bytes > 0) {
    double rate = double(bytes) / seconds;
    text += ", " + bytesText(rate) + "/s";
    if (inputSize && *inputSize > bytes) text += ", " + durationText(double(*inputSize - bytes) / rate) + " left";
  }
  draw(text);
}

void TerminalProgress::step(const std::string& what) { draw(what, true); }

void TerminalProgress::share(const char* what, std::uint64_t done, std::uint64_t total, const char* things) {
  if (!on) return;
  draw(std::string(what) + (total == 0 ? ": " + std::to_string(done) + " " + things
                                       : " " + percent(done, total) + " of " + std::to_string(total) + " " + things));
}

void TerminalProgress::silence() {
  clear();
  on = false;
}

void TerminalProgress::draw(const std::string& text, bool force) {
  if (!on) return;
  auto now = std::chrono::steady_clock::now();
  // A step that begins is shown at once, so that each step is seen however fast the
  // one before went (a handful of draws a run); within a step, ten redraws a second at
  // most.
  if (!force && now - last < std::chrono::milliseconds(100)) return;
  last = now;
  std::string line = "dyadform: " + text;
  // A line longer than the terminal would wrap, and the next redraw would start on the
  // second row, leaving the first behind: it is cut one column short of the width (the
  // last column would wrap on some terminals). Asked at each draw, as the window may be
  // resized during the run.
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && line.size() >= size.ws_col)
    line.resize(std::size_t(size.ws_col) - 1);
  std::cerr << "\r" << line << "\033[K" << std::flush;
  shown = true;
}

void TerminalProgress::clear() {
  if (shown) std::cerr << "\r\033[K" << std::flush;
  shown = false;
}

long CountingSource::read(char* buffer, std::size_t size, int& error) {
  long n = inner->read(buffer, size, error);
  if (n > 0) {
    total += std::uint64_t(n);
    line.reading(total);
  }
  return n;
}

void RunWatch::start(const mvl::Graph* graph, std::uint64_t rows) {
  stop();
  if (!line.enabled()) return;
  watched = graph;
  before = mvl::elementsMadeSoFar(graph);
  sources = rows;
  stopping = false;
  watcher = startQuietThread([this] { watch(); });
}

void RunWatch::stop() {
  if (!watcher.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  watcher.join();
}

void RunWatch::watch() {
  std::unique_lock<std::mutex> lock(mutex);
  while (!wake.wait_for(lock, WATCH_EVERY, [this] { return stopping; })) {
    const mvl::ElementCounts now = mvl::elementsMadeSoFar(watched);
    // The value-nodes are all made before the first edge.
    if (now.edges > before.edges)
      line.share("running Dyadform:", now.edges - before.edges, sources, "rows made into edges");
    else
      line.share("running Dyadform, first pass over the rows", now.nodes - before.nodes, 0, "distinct texts so far");
  }
}

}  // namespace dyadform
