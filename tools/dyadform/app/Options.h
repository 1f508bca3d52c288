// The command line of dyadform: what each option means and how it is read.
//
// Every option is declared once, in optionTable(): its names, its value, its help, its
// choices (from the closed sets' tables, model/Choices.h) and how its value is read. The
// parser, --help, the manual, the completions and the README's check all read that
// table.
//
// The syntax is getopt_long's: a value follows its option as the next argument or after
// '=' ("--part1 woman", "--part1=woman"), a short option's value may be attached ("-oFILE"),
// short options without a value may be bundled ("-qf csv"); "--" ends the options; "-"
// alone is standard input (or output, after -o). Long options are spelled out in full:
// an abbreviation is refused, so that a later option can never change what a script
// means. An empty value ("--part1=") is refused. A single-valued option given twice with
// different values ("--edge a --edge b") is refused, the same value twice is taken once,
// however spelled ("-f csv -f CSV", "-d , -d comma"); --type, --plugins, --split and
// --node-attr add up, but a column given two types or two separators is refused.
//
// Options hold what the user gave, as given: a value not given is absent, never a
// default; the plan settles the defaults (planFromOptions).
#ifndef DYADFORM_OPTIONS_H
#define DYADFORM_OPTIONS_H

#include "input/Split.h"
#include "model/Backbone.h"
#include "model/ColumnType.h"
#include "model/Duration.h"
#include "model/Compression.h"
#include "model/Format.h"
#include "model/GexfVersion.h"
#include "model/ProjectionWeight.h"
#include "model/TimeUnit.h"
#include "shape/EdgeMerge.h"
#include "shape/NodeAttributes.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dyadform {

struct Options {
  // Set by the caller before parsing, from the process's standard input: with no file
  // named, standard input is read unless it is a terminal (where the file was forgotten).
  bool standardInputIsTerminal = true;

  // The table; "-" is standard input. Absent only with --help, --version or --list.
  std::optional<std::string> input;
  // "-", or absent, is standard output.
  std::optional<std::string> output;
  std::optional<Format> format;
  std::optional<Compression> compress;
  std::optional<std::string> part1, part2, edge;
  std::optional<char> delimiter;
  std::vector<std::pair<std::string, ColumnType>> types;
  std::vector<std::string> pluginDirectories;
  std::optional<std::string> nodesFile;
  // The two-part graph's edges written directed, part 1 to part 2 (else undirected).
  bool directed = false;
  // DOT edges with their labels.
  bool dotLabels = false;
  // The seed of what is drawn at random: the HTML view's layout, fdsm's samples.
  std::optional<std::uint64_t> seed;
  std::optional<GexfVersion> gexfVersion;
  // The run's threads; absent: the cores the process may use.
  std::optional<std::uint32_t> threads;
  bool list = false;
  bool help = false;
  bool version = false;
  bool quiet = false;

  // What is done to the table before the run and to the result after it.
  std::vector<SplitRule> splits;
  bool trim = false;
  std::optional<EdgePolicy> edges;
  std::optional<Aggregate> aggregate;
  // The part projected on (--project): 0 for part1, 1 for part2.
  std::optional<unsigned char> projectPart;
  std::optional<ProjectionWeight> weight;
  std::optional<double> minWeight;
  std::optional<std::uint32_t> topK;
  std::optional<std::uint32_t> shared;
  bool estimate = false;
  // The projection's backbone (--backbone, --alpha, --correction, --tail).
  std::optional<BackboneModel> backbone;
  std::optional<double> alpha;
  std::optional<Correction> correction;
  // fdsm's samples (--trials).
  std::optional<std::uint32_t> trials;
  std::optional<SdsmTail> tail;
  std::vector<NodeAttributeRule> nodeAttributes;
  // The column read as times, and the unit its numbers count since the epoch.
  std::optional<std::string> time;
  std::optional<TimeUnit> timeUnit;
  // Projections over time windows (--window, --step) and within a time (--within).
  std::optional<Duration> window, step, within;
};

// How messages name the options: "--edges" and "--edges merge" on the command line,
// edges and edges="merge" for the keywords of the Python module, so that both read the
// same rules in their own terms.
struct OptionSpelling {
  // The option of that long name.
  std::string (*name)(std::string_view longName);
  // The option with that value.
  std::string (*given)(std::string_view longName, std::string_view value);
};
const OptionSpelling& commandLineSpelling();
// Keywords are the long names with '_' for '-' (type, node-attr and output are types,
// node_attrs and path).
const OptionSpelling& keywordSpelling();

// Reads `value` into `options`: what the option means is beside its name, its help and
// its choices in its entry of optionTable(). Answers false with the message, naming the
// option as `spelling` does, for a value it does not take.
using ReadOption = bool (*)(const std::string& value, Options& options, std::string& message,
                            const OptionSpelling& spelling);

// One option as the user sees it, and what it does to Options.
struct OptionInfo {
  char shortName;         // '\0' when it has none
  const char* longName;   // without the dashes
  const char* valueName;  // null for an option that takes no value
  // The values it takes, separated by spaces, when they are a fixed set (for
  // completions); empty otherwise. Made from the set's table.
  std::string choices;
  bool repeatable;
  // The section of --help: "Options" or "Table and result".
  const char* section;
  // Its lines in --help, separated by '\n'.
  std::string help;
  // Reads the value; a flag's is empty.
  ReadOption read;
  // The message for an empty value after "option NAME ", or null for the usual one.
  const char* whenEmpty;
};

// Every option, in the order --help shows them.
const std::vector<OptionInfo>& optionTable();
// The entry of the option of that long name, or null.
const OptionInfo* findOption(std::string_view longName);

// Reads the arguments after the program name. On a usage error answers false with the
// message (without the program name). Not reentrant: it runs getopt_long, whose state is
// the C library's, so two threads must not parse at once. What the options mean together
// is the plan's to check (planFromOptions).
bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::string& message);

// Reads named values (long names, values as the command line gives them) as their
// options would be read, for a caller without a command line; `spelling` names them in
// messages. A flag's value is empty.
bool readOptions(const std::vector<std::pair<std::string, std::string>>& values, Options& options, std::string& message,
                 const OptionSpelling& spelling);

// The text of --help.
std::string helpText();

}  // namespace dyadform

#endif
