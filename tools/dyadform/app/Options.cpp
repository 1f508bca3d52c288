#include "app/Options.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace dyadform {

namespace {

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

}  // namespace

bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::string& message) {
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = argument;
    std::string value;
    bool hasValue = false;
    std::size_t equals = argument.find('=');
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    auto takeValue = [&](std::string& into) {
      if (hasValue) {
        into = value;
        return true;
      }
      if (i + 1 >= arguments.size()) {
        message = "option " + name + " needs a value; see dyadform --help";
        return false;
      }
      into = arguments[++i];
      return true;
    };
    auto noValue = [&]() {
      if (!hasValue) return true;
      message = "option " + name + " takes no value; see dyadform --help";
      return false;
    };
    std::string text;
    if (name == "-h" || name == "--help") {
      if (!noValue()) return false;
      options.help = true;
    } else if (name == "-V" || name == "--version") {
      if (!noValue()) return false;
      options.version = true;
    } else if (name == "-q" || name == "--quiet") {
      if (!noValue()) return false;
      options.quiet = true;
    } else if (name == "--list") {
      if (!noValue()) return false;
      options.list = true;
    } else if (name == "-o" || name == "--output") {
      if (!takeValue(options.output)) return false;
      if (options.output.empty()) {
        message = "option " + name + " needs a file name (or - for standard output)";
        return false;
      }
    } else if (name == "--compress") {
      if (!takeValue(text)) return false;
      if (!parseCompression(text, options.compress)) {
        message = "--compress takes gzip, zstd, xz, bzip2 or none (got \"" + text + "\")";
        return false;
      }
      options.compressGiven = true;
    } else if (name == "-f" || name == "--format") {
      if (!takeValue(text)) return false;
      if (!parseFormat(text, options.format)) {
        message = "unknown format \"" + text + "\"; use graphml, gexf, json, dot, csv or svg";
        return false;
      }
      options.formatGiven = true;
    } else if (name == "--part1") {
      if (!takeValue(options.part1)) return false;
    } else if (name == "--part2") {
      if (!takeValue(options.part2)) return false;
    } else if (name == "--edge") {
      if (!takeValue(options.edge)) return false;
    } else if (name == "-d" || name == "--delimiter") {
      if (!takeValue(text)) return false;
      if (!parseDelimiter(text, options.delimiter)) {
        message = "the delimiter \"" + text +
                  "\" is not one ASCII character other than a quote or a line break; use for example , ; tab";
        return false;
      }
    } else if (name == "-t" || name == "--type") {
      if (!takeValue(text)) return false;
      std::size_t at = text.rfind('=');
      ColumnType type;
      if (at == std::string::npos || at == 0 || !parseColumnType(text.substr(at + 1), type)) {
        message = "--type needs COLUMN=TYPE with TYPE one of string, integer, double, boolean (got \"" + text + "\")";
        return false;
      }
      options.types.emplace_back(text.substr(0, at), type);
    } else if (name == "--plugins") {
      if (!takeValue(text)) return false;
      options.pluginDirectories.push_back(text);
    } else if (name == "--nodes") {
      if (!takeValue(options.nodesFile)) return false;
      if (options.nodesFile.empty()) {
        message = "option --nodes needs a file name";
        return false;
      }
    } else if (name == "--split") {
      if (!takeValue(text)) return false;
      SplitRule rule;
      if (!parseSplitRule(text, rule, message)) return false;
      options.splits.push_back(rule);
    } else if (name == "--trim") {
      if (!noValue()) return false;
      options.trim = true;
    } else if (name == "--edges") {
      if (!takeValue(text)) return false;
      if (!parseEdgePolicy(text, options.edges)) {
        message = "--edges takes keep or merge (got \"" + text + "\")";
        return false;
      }
    } else if (name == "--aggregate") {
      if (!takeValue(text)) return false;
      if (!parseAggregate(text, options.aggregate)) {
        message = "--aggregate takes sum, mean, min, max, first, last or list (got \"" + text + "\")";
        return false;
      }
      options.aggregateGiven = true;
    } else if (name == "--project") {
      if (!takeValue(text)) return false;
      if (text != "part1" && text != "part2") {
        message = "--project takes part1 or part2 (got \"" + text + "\")";
        return false;
      }
      options.project = true;
      options.projectPart = text == "part1" ? 0 : 1;
    } else if (name == "--weight") {
      if (!takeValue(text)) return false;
      if (!parseProjectionWeight(text, options.weight)) {
        message = "--weight takes count, newman or jaccard (got \"" + text + "\")";
        return false;
      }
      options.weightGiven = true;
    } else if (name == "--min-weight") {
      if (!takeValue(text)) return false;
      const char* end = text.data() + text.size();
      auto [ptr, ec] = std::from_chars(text.data(), end, options.minWeight);
      if (text.empty() || ec != std::errc() || ptr != end || std::isnan(options.minWeight)) {
        message = "--min-weight takes a number, for example 2 or 0.25 (got \"" + text + "\")";
        return false;
      }
      options.minWeightGiven = true;
    } else if (name == "--estimate") {
      if (!noValue()) return false;
      options.estimate = true;
    } else if (name == "--node-attr") {
      if (!takeValue(text)) return false;
      NodeAttributeRule rule;
      if (!parseNodeAttributeRule(text, rule, message)) return false;
      options.nodeAttributes.push_back(rule);
    } else {
      message = "unknown option " + name + "; see dyadform --help";
      return false;
    }
  }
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
    positional.emplace_back("-");
  }
  options.input = positional[0];
  if (!options.formatGiven && options.output != "-" &&
      !formatFromPath(withoutCompressionExtension(options.output), options.format)) {
    message = "cannot tell the format from the name \"" + options.output +
              "\"; end it in .graphml, .gexf, .json, .dot, .csv or .svg (then .gz, .zst, .xz or .bz2 to compress "
              "it), or use --format";
    return false;
  }
  auto compressionOfFile = [&](const std::string& path) {
    if (options.compressGiven) return options.compress;
    return path == "-" ? Compression::NONE : compressionFromPath(path);
  };
  options.outputCompression = compressionOfFile(options.output);
  if (!options.nodesFile.empty()) options.nodesCompression = compressionOfFile(options.nodesFile);
  if (!options.nodesFile.empty() && options.format != Format::CSV) {
    message = "--nodes goes with the CSV edge list (.csv or --format csv)";
    return false;
  }
  if (!options.nodesFile.empty() && options.nodesFile == options.output) {
    message = "--nodes and --output name the same file";
    return false;
  }
  if (options.trim && options.splits.empty()) {
    message = "--trim acts on the values of split cells; give --split COLUMN=SEPARATOR too";
    return false;
  }
  if (options.aggregateGiven && options.edges != EdgePolicy::MERGE) {
    message = "--aggregate goes with --edges merge";
    return false;
  }
  if (!options.project) {
    for (const char* given :
         {options.weightGiven ? "--weight" : nullptr, options.minWeightGiven ? "--min-weight" : nullptr,
          options.estimate ? "--estimate" : nullptr}) {
      if (given == nullptr) continue;
      message = std::string(given) + " goes with --project part1 or --project part2";
      return false;
    }
  } else if (options.edges == EdgePolicy::MERGE) {
    message = "--edges merge and --project do not go together: a projection has one edge per pair already";
    return false;
  } else if (options.format == Format::SVG && !options.estimate) {
    message = "a projection is not drawn as SVG (the drawing shows two parts); choose graphml, gexf, json, dot or csv";
    return false;
  }
  return true;
}

std::string helpText() {
  return R"(Usage: dyadform [options] [INPUT]

Reads a table (CSV with a header row; - for standard input, which is also read when
no INPUT is named and it is not a terminal; gzip, zstd, xz or bzip2 compressed or not)
and writes the two-part graph of two of its columns: one node for each distinct text
of the first column, one for each distinct text of the second, and one edge for each
row, from its first text to its second, carrying the row's value of a third column
and a label "first->second".

Options:
  -o, --output FILE     where to write (- for standard output, the default); the
                        file appears only once complete
  -f, --format FORMAT   graphml, gexf, json (node-link), dot, csv (edge list) or svg;
                        by default taken from the output's extension, else graphml
      --compress CODEC  compress the output (and --nodes) with gzip, zstd, xz or
                        bzip2, or not at all with none (default: by the file's name,
                        .gz, .zst, .xz or .bz2, as in -o edges.csv.gz)
      --part1 COLUMN    the column of the first part (default: the first column)
      --part2 COLUMN    the column of the second part (default: the second column)
      --edge COLUMN     the column carried by the edges (default: the third column;
                        with two columns, the framework's viewMetric, all 0)
  -d, --delimiter C     the cell delimiter: one character, or tab (default: tab for
                        a .tsv input, else a comma)
  -t, --type COL=TYPE   read a column as string, integer, double or boolean instead
                        of the type its cells show (repeatable)
      --nodes FILE      with the csv format, also write the node list there
      --plugins DIR     also load the plugins in DIR (repeatable); searched after
                        lib/marvola/plugins beside the program and MARVOLA_PLUGIN_PATH
      --list            print the loaded plugins and their parameters
  -q, --quiet           print nothing on standard error but errors
  -h, --help            print this help
  -V, --version         print the version

Table and result:
      --split COL=SEP   a cell of COL holding several values separated by SEP gives
                        one record per value (repeatable; with both part columns
                        split, every pair of their values)
      --trim            strip white space around each split value
      --edges POLICY    keep (one edge per record, the default) or merge (one edge
                        per distinct pair, with its count of records)
      --aggregate AGG   how merge combines the pair's edge values: sum, mean, min,
                        max (numeric columns), first, last, list (joined by ;);
                        default sum for a numeric column, else first
      --project PART    write the one-part projection on part1 or part2 instead:
                        two nodes joined when they share a neighbour
      --weight W        the projection's edge weight: count (shared neighbours, the
                        default), newman (collaboration weight) or jaccard
      --min-weight X    keep only projected edges of weight X or more
      --estimate        print the projection's number of edges and the memory it
                        needs, and write nothing
      --node-attr [part1:|part2:]COL[=RULE]
                        give each node COL's value over the rows it stands for:
                        first (the default), last, count-distinct or list; with
                        part1: or part2:, only the nodes of that part (repeatable)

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
