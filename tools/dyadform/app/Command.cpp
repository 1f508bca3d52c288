#include "app/Command.h"

#include "app/Options.h"
#include "app/Pipeline.h"
#include "app/Plan.h"
#include "host/Plugins.h"
#include "input/ByteSource.h"
#include "output/OutputFile.h"

#include <marvola/PluginLister.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#ifndef DYADFORM_VERSION
#define DYADFORM_VERSION "unknown"
#endif

namespace dyadform {

namespace {

int fail(int status, const std::string& message) {
  std::cerr << "dyadform: " << message << std::endl;
  return status;
}

// Progress on standard error, only when it is a terminal, only once a run has lasted
// a second, and at most five times a second.
class Progress {
 public:
  explicit Progress(bool wanted) : enabled(wanted && ::isatty(STDERR_FILENO) == 1) {}
  ~Progress() { clear(); }
  void show(const std::string& what) {
    if (!enabled) return;
    auto now = std::chrono::steady_clock::now();
    if (now - start < std::chrono::seconds(1) || now - last < std::chrono::milliseconds(200)) return;
    last = now;
    std::cerr << "\rdyadform: " << what << "\033[K" << std::flush;
    shown = true;
  }
  void clear() {
    if (shown) std::cerr << "\r\033[K" << std::flush;
    shown = false;
  }

 private:
  bool enabled;
  bool shown = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last;
};

// "1 edge", "2 edges".
std::string counted(std::uint64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string summaryLine(const Summary& summary, const std::string& destination, Format format) {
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
  line += "; written to " + destination + " (" + formatName(format) + ")";
  return line;
}

}  // namespace

namespace {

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
  loadPlugins(directories, loadErrors);
  if (options.list) {
    std::cout << describePlugins();
    if (!loadErrors.empty()) std::cerr << "dyadform: some plugin libraries did not load:\n" << loadErrors;
    status = EXIT_OK;
    return false;
  }
  if (mvl::PluginLister::pluginExists("Dyadform")) return true;
  std::string looked;
  for (const std::string& directory : directories) looked += (looked.empty() ? "" : ", ") + directory;
  status = fail(EXIT_BAD_INPUT, "the Dyadform plugin is not loaded (looked in: " +
                                    (looked.empty() ? std::string("no existing directory") : looked) +
                                    "); put libdyadform-4.8.0.so in one of them, set MARVOLA_PLUGIN_PATH or use "
                                    "--plugins DIR" +
                                    (loadErrors.empty() ? std::string() : "\n" + loadErrors));
  return false;
}

// Opens the input and the outputs, runs the plan, and makes the outputs appear and
// reports only once the whole run succeeded.
int runPlan(const Options& options, const Plan& plan) {
  std::string message;
  // The outputs are made first, so a run that cannot write fails before the work.
  // An estimate writes nothing.
  OutputFile output;
  if (!options.estimate && !output.open(options.output, message)) return fail(EXIT_BAD_INPUT, message);
  OutputFile nodesOutput;
  if (!options.estimate && !options.nodesFile.empty() && !nodesOutput.open(options.nodesFile, message))
    return fail(EXIT_BAD_INPUT, message);
  std::unique_ptr<ByteSource> source = openSource(options.input, message);
  if (!source) return fail(EXIT_BAD_INPUT, message);

  Progress progress(!options.quiet);
  PipelineHooks hooks;
  hooks.progress = [&progress](const std::string& what) { progress.show(what); };
  PipelineSinks sinks;
  if (!options.estimate) {
    sinks.graph = &output.sink();
    if (!options.nodesFile.empty()) sinks.nodes = &nodesOutput.sink();
  }
  PipelineResult run = runPipeline(plan, *source, sinks, hooks);
  if (!run.ok) return fail(EXIT_BAD_INPUT, run.message);
  if (options.estimate) {
    std::cout << run.summary.estimate << std::flush;
  } else {
    if (!options.nodesFile.empty() && !nodesOutput.commit(message)) return fail(EXIT_BAD_INPUT, message);
    if (!output.commit(message)) return fail(EXIT_BAD_INPUT, message);
    progress.clear();
    if (!options.quiet) {
      std::string destination = output.isStandardOutput() ? std::string("standard output") : output.path();
      std::cerr << "dyadform: " << summaryLine(run.summary, destination, options.format) << std::endl;
    }
  }
#if DYADFORM_LEAK_AT_EXIT
  // The process ends here: handing a hierarchy of millions of elements back to the
  // allocator one by one costs a tenth of a run, and the system reclaims it at once.
  // Builds that check leaks free it (MVL_FREE_AT_EXIT), so leak checking stays meaningful.
  static_cast<void>(run.tableGraph.release());
#endif
  return EXIT_OK;
}

}  // namespace

int runCommand(const std::vector<std::string>& arguments) {
  Options options;
  std::string message;
  if (!parseOptions(arguments, options, message)) return fail(EXIT_USAGE, message);
  if (options.help) {
    std::cout << helpText();
    return EXIT_OK;
  }
  if (options.version) {
    std::cout << "dyadform " DYADFORM_VERSION "\n";
    return EXIT_OK;
  }
  Plan plan;
  if (!planFromOptions(options, plan, message)) return fail(EXIT_USAGE, message);
  int status = EXIT_OK;
  if (!loadThePlugins(options, status)) return status;
  return runPlan(options, plan);
}

}  // namespace dyadform
