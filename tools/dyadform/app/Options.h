// The command line of dyadform: what each option means and how it is read.
//
// Options take their value as the next argument or after '=' ("--part1 woman",
// "--part1=woman"); "--" ends the options; "-" alone is standard input (or output, after
// -o). A repeated single-valued option keeps its last value; --type, --plugins, --split and
// --node-attr add up.
#ifndef DYADFORM_OPTIONS_H
#define DYADFORM_OPTIONS_H

#include "input/Split.h"
#include "model/ColumnType.h"
#include "model/Compression.h"
#include "model/Format.h"
#include "model/ProjectedGraph.h"
#include "shape/EdgeMerge.h"
#include "shape/NodeAttributes.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dyadform {

struct Options {
  // Set by the caller before parsing: without a file named, standard input is read
  // unless it is a terminal (where the user forgot the file).
  bool standardInputIsTerminal = true;

  std::string input;
  std::string output = "-";
  // How the output and the node list are compressed: by --compress, else by their
  // names' extensions (".gz", ".zst", ".xz", ".bz2").
  bool compressGiven = false;
  Compression compress = Compression::NONE;
  Compression outputCompression = Compression::NONE;
  Compression nodesCompression = Compression::NONE;
  bool formatGiven = false;
  Format format = Format::GRAPHML;
  std::string part1, part2, edge;
  // 0: a tab for a ".tsv" input, else a comma.
  char delimiter = 0;
  std::vector<std::pair<std::string, ColumnType>> types;
  std::vector<std::string> pluginDirectories;
  std::string nodesFile;
  bool list = false;
  bool help = false;
  bool version = false;
  bool quiet = false;

  // What is done to the table before the run and to the result after it.
  std::vector<SplitRule> splits;
  bool trim = false;
  EdgePolicy edges = EdgePolicy::KEEP;
  bool aggregateGiven = false;
  Aggregate aggregate = Aggregate::SUM;
  bool project = false;
  // 0 for part1, 1 for part2.
  unsigned char projectPart = 0;
  ProjectionWeight weight = ProjectionWeight::COUNT;
  bool weightGiven = false;
  bool minWeightGiven = false;
  double minWeight = 0;
  bool estimate = false;
  std::vector<NodeAttributeRule> nodeAttributes;
};

// Reads the arguments after the program name. On a usage error answers false with the
// message (without the program name).
bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::string& message);

// The text of --help.
std::string helpText();

}  // namespace dyadform

#endif
