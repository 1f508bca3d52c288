#include "app/Plan.h"

#include "app/Options.h"
#include "model/Compression.h"
#include "model/MessageText.h"
#include "output/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace dyadform {

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The regular file the table is read from: the one named, or what standard input was
// opened on for "-". False for a pipe, a terminal or a device, which no output replaces.
bool inputFile(const std::string& input, struct stat& status) {
  const int found = input == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(input.c_str(), &status);
  return found == 0 && S_ISREG(status.st_mode);
}

// Whether writing `output` would write over the table the run reads.
bool isTheInput(const std::string& output, const struct stat& input) {
  OutputIdentity identity;
  return identifyOutput(output, identity) && identity.isRegularFile && identity.device == input.st_dev &&
         identity.inode == input.st_ino;
}

// Refuses, before the table is opened, an output that would replace it: the run would
// destroy the table it is made from.
bool outputsSpareTheInput(const Options& options, std::string& message) {
  struct stat input;
  if (!options.input || !inputFile(*options.input, input)) return true;
  const std::string table = *options.input == "-" ? std::string("standard input") : visible(*options.input);
  const std::string output = options.output.value_or("-");
  std::string named;
  if (isTheInput(output, input))
    named = output == "-" ? std::string("standard output") : "--output " + visible(output);
  else if (options.nodesFile && isTheInput(*options.nodesFile, input))
    named = "--nodes " + visible(*options.nodesFile);
  if (named.empty()) return true;
  message = named + " is the input table (" + table +
            ", the same file); writing it would destroy the table: name another file for the output";
  return false;
}

std::string columnList(const std::vector<std::string>& names) {
  return nameList(std::vector<std::string_view>(names.begin(), names.end()));
}

}  // namespace

bool planFromOptions(const Options& options, Plan& plan, std::string& message) {
  if (!outputsSpareTheInput(options, message)) return false;
  const std::string output = options.output.value_or("-");
  if (options.nodesFile && output != "-" && sameOutputFile(*options.nodesFile, output)) {
    message = "--nodes " + visible(*options.nodesFile) + " and --output " + visible(output) +
              " name the same file; give the node list a file of its own";
    return false;
  }
  plan = Plan();
  // "t.tsv.gz" is a compressed t.tsv.
  const std::string input(withoutCompressionExtension(options.input.value_or("")));
  plan.delimiter = options.delimiter ? *options.delimiter : endsWith(input, ".tsv") ? '\t' : ',';
  plan.splits = options.splits;
  plan.trim = options.trim;
  plan.part1 = options.part1;
  plan.part2 = options.part2;
  plan.edge = options.edge;
  plan.types = options.types;
  plan.nodeAttributes = options.nodeAttributes;
  plan.edges = options.edges.value_or(EdgePolicy::KEEP);
  plan.aggregate = options.aggregate;
  if (options.projectPart) {
    ProjectionRequest request;
    request.part = *options.projectPart;
    request.weight = options.weight.value_or(ProjectionWeight::COUNT);
    request.minWeight = options.minWeight;
    plan.project = request;
  }
  plan.estimate = options.estimate;
  plan.format = outputFormat(options);
  plan.compression = outputCompression(options);
  return true;
}

bool planColumns(const Plan& plan, const std::string& source, const std::vector<std::string>& names,
                 ColumnPlan& columns, std::string& message) {
  const std::string headerPlace = visible(source) + ":1: ";
  auto find = [&](const std::string& name, const char* option, int& index) {
    for (std::size_t c = 0; c < names.size(); ++c) {
      if (names[c] == name) {
        index = int(c);
        return true;
      }
    }
    message = headerPlace + "no column is named \"" + visible(name) + "\" (" + option + "); the columns are " +
              columnList(names);
    return false;
  };
  columns = ColumnPlan();
  if (plan.part1 && !find(*plan.part1, "--part1", columns.part1)) return false;
  if (plan.part2 && !find(*plan.part2, "--part2", columns.part2)) return false;
  if (plan.edge && !find(*plan.edge, "--edge", columns.edge)) return false;
  if (!plan.part2 && names.size() < 2) {
    message = headerPlace + "the table has one column (" + columnList(names) +
              "); give it a second, or name the same column with --part1 and --part2";
    return false;
  }
  if (!plan.edge && names.size() < 3) columns.edge = -1;
  columns.forced.assign(names.size(), std::nullopt);
  for (const auto& [name, type] : plan.types) {
    int index;
    if (!find(name, "--type", index)) return false;
    columns.forced[std::size_t(index)] = type;
  }
  columns.keep.assign(names.size(), false);
  columns.attributeColumns.resize(plan.nodeAttributes.size());
  for (std::size_t k = 0; k < plan.nodeAttributes.size(); ++k) {
    if (!find(plan.nodeAttributes[k].column, "--node-attr", columns.attributeColumns[k])) return false;
    columns.keep[std::size_t(columns.attributeColumns[k])] = true;
  }
  return true;
}

bool planAggregate(const Plan& plan, const ColumnPlan& columns, const Table& table, Aggregate& aggregate,
                   std::string& message) {
  aggregate = plan.aggregate.value_or(Aggregate::SUM);
  if (plan.edges != EdgePolicy::MERGE) return true;
  // viewMetric, the framework's own edge column, holds doubles.
  bool own = columns.edge < 0;
  ColumnType type = own ? ColumnType::DOUBLE : table.columns[std::size_t(columns.edge)].type();
  if (!plan.aggregate) aggregate = defaultAggregate(type);
  return checkAggregate(aggregate, type, own ? "viewMetric" : table.columns[std::size_t(columns.edge)].name, message);
}

}  // namespace dyadform
