/*
 * Runs one whole command: it turns arguments into options, loads the plugins, reads a delimited
 * table, builds a graph from it, runs the Dyadform plugin and writes the two-part graph that
 * results. Steps hand their results on through local variables, and a step that fails fills one
 * shared message, which is printed before its exit status is returned. Cheap checks come first, so
 * bad options, a missing plugin or an output that cannot be opened stop the run before the table
 * is read. Output files are written first and committed at the end. The closing summary counts the
 * unmerged result, even when a merged graph was written.
 */
#include "Command.h"

#include "CsvTable.h"
#include "Host.h"
#include "Options.h"
#include "OutputFile.h"
#include "Reshape.h"
#include "Writers.h"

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
// Must be a string literal when the build defines it, since the version text is made by joining
// adjacent literals.
#define DYADFORM_VERSION "unknown"
#endif

namespace dyadform {

namespace {

// Hands the status back so that a caller can report and leave in one return statement.
int fail(int status, const std::string& message) {
  std::cerr << "dyadform: " << message << std::endl;
  return status;
}

// Progress on standard error, only when it is a terminal, only once a run has lasted
// a second, and at most five times a second.
class Progress {
 public:
  // When this is false nothing is ever shown, so clear() prints nothing either and redirected
  // error output holds no control codes.
  explicit Progress(bool wanted) : enabled(wanted && ::isatty(STDERR_FILENO) == 1) {}
  ~Progress() { clear(); }
  void show(const std::string& what) {
    if (!enabled) return;
    auto now = std::chrono::steady_clock::now();
    if (now - start < std::chrono::seconds(1) || now - last < std::chrono::milliseconds(200)) return;
    last = now;
    // The carriage return goes back to the start of the line and the escape code erases what is
    // left of it, so a short message leaves no tail of a longer one. No newline follows, so the
    // line must be cleared before other text goes to the terminal.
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
  // Starts at the clock's epoch, so the 200 ms rule does not hold back the first message after the
  // first second.
  std::chrono::steady_clock::time_point last;
};

bool endsWith(const std::string& text, const std::string& suffix) {
  // The length test comes first because the unsigned subtraction would wrap for a text shorter
  // than the suffix.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "1 edge", "2 edges".
std::string counted(std::uint64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Sends the graph through a buffer to the file's descriptor and checks for errors once, at the
// flush. It does not commit the file; runCommand does that when everything has been written.
bool writeOutput(Format format, const TwoPartGraph& graph, OutputFile& file, std::string& message) {
  OutBuffer out(file.fd());
  writeGraph(format, graph, out);
  if (!out.flush()) {
    message = (file.isStandardOutput() ? std::string("standard output") : file.path()) +
              ": cannot write: " + std::strerror(out.error());
    return false;
  }
  return true;
}

}  // namespace

// Counts the distinct pairs that occur at least twice, each once however often it occurs. Both
// vectors must have the same length and hold numbers below nodeCount. With sources 0,0,0,1 and
// targets 2,2,2,2 the result is 1: the pair 0,2 is counted at its second edge and not at its
// third, and 1,2 occurs once.
std::size_t repeatedPairs(std::size_t nodeCount, const std::vector<std::uint32_t>& sources,
                          const std::vector<std::uint32_t>& targets) {
  // The targets grouped by source (a counting sort), then, source by source, a mark per
  // target node tells a pair met before. Linear, and far smaller than a hash set of pairs.
  std::vector<std::uint32_t> start(nodeCount + 1, 0);
  // Counting one place to the right makes the running sum below leave the start of source s in
  // start[s] and its end in start[s + 1]. For sources 0,0,0,1 and three nodes, start becomes
  // 0,3,4,4.
  for (std::uint32_t s : sources) ++start[s + 1];
  for (std::size_t i = 0; i < nodeCount; ++i) start[i + 1] += start[i];
  std::vector<std::uint32_t> grouped(sources.size());
  {
    // A copy serves as the write positions, because start is needed unchanged as the group bounds
    // in the loop below. The block frees the copy before the mark vectors are allocated.
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t e = 0; e < sources.size(); ++e) grouped[next[sources[e]]++] = targets[e];
  }
  constexpr std::uint32_t NONE = ~std::uint32_t(0);
  // The marks hold the source that last set them instead of a flag, so nothing has to be reset
  // between sources: a mark left by source 0 differs from source 1. NONE stands for a target not
  // yet marked.
  std::vector<std::uint32_t> seen(nodeCount, NONE), counted(nodeCount, NONE);
  std::size_t repeated = 0;
  for (std::uint32_t s = 0; s < nodeCount; ++s) {
    for (std::uint32_t k = start[s]; k < start[s + 1]; ++k) {
      std::uint32_t t = grouped[k];
      if (seen[t] != s) {
        seen[t] = s;
      } else if (counted[t] != s) {
        counted[t] = s;
        ++repeated;
      }
    }
  }
  return repeated;
}

// Returns the exit status. EXIT_USAGE is for arguments that are wrong in themselves,
// EXIT_BAD_INPUT for a plugin, table, column or output that fails later.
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
  // Only directories named with --plugins are checked, so a mistyped one is reported as such and
  // not as a missing plugin later on.
  for (const std::string& directory : options.pluginDirectories) {
    struct stat status;
    if (::stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
      return fail(EXIT_USAGE, "--plugins " + directory + ": no such directory");
  }

  std::vector<std::string> directories = pluginDirectories(options.pluginDirectories);
  std::string loadErrors;
  loadPlugins(directories, loadErrors);
  // Libraries that did not load are a notice here and the status stays EXIT_OK. In other runs they
  // are mentioned only if the Dyadform plugin itself is missing.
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
  OutputFile output;
  if (!options.estimate && !output.open(options.output.value_or("-"), message)) return fail(EXIT_BAD_INPUT, message);
  OutputFile nodesOutput;
  if (!options.estimate && options.nodesFile && !nodesOutput.open(*options.nodesFile, message))
    return fail(EXIT_BAD_INPUT, message);

  Progress progress(!options.quiet);
  CsvOptions csvOptions;
  const std::string& input = *options.input;
  // An explicit delimiter wins, then the file name decides. The comparison is case-sensitive:
  // "a.tsv" is read with tabs, "a.TSV" with commas.
  csvOptions.delimiter = options.delimiter ? *options.delimiter : endsWith(input, ".tsv") ? '\t' : ',';
  csvOptions.progress = [&progress](std::uint64_t bytes) {
    // The shift divides by 1048576 and rounds down, so 5000000 bytes are shown as 4 MiB.
    progress.show("reading, " + std::to_string(bytes >> 20) + " MiB so far");
  };
  CsvTable table;
  if (!readCsvFile(input, csvOptions, table, message)) return fail(EXIT_BAD_INPUT, message);
  // Taken before the splits are applied, so that the summary can give the rows of the file beside
  // the records made from them.
  std::size_t rows = table.rowCount;
  if (!applySplits(options, table, message)) return fail(EXIT_BAD_INPUT, message);

  const std::string headerPlace = table.source + ":1: ";
  // Looks a column up by its header name. On failure index is negative and message names the
  // option and lists the columns there are, so callers only have to return.
  auto findColumn = [&](const std::string& name, const char* option, int& index) {
    index = table.findColumn(name);
    if (index >= 0) return true;
    message =
        headerPlace + "no column is named \"" + name + "\" (" + option + "); the columns are " + table.columnList();
    return false;
  };
  // Without options the first three columns are used, in this order.
  int part1 = 0, part2 = 1, edge = 2;
  if (options.part1 && !findColumn(*options.part1, "--part1", part1)) return fail(EXIT_BAD_INPUT, message);
  if (options.part2 && !findColumn(*options.part2, "--part2", part2)) return fail(EXIT_BAD_INPUT, message);
  if (options.edge && !findColumn(*options.edge, "--edge", edge)) return fail(EXIT_BAD_INPUT, message);
  // Without --part2 the default index 1 would lie outside a one-column table.
  if (!options.part2 && table.columns.size() < 2) {
    return fail(EXIT_BAD_INPUT, headerPlace + "the table has one column (" + table.columnList() +
                                    "); give it a second, or name the same column with --part1 and --part2");
  }
  // From here on -1 means that there is no edge column, so the graph's viewMetric supplies the
  // edge values and their type is double. Each later use of edge as an index tests for this first.
  if (!options.edge && table.columns.size() < 3) edge = -1;
  // One entry per table column; an empty entry leaves that column's type to buildTableGraph. If a
  // column is named twice, the later type replaces the earlier.
  std::vector<std::optional<ColumnType>> forced(table.columns.size());
  for (const auto& [name, type] : options.types) {
    int index;
    if (!findColumn(name, "--type", index)) return fail(EXIT_BAD_INPUT, message);
    forced[std::size_t(index)] = type;
  }
  std::vector<int> attributeColumns(options.nodeAttributes.size());
  for (std::size_t k = 0; k < options.nodeAttributes.size(); ++k)
    if (!findColumn(options.nodeAttributes[k].column, "--node-attr", attributeColumns[k]))
      return fail(EXIT_BAD_INPUT, message);
  NodeAttributeSources attributeSources;
  // The sources are set aside while the table is at hand and turned into node attributes after the
  // plugin has run, when the result's nodes exist.
  keepNodeAttributeSources(options, table, attributeColumns, attributeSources);

  progress.show("building the graph of " + std::to_string(table.rowCount) + " rows");
  std::size_t records = table.rowCount;
  TableGraph graph;
  if (!buildTableGraph(table, forced, graph, message)) return fail(EXIT_BAD_INPUT, message);
  Aggregate aggregate = options.aggregate.value_or(Aggregate::SUM);
  // The default aggregate depends on the edge column's type, so it is chosen only now. Checking it
  // before the plugin runs makes an unsuitable one, such as a sum of texts, fail early.
  if (options.edges == EdgePolicy::MERGE) {
    ColumnType edgeType = edge < 0 ? ColumnType::DOUBLE : graph.types[std::size_t(edge)];
    if (!options.aggregate) aggregate = defaultAggregate(edgeType);
    if (!checkAggregate(aggregate, edgeType, edge < 0 ? "viewMetric" : graph.names[std::size_t(edge)], message))
      return fail(EXIT_BAD_INPUT, message);
  }

  progress.show("running Dyadform on " + std::to_string(rows) + " rows");
  FrameworkTwoPartGraph result;
  mvl::PropertyInterface* edgeProperty = edge < 0 ? viewMetric(graph) : graph.properties[std::size_t(edge)];
  if (!runDyadform(graph, graph.properties[std::size_t(part1)], graph.properties[std::size_t(part2)], edgeProperty,
                   result, message))
    return fail(EXIT_BAD_INPUT, message);
  addNodeAttributes(attributeSources, graph.types, result);
  // Leaves before any writing; neither output was opened for an estimate.
  if (options.estimate) {
    std::cout << projectionEstimate(options, result) << std::flush;
    return EXIT_OK;
  }
  // Points at the result or at the merged graph, which the unique_ptr keeps alive until the
  // function ends. Neither may be released while written is in use.
  const TwoPartGraph* written = &result;
  std::unique_ptr<MergedTwoPartGraph> merged;
  if (options.edges == EdgePolicy::MERGE) {
    merged = std::make_unique<MergedTwoPartGraph>(result, aggregate);
    written = merged.get();
  }

  const Format format = outputFormat(options);
  // The limit is inclusive, and the test comes before the first byte of output.
  if (format == Format::SVG && result.nodeCount() > SVG_NODE_LIMIT) {
    return fail(EXIT_BAD_INPUT, "the graph has " + std::to_string(result.nodeCount()) +
                                    " nodes; an SVG drawing is made for at most " + std::to_string(SVG_NODE_LIMIT) +
                                    " to stay readable, so nothing was written; choose another format (graphml, "
                                    "gexf, json, dot, csv)");
  }

  progress.show("writing " + std::to_string(result.edgeCount()) + " edges");
  ProjectionSummary projected;
  // A projection is made from the unmerged result and receives the nodes file too, so the node
  // table below is skipped for it and only the commit is shared.
  if (options.projectPart) {
    if (!writeProjection(options, result, output, options.nodesFile ? &nodesOutput : nullptr, projected, message))
      return fail(EXIT_BAD_INPUT, message);
  } else if (!writeOutput(format, *written, output, message)) {
    return fail(EXIT_BAD_INPUT, message);
  }
  if (options.nodesFile) {
    if (!options.projectPart) {
      OutBuffer out(nodesOutput.fd());
      writeCsvNodes(*written, out);
      if (!out.flush())
        return fail(EXIT_BAD_INPUT, nodesOutput.path() + ": cannot write: " + std::strerror(out.error()));
    }
    // The nodes file is committed first. If that fails, the function returns with the main output
    // uncommitted.
    if (!nodesOutput.commit(message)) return fail(EXIT_BAD_INPUT, message);
  }
  if (!output.commit(message)) return fail(EXIT_BAD_INPUT, message);
  progress.clear();

  if (!options.quiet) {
    std::size_t counts[2] = {0, 0};
    // Every part number must be 0 or 1, as it indexes an array of two.
    for (unsigned char part : result.nodeParts) ++counts[part];
    std::cerr << "dyadform: " << rows << (rows == 1 ? " row" : " rows") << " read";
    if (!options.splits.empty()) std::cerr << " as " << records << (records == 1 ? " record" : " records");
    std::cerr << "; " << counts[0] << " + " << counts[1] << " nodes (" << result.partNames[0] << ", "
              << result.partNames[1] << "), " << counted(result.edgeCount(), "edge") << ", "
              << counted(repeatedPairs(result.nodeCount(), result.sources, result.targets), "pair")
              << " met more than once";
    if (merged) std::cerr << ", merged into " << counted(merged->edgeCount(), "edge");
    if (options.projectPart) {
      std::cerr << "; projected on " << result.partNames[*options.projectPart] << ": "
                << counted(projected.nodes, "node") << ", " << counted(projected.edges, "edge");
    }
    std::cerr << "; written to " << (output.isStandardOutput() ? std::string("standard output") : output.path()) << " ("
              << formatName(format) << ")" << std::endl;
  }
#if !defined(__SANITIZE_ADDRESS__)
  // The process ends here: handing a hierarchy of millions of elements back to the
  // allocator one by one costs a tenth of a run, and the system reclaims it at once.
  // Sanitizer builds free it, so leak checking stays meaningful.
  static_cast<void>(graph.root.release());
#endif
  return EXIT_OK;
}

}  // namespace dyadform
