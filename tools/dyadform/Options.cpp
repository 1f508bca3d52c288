/*
 * Turns the command line into an Options value and holds the help text. parseOptions walks the
 * arguments once, storing each option as it is met and setting the rest aside as positional;
 * checks that involve several options wait until the walk is done, since options may come in any
 * order. Formats and delimiters are read by small parsers that answer false for text they do not
 * know, which parseOptions turns into a message. formatFromPath supplies the format from the
 * output's extension when none was given.
 */
#include "Options.h"

#include <cctype>

namespace dyadform {

namespace {

std::string lower(std::string_view text) {
  std::string result(text);
  // std::tolower is undefined for negative values other than EOF, which a signed char above 0x7F
  // would give; hence the cast.
  for (char& c : result) c = char(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// Accepts a few words and a spelled-out tab, or one ASCII character. A quote or line break is
// refused because CSV gives them a meaning of their own. A non-ASCII character takes several bytes
// in UTF-8 and so fails the size test, and a lone byte from 0x80 up fails the last one. delimiter
// changes only on success.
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

const char* formatName(Format format) {
  switch (format) {
    case Format::GEXF: return "gexf";
    case Format::JSON: return "json";
    case Format::DOT: return "dot";
    case Format::CSV: return "csv";
    case Format::SVG: return "svg";
    case Format::GRAPHML: break;
  }
  return "graphml";
}

// Matches without regard to case, with xml and gv as second names, and leaves format alone when
// the name is unknown.
bool parseFormat(std::string_view name, Format& format) {
  std::string n = lower(name);
  if (n == "graphml" || n == "xml") {
    format = Format::GRAPHML;
  } else if (n == "gexf") {
    format = Format::GEXF;
  } else if (n == "json") {
    format = Format::JSON;
  } else if (n == "dot" || n == "gv") {
    format = Format::DOT;
  } else if (n == "csv") {
    format = Format::CSV;
  } else if (n == "svg") {
    format = Format::SVG;
  } else {
    return false;
  }
  return true;
}

bool formatFromPath(std::string_view path, Format& format) {
  std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = base.rfind('.');
  // Only the last path component is searched, so "runs.v2/graph" has no extension, and neither has
  // the hidden file ".json", whose dot comes first.
  if (dot == std::string_view::npos || dot == 0) return false;
  return parseFormat(base.substr(dot + 1), format);
}

bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::string& message) {
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone - is positional, as it names standard input, and after -- even a name that starts
    // with a dash is an input.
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
    // Only long options split at an equals sign, and at the first one, so --type=year=string gives
    // --type the value "year=string". In a short option the sign stays in the name, which then
    // matches nothing below.
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    // Takes the value after the equals sign, or else the next argument whatever it starts with, so
    // "-o -" works. The ++i moves the outer loop past the argument it consumed.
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
      // The last equals sign splits, so a column named "a=b" can be given as "a=b=integer"; a sign
      // at position 0 would mean an empty column name.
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
    } else {
      message = "unknown option " + name + "; see dyadform --help";
      return false;
    }
  }
  // Help and version need no input, so the remaining checks are skipped; a wrong option anywhere
  // in the arguments has already failed above.
  if (options.help || options.version) return true;
  if (positional.size() > 1) {
    message = "one input file is expected, got " + std::to_string(positional.size()) + " (\"" + positional[0] +
              "\", \"" + positional[1] + "\"...); see dyadform --help";
    return false;
  }
  if (positional.empty()) {
    // Listing the plugins works without an input; with one, the checks below apply as usual.
    if (options.list) return true;
    message = "no input file; name a CSV file (or - for standard input); see dyadform --help";
    return false;
  }
  options.input = positional[0];
  // Standard output has no extension, so without --format it keeps the format that options came in
  // with. A successful formatFromPath also sets options.format, which is why the --nodes check has
  // to come after it.
  if (!options.formatGiven && options.output != "-" && !formatFromPath(options.output, options.format)) {
    message = "cannot tell the format from the name \"" + options.output +
              "\"; end it in .graphml, .gexf, .json, .dot, .csv or .svg, or use --format";
    return false;
  }
  if (!options.nodesFile.empty() && options.format != Format::CSV) {
    message = "--nodes goes with the CSV edge list (.csv or --format csv)";
    return false;
  }
  if (!options.nodesFile.empty() && options.nodesFile == options.output) {
    message = "--nodes and --output name the same file";
    return false;
  }
  return true;
}

std::string helpText() {
  // The raw string is returned as laid out here, so its indentation is that of the output. The
  // text starts right after the parenthesis to avoid a blank first line, and a closing parenthesis
  // followed by a quote would end the literal early.
  return R"(Usage: dyadform [options] INPUT

Reads a table (CSV with a header row; - for standard input) and writes the two-part
graph of two of its columns: one node for each distinct text of the first column,
one for each distinct text of the second, and one edge for each row, from its first
text to its second, carrying the row's value of a third column and a label
"first->second".

Options:
  -o, --output FILE     where to write (- for standard output, the default); the
                        file appears only once complete
  -f, --format FORMAT   graphml, gexf, json (node-link), dot, csv (edge list) or svg;
                        by default taken from the output's extension, else graphml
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

Examples:
  dyadform examples/southern_women.csv -o women.graphml
  dyadform --part1 event --part2 woman --edge day examples/southern_women.csv -o events.gexf
  dyadform -d tab --type year=string papers.tsv -f csv -o edges.csv --nodes nodes.csv
  cut -d, -f1,2 table.csv | dyadform - -o drawing.svg

Exit status: 0 on success, 1 for bad input or a failure to read or write, 2 for a
wrong command line.
)";
}

}  // namespace dyadform
