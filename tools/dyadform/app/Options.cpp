#include "app/Options.h"

#include <getopt.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace dyadform {

namespace {

// The index of each option in the table, which is also the order of --help.
enum OptionIndex : int {
  OUTPUT,
  FORMAT,
  COMPRESS,
  PART1,
  PART2,
  EDGE,
  DELIMITER,
  TYPE,
  DIRECTED,
  DOT_LABELS,
  NODES,
  PLUGINS,
  LIST,
  QUIET,
  HELP,
  VERSION,
  SPLIT,
  TRIM,
  EDGES,
  AGGREGATE,
  PROJECT,
  WEIGHT,
  MIN_WEIGHT,
  ESTIMATE,
  NODE_ATTR,
  OPTION_COUNT
};

constexpr const char* MAIN = "Options";
constexpr const char* SHAPING = "Table and result";

// getopt_long answers a long option with this code plus its index.
constexpr int LONG_CODE = 0x100;

// Every option, at its OptionIndex.
constexpr std::array<OptionInfo, OPTION_COUNT> TABLE = {{
    {'o', "output", "FILE", nullptr, false, MAIN,
     "where to write (- for standard output, the default); the\n"
     "file appears only once complete"},
    {'f', "format", "FORMAT", "graphml gexf json dot gv csv svg pajek mtx html", false, MAIN,
     "graphml, gexf, json (node-link), dot (or gv), csv (edge\n"
     "list), svg, pajek (.net), mtx (Matrix Market) or html (a\n"
     "view to open in a browser, .htm too), in any\n"
     "letter case; by default taken from the output's extension,\n"
     "else graphml"},
    {'\0', "compress", "CODEC", "gzip zstd xz bzip2 none", false, MAIN,
     "compress the output (and --nodes) with gzip, zstd, xz or\n"
     "bzip2, or not at all with none (default: by the file's name,\n"
     ".gz, .zst, .xz or .bz2, as in -o edges.csv.gz)"},
    {'\0', "part1", "COLUMN", nullptr, false, MAIN, "the column of the first part (default: the first column)"},
    {'\0', "part2", "COLUMN", nullptr, false, MAIN, "the column of the second part (default: the second column)"},
    {'\0', "edge", "COLUMN", nullptr, false, MAIN,
     "the column carried by the edges (default: the third column;\n"
     "with two columns, the framework's viewMetric, all 0)"},
    {'d', "delimiter", "C", nullptr, false, MAIN,
     "the cell delimiter: one character, or tab (also \\t), comma\n"
     "or semicolon (default: tab for a .tsv input, else a comma)"},
    {'t', "type", "COL=TYPE", nullptr, true, MAIN,
     "read a column as string (or str), integer (int), double\n"
     "(float) or boolean (bool) instead of the type its cells\n"
     "show (repeatable)"},
    {'\0', "directed", nullptr, nullptr, false, MAIN,
     "write the edges directed, from part 1 to part 2 (by default\n"
     "undirected, as the tools of bipartite graphs read them)"},
    {'\0', "dot-labels", nullptr, nullptr, false, MAIN, "with the dot format, write each edge's label too"},
    {'\0', "nodes", "FILE", nullptr, false, MAIN,
     "with the csv, pajek or mtx format, also write the node list\n"
     "there"},
    {'\0', "plugins", "DIR", nullptr, true, MAIN,
     "also load the plugins in DIR (repeatable); searched after\n"
     "lib/marvola/plugins beside the program and MARVOLA_PLUGIN_PATH"},
    {'\0', "list", nullptr, nullptr, false, MAIN, "print the loaded plugins and their parameters"},
    {'q', "quiet", nullptr, nullptr, false, MAIN, "print nothing on standard error but errors"},
    {'h', "help", nullptr, nullptr, false, MAIN, "print this help"},
    {'V', "version", nullptr, nullptr, false, MAIN, "print the version"},
    {'\0', "split", "COL=SEP", nullptr, true, SHAPING,
     "a cell of COL holding several values separated by SEP gives\n"
     "one record per value (repeatable; with both part columns\n"
     "split, every pair of their values)"},
    {'\0', "trim", nullptr, nullptr, false, SHAPING, "strip white space around each split value"},
    {'\0', "edges", "POLICY", "keep merge", false, SHAPING,
     "keep (one edge per record, the default) or merge (one edge\n"
     "per distinct pair, with its count of records)"},
    {'\0', "aggregate", "AGG", "sum mean min max first last list", false, SHAPING,
     "how merge combines the pair's edge values: sum, mean, min,\n"
     "max (numeric columns), first, last, list (joined by ;);\n"
     "default sum for a numeric column, else first"},
    {'\0', "project", "PART", "part1 part2", false, SHAPING,
     "write the one-part projection on part1 or part2 instead:\n"
     "two nodes joined when they share a neighbour"},
    {'\0', "weight", "W", "count newman jaccard", false, SHAPING,
     "the projection's edge weight: count (shared neighbours, the\n"
     "default), newman (collaboration weight) or jaccard"},
    {'\0', "min-weight", "X", nullptr, false, SHAPING, "keep only projected edges of weight X or more"},
    {'\0', "estimate", nullptr, nullptr, false, SHAPING,
     "print the projection's number of edges and the memory it\n"
     "needs, and write nothing"},
    {'\0', "node-attr", "[part1:|part2:]COL[=RULE]", nullptr, true, SHAPING,
     "give each node COL's value over the rows it stands for:\n"
     "first (the default), last, count-distinct or list; with\n"
     "part1: or part2:, only the nodes of that part (repeatable)"},
}};

constexpr bool same(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// The parser finds an option's meaning by its index: each entry must sit at its own.
static_assert(same(TABLE[OUTPUT].longName, "output") && same(TABLE[FORMAT].longName, "format") &&
              same(TABLE[COMPRESS].longName, "compress") && same(TABLE[PART1].longName, "part1") &&
              same(TABLE[PART2].longName, "part2") && same(TABLE[EDGE].longName, "edge") &&
              same(TABLE[DELIMITER].longName, "delimiter") && same(TABLE[TYPE].longName, "type") &&
              same(TABLE[DIRECTED].longName, "directed") && same(TABLE[DOT_LABELS].longName, "dot-labels") &&
              same(TABLE[NODES].longName, "nodes") && same(TABLE[PLUGINS].longName, "plugins") &&
              same(TABLE[LIST].longName, "list") && same(TABLE[QUIET].longName, "quiet") &&
              same(TABLE[HELP].longName, "help") && same(TABLE[VERSION].longName, "version") &&
              same(TABLE[SPLIT].longName, "split") && same(TABLE[TRIM].longName, "trim") &&
              same(TABLE[EDGES].longName, "edges") && same(TABLE[AGGREGATE].longName, "aggregate") &&
              same(TABLE[PROJECT].longName, "project") && same(TABLE[WEIGHT].longName, "weight") &&
              same(TABLE[MIN_WEIGHT].longName, "min-weight") && same(TABLE[ESTIMATE].longName, "estimate") &&
              same(TABLE[NODE_ATTR].longName, "node-attr"));

bool parseDelimiter(const std::string& text, char& delimiter) {
  if (text == "tab" || text == "\\t" || text == "\t") {
    delimiter = '\t';
  } else if (text == "comma") {
    delimiter = ',';
  } else if (text == "semicolon") {
    delimiter = ';';
  } else if (text.size() == 1 && text[0] != '"' && text[0] != '\n' && text[0] != '\r' &&
             static_cast<unsigned char>(text[0]) < 0x80) {
    delimiter = text[0];
  } else {
    return false;
  }
  return true;
}

// "--name" of "--name=value".
std::string longNameOf(const std::string& argument) { return argument.substr(0, argument.find('=')); }

// Reads the value of option `index`, spelled `name` on the command line.
bool takeValue(int index, const std::string& name, const std::string& value, Options& options, std::string& message) {
  if (value.empty()) {
    if (index == OUTPUT) {
      message = "option " + name + " needs a file name (or - for standard output)";
    } else if (index == NODES) {
      message = "option " + name + " needs a file name";
    } else {
      message = "option " + name + " needs a value, not an empty one; see dyadform --help";
    }
    return false;
  }
  switch (index) {
    case OUTPUT: options.output = value; break;
    case FORMAT: {
      Format format;
      if (!parseFormat(value, format)) {
        message = "unknown format \"" + value + "\"; use graphml, gexf, json, dot, csv, svg, pajek, mtx or html";
        return false;
      }
      options.format = format;
      break;
    }
    case COMPRESS: {
      Compression compression;
      if (!parseCompression(value, compression)) {
        message = "--compress takes gzip, zstd, xz, bzip2 or none (got \"" + value + "\")";
        return false;
      }
      options.compress = compression;
      break;
    }
    case PART1: options.part1 = value; break;
    case PART2: options.part2 = value; break;
    case EDGE: options.edge = value; break;
    case DELIMITER: {
      char delimiter;
      if (!parseDelimiter(value, delimiter)) {
        message = "the delimiter \"" + value +
                  "\" is not one ASCII character other than a quote or a line break; use for example , ; tab";
        return false;
      }
      options.delimiter = delimiter;
      break;
    }
    case TYPE: {
      std::size_t at = value.rfind('=');
      ColumnType type;
      if (at == std::string::npos || at == 0 || !parseColumnType(value.substr(at + 1), type)) {
        message = "--type needs COLUMN=TYPE with TYPE one of string, integer, double, boolean (got \"" + value + "\")";
        return false;
      }
      options.types.emplace_back(value.substr(0, at), type);
      break;
    }
    case NODES: options.nodesFile = value; break;
    case PLUGINS: options.pluginDirectories.push_back(value); break;
    case SPLIT: {
      SplitRule rule;
      if (!parseSplitRule(value, rule, message)) return false;
      options.splits.push_back(rule);
      break;
    }
    case EDGES: {
      EdgePolicy policy;
      if (!parseEdgePolicy(value, policy)) {
        message = "--edges takes keep or merge (got \"" + value + "\")";
        return false;
      }
      options.edges = policy;
      break;
    }
    case AGGREGATE: {
      Aggregate aggregate;
      if (!parseAggregate(value, aggregate)) {
        message = "--aggregate takes sum, mean, min, max, first, last or list (got \"" + value + "\")";
        return false;
      }
      options.aggregate = aggregate;
      break;
    }
    case PROJECT:
      if (value != "part1" && value != "part2") {
        message = "--project takes part1 or part2 (got \"" + value + "\")";
        return false;
      }
      options.projectPart = value == "part1" ? 0 : 1;
      break;
    case WEIGHT: {
      ProjectionWeight weight;
      if (!parseProjectionWeight(value, weight)) {
        message = "--weight takes count, newman or jaccard (got \"" + value + "\")";
        return false;
      }
      options.weight = weight;
      break;
    }
    case MIN_WEIGHT: {
      double minimum = 0;
      const char* end = value.data() + value.size();
      auto [ptr, ec] = std::from_chars(value.data(), end, minimum);
      if (ec != std::errc() || ptr != end || std::isnan(minimum)) {
        message = "--min-weight takes a number, for example 2 or 0.25 (got \"" + value + "\")";
        return false;
      }
      options.minWeight = minimum;
      break;
    }
    case NODE_ATTR: {
      NodeAttributeRule rule;
      if (!parseNodeAttributeRule(value, rule, message)) return false;
      options.nodeAttributes.push_back(rule);
      break;
    }
    default: break;
  }
  return true;
}

void setFlag(int index, Options& options) {
  switch (index) {
    case LIST: options.list = true; break;
    case QUIET: options.quiet = true; break;
    case HELP: options.help = true; break;
    case VERSION: options.version = true; break;
    case TRIM: options.trim = true; break;
    case DIRECTED: options.directed = true; break;
    case DOT_LABELS: options.dotLabels = true; break;
    case ESTIMATE: options.estimate = true; break;
    default: break;
  }
}

// The rules between options, once every argument is read.
bool checkTogether(const std::vector<std::string>& positional, Options& options, std::string& message) {
  if (options.help || options.version) return true;
  if (positional.size() > 1) {
    message = "one input file is expected, got " + std::to_string(positional.size()) + " (\"" + positional[0] +
              "\", \"" + positional[1] + "\"...); see dyadform --help";
    return false;
  }
  if (positional.empty()) {
    if (options.list) return true;
    if (options.standardInputIsTerminal) {
      message = "no input file; name a CSV file (or - for standard input); see dyadform --help";
      return false;
    }
  }
  const std::string input = positional.empty() ? std::string("-") : positional[0];
  if (input.empty()) {
    message = "the input file name is empty; name a CSV file (or - for standard input)";
    return false;
  }
  options.input = input;
  Format format = Format::GRAPHML;
  if (!options.format && options.output && *options.output != "-" &&
      !formatFromPath(withoutCompressionExtension(*options.output), format)) {
    message = "cannot tell the format from the name \"" + *options.output +
              "\"; end it in .graphml, .gexf, .json, .dot, .csv, .svg, .net, .mtx or .html, or use --format";
    return false;
  }
  const Format written = outputFormat(options);
  if (options.nodesFile && written != Format::CSV && written != Format::PAJEK && written != Format::MTX) {
    message = "--nodes goes with the CSV edge list, Pajek and Matrix Market (.csv, .net, .mtx or --format)";
    return false;
  }
  if (options.dotLabels && written != Format::DOT) {
    message = "--dot-labels goes with the DOT format (.dot or --format dot)";
    return false;
  }
  if (options.nodesFile && options.nodesFile == options.output) {
    message = "--nodes and --output name the same file";
    return false;
  }
  // A file whose name says one codec and whose bytes are in another (or in none) is read
  // by no tool that goes by its name.
  for (const std::optional<std::string>& path : {options.output, options.nodesFile}) {
    if (!options.compress || !path || *path == "-") continue;
    const Compression named = compressionFromPath(*path);
    if (named == Compression::NONE || named == *options.compress) continue;
    message = std::string("--compress ") + compressionName(*options.compress) + " and the name \"" + *path +
              "\" disagree (" + compressionExtension(named) + " is " + compressionName(named) + "); name the file " +
              std::string(withoutCompressionExtension(*path)) + compressionExtension(*options.compress) +
              ", or leave --compress out to compress by the name";
    return false;
  }
  if (options.trim && options.splits.empty()) {
    message = "--trim acts on the values of split cells; give --split COLUMN=SEPARATOR too";
    return false;
  }
  for (std::size_t i = 0; i < options.splits.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (options.splits[j].column != options.splits[i].column) continue;
      message = "--split gives the column \"" + options.splits[i].column + "\" twice; give one separator per column";
      return false;
    }
  }
  if (options.aggregate && options.edges != EdgePolicy::MERGE) {
    message = "--aggregate goes with --edges merge";
    return false;
  }
  if (!options.projectPart) {
    for (const char* given : {options.weight ? "--weight" : nullptr, options.minWeight ? "--min-weight" : nullptr,
                              options.estimate ? "--estimate" : nullptr}) {
      if (given == nullptr) continue;
      message = std::string(given) + " goes with --project part1 or --project part2";
      return false;
    }
  } else if (options.directed) {
    message = "--directed and --project do not go together: a projection is undirected";
    return false;
  } else if (options.edges == EdgePolicy::MERGE) {
    message = "--edges merge and --project do not go together: a projection has one edge per pair already";
    return false;
  } else if (written == Format::SVG && !options.estimate) {
    message =
        "a projection is not drawn as SVG (the drawing shows two parts); choose graphml, gexf, json, dot, csv, pajek "
        "or mtx";
    return false;
  }
  return true;
}

// Left column of an option in --help: "  -o, --output FILE".
std::string helpName(const OptionInfo& option) {
  std::string name = "  ";
  name += option.shortName != '\0' ? std::string{'-', option.shortName, ','} + " " : "    ";
  name += "--";
  name += option.longName;
  if (option.valueName != nullptr) name += std::string(" ") + option.valueName;
  return name;
}

std::string helpSection(const char* section) {
  constexpr std::size_t COLUMN = 24;
  std::string text = std::string(section) + ":\n";
  for (const OptionInfo& option : optionTable()) {
    if (std::string_view(option.section) != section) continue;
    std::string name = helpName(option);
    std::string_view help = option.help;
    bool first = true;
    if (name.size() + 2 > COLUMN) {
      text += name + "\n";
      first = false;
    }
    while (!help.empty()) {
      std::size_t end = help.find('\n');
      std::string_view line = help.substr(0, end);
      text += first ? name + std::string(COLUMN - name.size(), ' ') : std::string(COLUMN, ' ');
      text.append(line.data(), line.size());
      text += '\n';
      first = false;
      help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
    }
  }
  return text;
}

}  // namespace

const std::vector<OptionInfo>& optionTable() {
  static const std::vector<OptionInfo> table(TABLE.begin(), TABLE.end());
  return table;
}

bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::string& message) {
  const std::vector<OptionInfo>& table = optionTable();
  // "-": every argument comes back in order, a non-option as the value of option 1, so
  // that POSIXLY_CORRECT cannot make "in.csv -o out.csv" an input and two more.
  // ':': a missing value is told apart from an unknown option.
  std::string shortOptions = "-:";
  std::vector<option> longOptions;
  for (std::size_t k = 0; k < table.size(); ++k) {
    const OptionInfo& info = table[k];
    if (info.shortName != '\0') {
      shortOptions += info.shortName;
      if (info.valueName != nullptr) shortOptions += ':';
    }
    longOptions.push_back(
        {info.longName, info.valueName != nullptr ? required_argument : no_argument, nullptr, LONG_CODE + int(k)});
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // getopt_long wants writable strings; a copy keeps `arguments` as it is.
  std::vector<std::string> copies;
  copies.reserve(arguments.size() + 1);
  copies.emplace_back("dyadform");
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(copies.size() + 1);
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const int argc = int(copies.size());

  auto shortIndex = [&](int c) {
    for (std::size_t k = 0; k < table.size(); ++k)
      if (table[k].shortName != '\0' && table[k].shortName == c) return int(k);
    return -1;
  };
  std::vector<std::string> positional;
  // The value each option was given first, as written.
  std::vector<std::optional<std::string>> given(table.size());
  // optind = 0 starts the C library's scan afresh, forgetting any earlier one.
  optind = 0;
  opterr = 0;
  for (;;) {
    // The argument getopt_long reads now: a bundle of short options is read one letter
    // per call with optind still on it.
    const int at = optind == 0 ? 1 : optind;
    const std::string token = at < argc ? copies[std::size_t(at)] : std::string();
    const int c = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (c == -1) break;
    const bool isLong = token.compare(0, 2, "--") == 0;
    if (c == 1) {
      positional.emplace_back(optarg);
      continue;
    }
    if (c == '?' || c == ':') {
      if (!isLong) {
        std::string name{'-', char(optopt)};
        message = c == ':' ? "option " + name + " needs a value; see dyadform --help"
                           : "unknown option " + name + "; see dyadform --help";
        return false;
      }
      std::string name = longNameOf(token);
      int known = -1;
      for (std::size_t k = 0; k < table.size(); ++k)
        if (name.compare(2, std::string::npos, table[k].longName) == 0) known = int(k);
      if (known < 0) {
        message = "unknown option " + name + "; see dyadform --help";
      } else if (c == ':') {
        message = "option " + name + " needs a value; see dyadform --help";
      } else {
        message = "option " + name + " takes no value; see dyadform --help";
      }
      return false;
    }
    int index = c >= LONG_CODE ? c - LONG_CODE : shortIndex(c);
    std::string name = isLong ? longNameOf(token) : std::string{'-', char(c)};
    // getopt_long takes any unambiguous abbreviation; only the full name is an option here.
    if (isLong && name.compare(2, std::string::npos, table[std::size_t(index)].longName) != 0) {
      message = "unknown option " + name + "; see dyadform --help";
      return false;
    }
    if (table[std::size_t(index)].valueName == nullptr) {
      setFlag(index, options);
      continue;
    }
    // Two different values of a single-valued option: which one was meant is not ours to
    // guess. The same value again changes nothing.
    std::optional<std::string>& earlier = given[std::size_t(index)];
    if (!table[std::size_t(index)].repeatable && earlier && *earlier != optarg) {
      message = name + " is given twice, as \"" + *earlier + "\" and as \"" + optarg + "\"; give it once";
      return false;
    }
    earlier = optarg;
    if (!takeValue(index, name, optarg, options, message)) return false;
  }
  // After "--", every argument is an input.
  for (int i = optind; i < argc; ++i) positional.push_back(copies[std::size_t(i)]);
  return checkTogether(positional, options, message);
}

Format outputFormat(const Options& options) {
  if (options.format) return *options.format;
  Format format = Format::GRAPHML;
  if (options.output && *options.output != "-" && formatFromPath(withoutCompressionExtension(*options.output), format))
    return format;
  return Format::GRAPHML;
}

namespace {

Compression compressionOfFile(const Options& options, const std::optional<std::string>& path) {
  if (options.compress) return *options.compress;
  return !path || *path == "-" ? Compression::NONE : compressionFromPath(*path);
}

}  // namespace

Compression outputCompression(const Options& options) { return compressionOfFile(options, options.output); }

Compression nodesCompression(const Options& options) { return compressionOfFile(options, options.nodesFile); }

std::vector<std::string> compressionWarnings(const Options& options) {
  std::vector<std::string> warnings;
  if (!options.compress || *options.compress == Compression::NONE) return warnings;
  for (const std::optional<std::string>& path : {options.output, options.nodesFile}) {
    Format format;
    if (!path || compressionFromPath(*path) != Compression::NONE || !formatFromPath(*path, format)) continue;
    warnings.push_back(*path + ": compressed with " + compressionName(*options.compress) +
                       " (--compress) under a name without " + compressionExtension(*options.compress) +
                       ", which readers that go by the name take for plain " + formatName(format) + "; name it " +
                       *path + compressionExtension(*options.compress) + " to say so");
  }
  return warnings;
}

std::string helpText() {
  return R"(Usage: dyadform [options] [INPUT]

Reads a table (CSV with a header row; - for standard input, which is also read when
no INPUT is named and it is not a terminal; gzip, zstd, xz or bzip2 compressed or not)
and writes the two-part graph of two of its columns: one node for each distinct text
of the first column, one for each distinct text of the second, and one edge for each
row, from its first text to its second, carrying the row's value of a third column
and a label "first->second".

)" + helpSection(MAIN) +
         "\n" + helpSection(SHAPING) + R"(
Examples:
  dyadform examples/southern_women.csv -o women.graphml
  dyadform --part1 event --part2 woman --edge day examples/southern_women.csv -o events.gexf
  dyadform -d tab --type year=string papers.tsv -f csv -o edges.csv --nodes nodes.csv
  cut -d, -f1,2 table.csv | dyadform - -o drawing.svg
  dyadform --split 'author=; ' --part1 author --part2 paper papers.csv -o authors.graphml
  dyadform --edges merge --aggregate mean ratings.csv -o ratings.gexf
  dyadform --project part2 --weight newman --min-weight 0.5 examples/southern_women.csv -o events.graphml

Exit status: 0 on success, 1 for bad input or a failure to read or write, 2 for a
wrong command line.
)";
}

}  // namespace dyadform
