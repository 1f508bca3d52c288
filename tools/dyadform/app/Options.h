// The command line of dyadform: what each option means and how it is read.
//
// Every option is declared once, in optionTable(): its names, its value, its help. The
// parser, --help, and the README's check all read that table; a man page or shell
// completions can be made from it too.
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
// default; the run decides the defaults.
#ifndef DYADFORM_OPTIONS_H
#define DYADFORM_OPTIONS_H

#include "input/Split.h"
#include "model/ColumnType.h"
#include "model/Compression.h"
#include "model/Format.h"
#include "model/ProjectedGraph.h"
#include "shape/EdgeMerge.h"
#include "shape/NodeAttributes.h"

#include <optional>
#include <string>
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
  bool estimate = false;
  std::vector<NodeAttributeRule> nodeAttributes;
};

// One option as the user sees it.
struct OptionInfo {
  char shortName;         // '\0' when it has none
  const char* longName;   // without the dashes
  const char* valueName;  // null for an option that takes no value
  // The values it takes, separated by spaces, when they are a fixed set (for completions);
  // null otherwise.
  const char* choices;
  bool repeatable;
  // The section of --help: "Options" or "Table and result".
  const char* section;
  // Its lines in --help, separated by '\n'.
  const char* help;
};

// Every option, in the order --help shows them.
const std::vector<OptionInfo>& optionTable();

// Reads the arguments after the program name. On a usage error answers false with the
// message (without the program name). Not reentrant: it runs getopt_long, whose state is
// the C library's, so two threads must not parse at once.
bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::string& message);

// The format written: --format, else the output's extension, else GraphML. parseOptions
// has refused an output whose extension tells none.
Format outputFormat(const Options& options);

// How the output and the node list are compressed: --compress, else by the file's
// name (".gz", ".zst", ".xz", ".bz2"); standard output only with --compress.
Compression outputCompression(const Options& options);
Compression nodesCompression(const Options& options);
// The outputs --compress compresses under a name that says their format and no codec
// ("x.mtx"), one message each. A name with another codec's extension is refused by
// parseOptions; a name that says nothing of its format (a device, "-") is left alone.
std::vector<std::string> compressionWarnings(const Options& options);

// The text of --help.
std::string helpText();

}  // namespace dyadform

#endif
