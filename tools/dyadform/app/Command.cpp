#include "app/Command.h"

#include "app/Options.h"
#include "app/Pipeline.h"
#include "app/Plan.h"
#include "app/Progress.h"
#include "host/Plugins.h"
#include "input/ByteSource.h"
#include "input/Decompress.h"
#include "model/MessageText.h"
#include "output/Destination.h"
#include "output/OutputFile.h"

#include <marvola/Diagnostics.h>
#include <marvola/PluginLister.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>

#ifndef DYADFORM_VERSION
#define DYADFORM_VERSION "unknown"
#endif

namespace dyadform {

namespace {

// Every message passes here or through warn(): whatever of the user's bytes it quotes
// reaches the terminal in a visible form, a line break too, so that a file name, a
// folder or a value holding one cannot print a line that seems the command's own.
int fail(int status, const std::string& message) {
  std::cerr << "dyadform: " << visible(message) << std::endl;
  return status;
}

void warn(bool quiet, const std::string& message) {
  if (!quiet) std::cerr << "dyadform: warning: " << visible(message) << std::endl;
}

// A message of several lines, each of whose parts was made visible where it was quoted
// (the failures loadPlugins lists): its own line breaks are kept.
int failLines(int status, const std::string& message) {
  std::cerr << "dyadform: " << visibleLines(message) << std::endl;
  return status;
}

void warnLines(bool quiet, const std::string& message) {
  if (!quiet) std::cerr << "dyadform: warning: " << visibleLines(message) << std::endl;
}

// Writes `text` whole to standard output and answers the exit status: a help, a listing
// or an estimate that could not be written (a full disk, a closed output, past ulimit -f)
// fails as a graph would, never reported as done.
int printed(const std::string& text) {
  DescriptorSink out(STDOUT_FILENO, "standard output");
  int error = 0;
  if (out.write(text.data(), text.size(), error)) return EXIT_OK;
  if (error == EBADF) return fail(EXIT_BAD_INPUT, "cannot write to standard output: it is closed");
  return fail(EXIT_BAD_INPUT, std::string("cannot write to standard output: ") + std::strerror(error));
}

// What a regular input file was when the run began, to tell whether it changed during
// the run (a table still being written, appended to or replaced).
struct InputState {
  bool regular = false;
  struct stat status {};
};

InputState inputState(const std::string& path) {
  InputState state;
  state.regular = path != "-" && ::stat(path.c_str(), &state.status) == 0 && S_ISREG(state.status.st_mode);
  return state;
}

bool sameInput(const InputState& before, const InputState& after) {
  const struct stat& a = before.status;
  const struct stat& b = after.status;
  return after.regular && a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// "t.csv: the file changed while it was read (it shrank from 5,000,000 to 1,000 bytes)...".
std::string changedWhileRead(const std::string& path, const InputState& before, const InputState& after) {
  std::string how;
  if (!after.regular) {
    how = " (it is gone, or no longer a regular file)";
  } else if (after.status.st_dev != before.status.st_dev || after.status.st_ino != before.status.st_ino) {
    how = " (it was replaced by another file)";
  } else if (after.status.st_size != before.status.st_size) {
    how = std::string(" (it ") + (after.status.st_size < before.status.st_size ? "shrank" : "grew") + " from " +
          groupedCount(std::size_t(before.status.st_size)) + " to " + groupedCount(std::size_t(after.status.st_size)) +
          " bytes)";
  }
  return path + ": the file changed while it was read" + how +
         "; nothing was written. Run again once whatever writes it has finished";
}

// The most memory the run held at once, or 0 when the system does not tell.
std::uint64_t peakMemory() {
  struct rusage usage {};
  if (::getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss <= 0) return 0;
  return std::uint64_t(usage.ru_maxrss) << 10;
}

std::string mebibytes(std::uint64_t bytes) { return groupedCount(std::size_t((bytes + (1 << 19)) >> 20)) + " MiB"; }

// "300 KiB" below a mebibyte, where mebibytes() would say 0.
std::string sizeText(std::uint64_t bytes) {
  if (bytes >= (std::uint64_t(1) << 20)) return mebibytes(bytes);
  return groupedCount(std::size_t((bytes + 1023) >> 10)) + " KiB";
}

// "1 edge", "2 edges".
std::string counted(std::uint64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string summaryLine(const Summary& summary, const std::string& destination, Format format,
                        Compression compression) {
  std::string line = std::to_string(summary.rows) + (summary.rows == 1 ? " row" : " rows") + " read";
  if (summary.records)
    line += " as " + std::to_string(*summary.records) + (*summary.records == 1 ? " record" : " records");
  line += "; " + std::to_string(summary.partNodes[0]) + " + " + std::to_string(summary.partNodes[1]) + " nodes (" +
          summary.partNames[0] + ", " + summary.partNames[1] + "), " + counted(summary.edges, "edge") + ", " +
          counted(summary.repeatedPairs, "pair") + " met more than once";
  if (summary.mergedEdges) line += ", merged into " + counted(*summary.mergedEdges, "edge");
  if (summary.projected) {
    line += "; projected on " + summary.projected->partName + ": " + counted(summary.projected->nodes, "node") + ", " +
            counted(summary.projected->edges, "edge");
  }
  line += "; written to " + destination + " (" + formatName(format) +
          (compression == Compression::NONE ? "" : std::string(", ") + compressionName(compression)) + ")";
  return line;
}

// What the run was doing last, for the message when memory runs out.
struct RunState {
  std::string stage = "starting";
  // The input's size on disk, when it is a file, and its codec.
  std::optional<std::uint64_t> inputBytes;
  Compression compression = Compression::NONE;
  // The bytes of text read so far (once decompressed).
  std::uint64_t textBytes = 0;
  bool projecting = false;
};

// Counts the bytes of text the reader is handed, for the message when memory runs out.
class TextCount : public ByteSource {
 public:
  TextCount(std::unique_ptr<ByteSource> source, std::uint64_t& count)
      : ByteSource(source->name()), inner(std::move(source)), total(count) {}
  long read(char* buffer, std::size_t size, int& error) override {
    long n = inner->read(buffer, size, error);
    if (n > 0) total += std::uint64_t(n);
    return n;
  }
  std::string readFailure(int error) const override { return inner->readFailure(error); }
  std::optional<std::uint64_t> wholeSize() const override { return inner->wholeSize(); }

 private:
  std::unique_ptr<ByteSource> inner;
  std::uint64_t& total;
};

int runGuarded(const std::vector<std::string>& arguments, RunState& state);
bool loadThePlugins(const Options& options, int& status);
int runOnFiles(const Plan& plan, bool quiet, RunState& state);

}  // namespace

int runCommand(const std::vector<std::string>& arguments) {
  RunState state;
  try {
    return runGuarded(arguments, state);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Every output's temporary was removed as the run unwound; the old files are untouched.
  std::uint64_t used = peakMemory();
  std::string message = "out of memory while " + state.stage;
  // What the table is, as far as it is known: a compressed table's size on disk says
  // little of its text.
  std::string table;
  if (state.inputBytes) {
    table = sizeText(*state.inputBytes) + " on disk";
    if (state.compression != Compression::NONE) table += std::string(", ") + compressionName(state.compression);
  }
  if (state.compression != Compression::NONE || !state.inputBytes) {
    table += (table.empty() ? "" : ", with ") + sizeText(state.textBytes) + " of text read";
  }
  message += " (the table is " + table + ")";
  if (used > 0) message += "; the run had grown to " + mebibytes(used) + " when more was refused";
  message +=
      "; nothing was written. Try a smaller table (split it into parts), or a machine or limit (ulimit -v) "
      "that allows more memory";
  if (state.projecting) message += "; --estimate tells what a projection needs before it is made";
  return fail(EXIT_BAD_INPUT, message);
}

namespace {

int runGuarded(const std::vector<std::string>& arguments, RunState& state) {
  Options options;
  options.standardInputIsTerminal = ::isatty(STDIN_FILENO) == 1;
  std::string message;
  if (!parseOptions(arguments, options, message)) return fail(EXIT_USAGE, message);
  if (options.help) return printed(helpText());
  if (options.version) return printed("dyadform " DYADFORM_VERSION "\n");
  // --list alone needs no plan.
  Plan plan;
  if (options.input && !planFromOptions(options, plan, message)) return fail(EXIT_USAGE, message);
  int status = EXIT_OK;
  if (!loadThePlugins(options, status)) return status;
  return runOnFiles(plan, options.quiet, state);
}

// Loads the plugins the options point at. For --list, prints them and answers false
// with status 0; without the Dyadform plugin, answers false with status 1.
bool loadThePlugins(const Options& options, int& status) {
  for (const std::string& directory : options.pluginDirectories) {
    struct stat info;
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      status = fail(EXIT_USAGE, "--plugins " + directory + ": no such directory");
      return false;
    }
  }

  std::vector<std::string> directories = pluginDirectories(options.pluginDirectories);
  std::string loadErrors;
  {
    // The framework's warnings while loading (a plugin name met twice) are the
    // command's to show, under -q's rule.
    std::ostringstream warnings;
    mvl::setWarningStream(&warnings);
    loadPlugins(directories, loadErrors);
    mvl::setWarningStream(nullptr);
    std::istringstream lines(warnings.str());
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) warn(options.quiet, line);
  }
  if (options.list) {
    status = printed(describePlugins());
    if (!loadErrors.empty()) std::cerr << "dyadform: some plugin libraries did not load:\n" << visibleLines(loadErrors);
    return false;
  }
  if (!mvl::PluginLister::pluginExists("Dyadform")) {
    std::string looked;
    for (const std::string& directory : directories) looked += (looked.empty() ? "" : ", ") + visible(directory);
    status = failLines(EXIT_BAD_INPUT, "the Dyadform plugin is not loaded (looked in: " +
                                           (looked.empty() ? std::string("no existing directory") : looked) +
                                           "); put libdyadform-4.8.0.so in one of them, set MARVOLA_PLUGIN_PATH or use "
                                           "--plugins DIR" +
                                           (loadErrors.empty() ? std::string() : "\n" + loadErrors));
    return false;
  }
  if (!loadErrors.empty()) {
    if (loadErrors.back() == '\n') loadErrors.pop_back();
    warnLines(options.quiet, "some plugin libraries did not load:\n" + loadErrors);
  }
  return true;
}

// Opens the input and the outputs, runs the plan, and makes the outputs appear and
// reports only once the whole run succeeded.
int runOnFiles(const Plan& plan, bool quiet, RunState& state) {
  std::string message;

  // The outputs are made first, so a run that cannot write fails before the work.
  // An estimate writes nothing.
  Destination output;
  if (!plan.estimate && !output.open(plan.output, plan.outputCompression, message))
    return fail(EXIT_BAD_INPUT, message);
  Destination nodesOutput;
  if (!plan.estimate && plan.nodes && !nodesOutput.open(*plan.nodes, plan.nodesCompression, message))
    return fail(EXIT_BAD_INPUT, message);
  if (!plan.estimate)
    for (const std::string& warning : compressionWarnings(plan)) warn(quiet, warning);
  const InputState input = inputState(plan.input);
  // Before the input is opened: looking at its first bytes may already wait on a pipe.
  TerminalProgress progress(!quiet);
  // A message starts on a line of its own, never after the progress.
  auto failClear = [&progress](int status, const std::string& text) {
    progress.clear();
    return fail(status, text);
  };
  std::unique_ptr<ByteSource> file = openFileSource(plan.input, message);
  if (!file) return failClear(EXIT_BAD_INPUT, message);
  std::optional<std::uint64_t> size;
  if (input.regular) size = std::uint64_t(input.status.st_size);
  if (progress.enabled()) {
    // Standard input redirected from a file has a size too.
    struct stat status;
    if (plan.input == "-" && ::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode))
      size = std::uint64_t(status.st_size);
    file = std::make_unique<CountingSource>(std::move(file), progress);
  }
  Compression compression = Compression::NONE;
  std::unique_ptr<ByteSource> source = decompressing(std::move(file), message, &compression);
  if (!source) {
    // A zstd window limit the environment sets wrong is the caller's to mend, as a wrong
    // option is.
    int windowLog = 0;
    std::string wrong;
    const bool usage = compression == Compression::ZSTD && !zstdWindowLog(windowLog, wrong);
    return failClear(usage ? EXIT_USAGE : EXIT_BAD_INPUT, message);
  }
  progress.input(size, compression == Compression::NONE ? "" : compressionName(compression));
  if (input.regular) state.inputBytes = std::uint64_t(input.status.st_size);
  state.compression = compression;
  source = std::make_unique<TextCount>(std::move(source), state.textBytes);
  state.projecting = plan.project.has_value();

  PipelineHooks hooks;
  hooks.progress = [&progress, &state](const std::string& what) {
    state.stage = what;
    // Reading is shown by the bytes the source counts.
    if (what != "reading") progress.step(what);
  };
  RunWatch watch(progress);
  hooks.runStarts = [&watch](const mvl::Graph* graph, std::uint64_t rows) { watch.start(graph, rows); };
  hooks.runEnds = [&watch]() { watch.stop(); };
  // Output on the terminal itself would be torn by the line: it is left alone then.
  const bool outputOnTerminal = plan.output == "-" && ::isatty(STDOUT_FILENO) == 1;
  std::uint64_t toWrite = 0;
  hooks.writingStarts = [&](std::uint64_t total) {
    toWrite = total;
    if (outputOnTerminal) progress.silence();
  };
  hooks.written = [&](std::uint64_t count) { progress.share("writing", count, toWrite, "nodes and edges"); };
  PipelineOutputs writeTo;
  if (!plan.estimate) {
    writeTo.graph = &output.sink();
    if (plan.nodes) writeTo.nodes = &nodesOutput.sink();
  }
  PipelineResult run = runPipeline(plan, *source, writeTo, hooks);
  // A table that grew, shrank or was replaced while it was read may have been read cut
  // or mixed: what was made of it is not written, and a row cut by a truncation is the
  // file's change, not a fault of the row.
  if (input.regular && !sameInput(input, inputState(plan.input)))
    return failClear(EXIT_BAD_INPUT, changedWhileRead(plan.input, input, inputState(plan.input)));
  if (!run.ok) {
    // Damage in a compressed stream often shows first as a malformed row, its check
    // failing only at the member's end: the rest is decoded, and a failure there is
    // the one to report.
    if (compression != Compression::NONE) {
      constexpr std::size_t BLOCK = std::size_t(1) << 16;
      std::unique_ptr<char[]> scratch(new char[BLOCK]);
      int error = 0;
      long n;
      while ((n = source->read(scratch.get(), BLOCK, error)) > 0) {
      }
      if (n < 0) return failClear(EXIT_BAD_INPUT, source->name() + ": " + source->readFailure(error));
    }
    return failClear(EXIT_BAD_INPUT, run.message);
  }
  int status = EXIT_OK;
  if (plan.estimate) {
    progress.clear();
    // The text quotes a column name: made visible as a whole, as the summary is, so that
    // a name holding a line break cannot print a line of its own. The windows' lines
    // come first, one each.
    std::string estimate = run.summary.estimate;
    if (!estimate.empty() && estimate.back() == '\n') estimate.pop_back();
    std::string lines;
    for (const std::string& line : run.summary.windowEstimates) lines += visible(line) + "\n";
    status = printed(lines + visible(estimate) + "\n");
  } else {
    std::vector<OutputFile*> outputs{&output.file};
    if (plan.nodes) outputs.push_back(&nodesOutput.file);
    if (!output.finish(message) || (plan.nodes && !nodesOutput.finish(message)))
      return failClear(EXIT_BAD_INPUT, message);
    if (!commitOutputs(outputs, message)) return failClear(EXIT_BAD_INPUT, message);
    progress.clear();
    for (const std::string& warning : run.summary.warnings) warn(quiet, warning);
    if (!quiet) {
      // The line quotes column names and the output's name: made visible as a whole.
      std::cerr << "dyadform: "
                << visible(
                       summaryLine(run.summary,
                                   output.file.isStandardOutput() ? std::string("standard output") : output.file.path(),
                                   plan.format, plan.outputCompression))
                << std::endl;
    }
  }
#if DYADFORM_LEAK_AT_EXIT
  // The process ends here: handing a hierarchy of millions of elements back to the
  // allocator one by one costs a tenth of a run, and the system reclaims it at once.
  // Builds that check leaks free it (MVL_FREE_AT_EXIT), so leak checking stays meaningful.
  static_cast<void>(run.tableGraph.release());
#endif
  return status;
}

}  // namespace

}  // namespace dyadform
