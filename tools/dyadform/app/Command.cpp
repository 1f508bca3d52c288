#include "app/Command.h"

#include "app/Options.h"
#include "app/Pipeline.h"
#include "app/Progress.h"
#include "host/Host.h"
#include "input/ByteSource.h"
#include "input/Decompress.h"
#include "output/CompressingSink.h"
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

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "1 edge", "2 edges".
std::string counted(std::uint64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

Plan planOf(const Options& options) {
  Plan plan;
  plan.delimiter = options.delimiter != 0                                                      ? options.delimiter
                   : endsWith(std::string(withoutCompressionExtension(options.input)), ".tsv") ? '\t'
                                                                                               : ',';
  plan.splits = options.splits;
  plan.trim = options.trim;
  if (!options.part1.empty()) plan.part1 = options.part1;
  if (!options.part2.empty()) plan.part2 = options.part2;
  if (!options.edge.empty()) plan.edge = options.edge;
  plan.types = options.types;
  plan.nodeAttributes = options.nodeAttributes;
  plan.edges = options.edges;
  if (options.aggregateGiven) plan.aggregate = options.aggregate;
  if (options.project) {
    ProjectionRequest request;
    request.part = options.projectPart;
    request.weight = options.weight;
    if (options.minWeightGiven) request.minWeight = options.minWeight;
    plan.project = request;
  }
  plan.estimate = options.estimate;
  plan.format = options.format;
  return plan;
}

// An output file, compressed on its way when asked.
struct Destination {
  OutputFile file;
  std::unique_ptr<CompressingSink> compressor;

  bool open(const std::string& path, Compression compression, std::string& message) {
    if (!file.open(path, message)) return false;
    if (compression != Compression::NONE) compressor = std::make_unique<CompressingSink>(file.sink(), compression);
    return true;
  }
  ByteSink& sink() { return compressor ? static_cast<ByteSink&>(*compressor) : file.sink(); }
  // Ends the compressed stream, then renames the file into place.
  bool commit(std::string& message) {
    int error = 0;
    if (compressor && !compressor->finish(error)) {
      message = file.path() + ": cannot write: " + std::strerror(error);
      file.discard();
      return false;
    }
    return file.commit(message);
  }
};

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

}  // namespace

int runCommand(const std::vector<std::string>& arguments) {
  Options options;
  options.standardInputIsTerminal = ::isatty(STDIN_FILENO) == 1;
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
  for (const std::string& directory : options.pluginDirectories) {
    struct stat status;
    if (::stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
      return fail(EXIT_USAGE, "--plugins " + directory + ": no such directory");
  }

  std::vector<std::string> directories = pluginDirectories(options.pluginDirectories);
  std::string loadErrors;
  loadPlugins(directories, loadErrors);
  if (options.list) {
    std::cout << describePlugins();
    if (!loadErrors.empty()) std::cerr << "dyadform: some plugin libraries did not load:\n" << loadErrors;
    return EXIT_OK;
  }
  if (!mvl::PluginLister::pluginExists("Dyadform")) {
    std::string looked;
    for (const std::string& directory : directories) looked += (looked.empty() ? "" : ", ") + directory;
    return fail(EXIT_BAD_INPUT, "the Dyadform plugin is not loaded (looked in: " +
                                    (looked.empty() ? std::string("no existing directory") : looked) +
                                    "); put libdyadform-4.8.0.so in one of them, set MARVOLA_PLUGIN_PATH or use "
                                    "--plugins DIR" +
                                    (loadErrors.empty() ? std::string() : "\n" + loadErrors));
  }

  // The outputs are made first, so a run that cannot write fails before the work.
  // An estimate writes nothing.
  Destination output;
  if (!options.estimate && !output.open(options.output, options.outputCompression, message))
    return fail(EXIT_BAD_INPUT, message);
  Destination nodesOutput;
  if (!options.estimate && !options.nodesFile.empty() &&
      !nodesOutput.open(options.nodesFile, options.nodesCompression, message))
    return fail(EXIT_BAD_INPUT, message);
  // Before the input is opened: looking at its first bytes may already wait on a pipe.
  TerminalProgress progress(!options.quiet);
  // A message starts on a line of its own, never after the progress.
  auto failClear = [&progress](int status, const std::string& text) {
    progress.clear();
    return fail(status, text);
  };
  std::unique_ptr<ByteSource> file = openFileSource(options.input, message);
  if (!file) return failClear(EXIT_BAD_INPUT, message);
  std::optional<std::uint64_t> size;
  if (progress.enabled()) {
    struct stat status;
    int described = options.input == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(options.input.c_str(), &status);
    if (described == 0 && S_ISREG(status.st_mode)) size = std::uint64_t(status.st_size);
    file = std::make_unique<CountingSource>(std::move(file), progress);
    progress.input(size, "");
  }
  Compression compression = Compression::NONE;
  std::unique_ptr<ByteSource> source = decompressing(std::move(file), message, &compression);
  if (!source) return failClear(EXIT_BAD_INPUT, message);
  if (compression != Compression::NONE) progress.input(size, compressionName(compression));

  PipelineHooks hooks;
  hooks.progress = [&progress](const std::string& what) {
    // Reading is shown by the bytes the source counts.
    if (what != "reading") progress.step(what);
  };
  RunWatch watch(progress);
  hooks.runStarts = [&watch](mvl::PropertyInterface* part1, mvl::PropertyInterface* part2, mvl::PropertyInterface* edge,
                             std::uint64_t rows) { watch.start(part1, part2, edge, rows); };
  hooks.runEnds = [&watch]() { watch.stop(); };
  // Output on the terminal itself would be torn by the line: it is left alone then.
  bool outputOnTerminal = options.output == "-" && ::isatty(STDOUT_FILENO) == 1;
  std::uint64_t toWrite = 0;
  hooks.writingStarts = [&](std::uint64_t total) {
    toWrite = total;
    if (outputOnTerminal) progress.silence();
  };
  hooks.written = [&](std::uint64_t count) { progress.share("writing", count, toWrite, "nodes and edges"); };
  PipelineSinks sinks;
  if (!options.estimate) {
    sinks.graph = &output.sink();
    if (!options.nodesFile.empty()) sinks.nodes = &nodesOutput.sink();
  }
  PipelineResult run = runPipeline(planOf(options), *source, sinks, hooks);
  if (!run.ok) {
    // Damage in a compressed stream often shows first as a malformed row, its check
    // failing only at the member's end: the rest is decoded, and a failure there is
    // the one to report.
    if (compression != Compression::NONE) {
      std::unique_ptr<char[]> scratch(new char[std::size_t(1) << 16]);
      int error = 0;
      long n;
      while ((n = source->read(scratch.get(), std::size_t(1) << 16, error)) > 0) {
      }
      if (n < 0) return failClear(EXIT_BAD_INPUT, source->name() + ": " + source->readFailure(error));
    }
    return failClear(EXIT_BAD_INPUT, run.message);
  }
  if (options.estimate) {
    progress.clear();
    std::cout << run.summary.estimate << std::flush;
  } else {
    if (!options.nodesFile.empty() && !nodesOutput.commit(message)) return failClear(EXIT_BAD_INPUT, message);
    if (!output.commit(message)) return failClear(EXIT_BAD_INPUT, message);
    progress.clear();
    if (!options.quiet) {
      std::cerr << "dyadform: "
                << summaryLine(run.summary,
                               output.file.isStandardOutput() ? std::string("standard output") : output.file.path(),
                               options.format, options.outputCompression)
                << std::endl;
    }
  }
#if DYADFORM_LEAK_AT_EXIT
  // The process ends here: handing a hierarchy of millions of elements back to the
  // allocator one by one costs a tenth of a run, and the system reclaims it at once.
  // Sanitizer builds free it, so leak checking stays meaningful.
  static_cast<void>(run.tableGraph.release());
#endif
  return EXIT_OK;
}

}  // namespace dyadform
