/*
 * Describes the command's options once, as a table of rows that each hold names, help text and a
 * function reading a value into Options. parseOptions runs getopt_long over an argument list with
 * that table, and readOptions takes name and value pairs; both end in the same row functions,
 * which on bad input set a message and return false. The messages name an option through the
 * OptionSpelling passed in, so one function serves both callers. helpText lays the same rows out
 * for --help. The state of getopt_long's scan belongs to the whole process, so two parses must not
 * overlap.
 */
#include "app/Options.h"

#include <getopt.h>

#include "model/Backbone.h"
#include "model/Choices.h"
#include "model/Parts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace dyadform {

namespace {

// Both the key that groups rows and the heading that --help prints with a colon after it;
// Manual.cpp finds the groups again by this text. helpText names the two sections one by one, so a
// row under a third one would not be shown until it is added there.
constexpr const char* MAIN = "Options";
constexpr const char* SHAPING = "Table and result";

// getopt_long answers a long option with this code plus its index.
constexpr int LONG_CODE = 0x100;

// `text` broken into lines of at most 60 characters between words, as --help shows an
// option's help; a '\n' of its own always breaks.
std::string wrapped(const std::string& text) {
  // Words are added to `line`, which moves to `out` when the next one no longer fits. A word
  // longer than the width is not cut but gets a line to itself.
  constexpr std::size_t WIDTH = 60;
  std::string out, line;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find_first_of(" \n", start);
    std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The 1 is the space between: a line of 54 characters takes a word of 5 and is then full at
    // 60, while a word of 6 starts a new line.
    if (!line.empty() && line.size() + 1 + word.size() > WIDTH) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    if (end == std::string::npos) break;
    // The line is moved out even when empty, so two breaks in a row leave a blank line. The last
    // line is returned without a break.
    if (text[end] == '\n') {
      out += line + "\n";
      line.clear();
    }
    start = end + 1;
  }
  return out + line;
}

// "--name" of "--name=value".
std::string longNameOf(const std::string& argument) { return argument.substr(0, argument.find('=')); }

// "VALUE takes a, b or c (got "x")" for a value of a closed set.
template <typename Rows, typename T>
bool readChoice(const Rows& rows, const char* longName, const std::string& value, std::optional<T>& into,
                std::string& message, const OptionSpelling& spelling) {
  // `into` changes only on a match, so a refused value leaves the option as it was. The message
  // lists the table's own names, so a row added there is named here with no further edit.
  if (const auto* row = findChoice(rows, value)) {
    into = row->value;
    return true;
  }
  message = spelling.name(longName) + " takes " + listed(choiceNames(rows), " or ") + " (got \"" + value + "\")";
  return false;
}

// A whole number from `least` up to 2^32 - 1.
bool readCount(const char* longName, const std::string& value, std::uint32_t least, std::optional<std::uint32_t>& into,
               std::string& message, const OptionSpelling& spelling) {
  // from_chars takes no sign and no leading space, and reports a number too large for 32 bits
  // through `ec`. `ptr` must reach the end as well: for "12x" it reads 12 and stops at the x. An
  // empty value holds no digits and is refused too.
  std::uint32_t count = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, count);
  if (ec != std::errc() || ptr != end || count < least) {
    message = spelling.name(longName) + " takes a whole number from " + std::to_string(least) +
              ", for example 10 (got \"" + value + "\")";
    return false;
  }
  into = count;
  return true;
}

bool readDuration(const char* longName, const std::string& value, std::optional<Duration>& into, std::string& message,
                  const OptionSpelling& spelling) {
  Duration duration;
  if (!parseDuration(value, duration, message)) {
    message = spelling.name(longName) + ": " + message;
    return false;
  }
  into = duration;
  return true;
}

// The member to set is a template argument, which makes each readFlag<...> a plain function of the
// signature the table asks for. The value is ignored, so naming the flag is enough, and no value
// can turn it off.
template <bool Options::*flag>
bool readFlag(const std::string&, Options& options, std::string&, const OptionSpelling&) {
  options.*flag = true;
  return true;
}

// Keeps the text exactly as given, so a file or column that does not exist is not noticed here.
// parseOptions refuses an empty value before this reader runs.
template <std::optional<std::string> Options::*text>
bool readText(const std::string& value, Options& options, std::string&, const OptionSpelling&) {
  options.*text = value;
  return true;
}

// Takes three spelled-out names, or one character as it stands. "\\t" in the code is a backslash
// and a t, which is what a shell passes on for '\t' in quotes.
bool readDelimiter(const std::string& text, Options& options, std::string& message, const OptionSpelling&) {
  if (text == "tab" || text == "\\t" || text == "\t") {
    options.delimiter = '\t';
  } else if (text == "comma") {
    options.delimiter = ',';
  } else if (text == "semicolon") {
    options.delimiter = ';';
  } else if (text.size() == 1 && text[0] != '"' && text[0] != '\n' && text[0] != '\r' &&
             static_cast<unsigned char>(text[0]) < 0x80) {
    // One byte below 0x80 is one ASCII character; a character outside ASCII takes two bytes or
    // more in UTF-8 and fails the size test. The cast matters where char is signed, since a lone
    // byte from 0x80 up would be negative there and pass. A quote and the line breaks are kept out
    // because they already have a meaning in CSV.
    options.delimiter = text[0];
  } else {
    message = "the delimiter \"" + text +
              "\" is not one ASCII character other than a quote or a line break; use for example , ; tab";
    return false;
  }
  return true;
}

// Rows stand in the order that --help, the manual and the completions show, and parseOptions uses
// a row's position as its code. For the options read by readChoice, the choices, the help and the
// reader all draw on one table, so a value added to that table reaches all three.
std::vector<OptionInfo> makeTable() {
  const std::string parts = listed(partChoices(), " or ");
  std::vector<std::string> partPrefixes;
  for (const std::string& part : partChoices()) partPrefixes.push_back(part + ":");
  std::vector<std::string> compressors;
  std::vector<std::string> compressedNames;
  for (const CompressionInfo& row : compressionTable()) {
    // A row without a file extension stays out of both lists, which therefore match entry by
    // entry: the codecs to choose and the file names that choose them.
    if (row.extension == nullptr) continue;
    compressors.emplace_back(row.name);
    compressedNames.emplace_back(row.extension);
  }
  const std::string none = compressionName(Compression::NONE);
  std::vector<std::string> nodeListFormats;
  for (const FormatInfo& row : formatTable())
    if (row.nodeList) nodeListFormats.emplace_back(row.name);
  return {
      {'o', "output", "FILE", "", false, MAIN,
       "where to write (- for standard output, the default); the\n"
       "file appears only once complete",
       readText<&Options::output>, "needs a file name (or - for standard output)"},
      {'f', "format", "FORMAT", words(choiceSpellings(formatTable())), false, MAIN,
       wrapped(listed(choiceHelps(formatTable()), " or ") +
               ", in any letter case; by default taken from the output's extension, else " +
               formatTable().front().name),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling&) {
         Format format;
         if (!parseFormat(value, format)) {
           message = "unknown format \"" + value + "\"; use " + formatNames();
           return false;
         }
         options.format = format;
         return true;
       },
       nullptr},
      {'\0', "compress", "CODEC", words(choiceNames(compressionTable())), false, MAIN,
       wrapped("compress the output (and --nodes) with " + listed(compressors, " or ") + ", or not at all with " +
               none + " (default: by the file's name, " + listed(compressedNames, " or ") + ", as in -o edges.csv.gz)"),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         // A codec is also named by its extension ("gz").
         Compression compression;
         // parseCompression is tried first; readChoice then tries the table's names and writes the
         // message if that fails as well.
         if (parseCompression(value, compression)) {
           options.compress = compression;
           return true;
         }
         return readChoice(compressionTable(), "compress", value, options.compress, message, spelling);
       },
       nullptr},
      {'\0', "part1", "COLUMN", "", false, MAIN, "the column of the first part (default: the first column)",
       readText<&Options::part1>, nullptr},
      {'\0', "part2", "COLUMN", "", false, MAIN, "the column of the second part (default: the second column)",
       readText<&Options::part2>, nullptr},
      {'\0', "edge", "COLUMN", "", false, MAIN,
       "the column carried by the edges (default: the third column;\n"
       "with two columns, the framework's viewMetric, all 0)",
       readText<&Options::edge>, nullptr},
      {'d', "delimiter", "C", "", false, MAIN,
       "the cell delimiter: one character, or tab (also \\t), comma\n"
       "or semicolon (default: tab for a .tsv input, else a comma)",
       readDelimiter, nullptr},
      {'t', "type", "COL=TYPE", "", true, MAIN,
       wrapped("read a column as " + listed(choiceHelps(columnTypeTable()), " or ") +
               " instead of the type its cells\nshow (repeatable)"),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         // The last '=' separates, so a column name may hold one itself: "a=b=int" is column "a=b"
         // with type "int". npos is tested before it is used, since npos + 1 would wrap to 0 and
         // the whole text would be parsed as a type.
         std::size_t at = value.rfind('=');
         ColumnType type;
         if (at == std::string::npos || at == 0 || !parseColumnType(value.substr(at + 1), type)) {
           message = spelling.name("type") + " needs COLUMN=TYPE with TYPE one of " +
                     listed(choiceNames(columnTypeTable()), ", ") + " (got \"" + value + "\")";
           return false;
         }
         // One column given one type twice ("day=int", "day=integer") is given it once.
         std::pair<std::string, ColumnType> given(value.substr(0, at), type);
         // Only an equal pair is dropped. One column given two different types stays in the list
         // twice, as agreement between options is not judged here.
         if (std::find(options.types.begin(), options.types.end(), given) == options.types.end())
           options.types.push_back(std::move(given));
         return true;
       },
       nullptr},
      {'\0', "directed", nullptr, "", false, MAIN,
       "write the edges directed, from part 1 to part 2 (by default\n"
       "undirected, as the tools of bipartite graphs read them)",
       readFlag<&Options::directed>, nullptr},
      {'\0', "dot-labels", nullptr, "", false, MAIN,
       "with the " + std::string(formatName(Format::DOT)) + " format, write each edge's label too",
       readFlag<&Options::dotLabels>, nullptr},
      {'\0', "gexf-version", "V", words(choiceSpellings(gexfVersionTable())), false, MAIN,
       wrapped("with the " + std::string(formatName(Format::GEXF)) + " format, write GEXF " +
               listed(choiceHelps(gexfVersionTable()), " or ")),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         if (const GexfVersionInfo* row = findChoice(gexfVersionTable(), value)) {
           options.gexfVersion = row->value;
           return true;
         }
         message = spelling.name("gexf-version") + " takes " + listed(choiceNames(gexfVersionTable()), " or ") +
                   " (got \"" + value + "\")";
         return false;
       },
       nullptr},
      {'\0', "seed", "S", "", false, MAIN,
       wrapped("what is drawn at random is drawn from seed S, a whole number from 0 (by default 1): the " +
               std::string(formatName(Format::HTML)) + " format's layout and the samples of fdsm (--backbone " +
               backboneModelName(BackboneModel::FDSM) + "); one seed, one output"),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         std::uint64_t seed = 0;
         const char* end = value.data() + value.size();
         auto [ptr, ec] = std::from_chars(value.data(), end, seed);
         if (ec != std::errc() || ptr != end) {
           message = spelling.name("seed") + " takes a whole number from 0, for example 7 (got \"" + value + "\")";
           return false;
         }
         options.seed = seed;
         return true;
       },
       nullptr},
      {'\0', "nodes", "FILE", "", false, MAIN,
       wrapped("with the " + listed(nodeListFormats, " or ") + " format, also write the node list there"),
       readText<&Options::nodesFile>, "needs a file name"},
      {'\0', "plugins", "DIR", "", true, MAIN,
       "also load the plugins in DIR (repeatable); searched after\n"
       "lib/marvola/plugins beside the program and MARVOLA_PLUGIN_PATH",
       [](const std::string& value, Options& options, std::string&, const OptionSpelling&) {
         options.pluginDirectories.push_back(value);
         return true;
       },
       nullptr},
      {'\0', "threads", "N", "", false, MAIN,
       "spread the work over N threads (default: the cores the\n"
       "process may use); the output is the same whatever N, 1 is\n"
       "one thread",
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         // More threads than any machine's cores would only cost their stacks.
         constexpr std::uint32_t most = 1024;
         std::optional<std::uint32_t> count;
         std::uint64_t wide = 0;
         const char* end = value.data() + value.size();
         // Overflow still leaves `ptr` after the last digit, so `ptr == end` tells a number that
         // is merely huge from one with text behind it. "5000" is read as 5000 and is over 1024;
         // "99999999999999999999999" overflows 64 bits; both are too many.
         auto [ptr, ec] = std::from_chars(value.data(), end, wide);
         // A count past any integer of ours is too many threads, not no count.
         const bool tooMany =
             (ec == std::errc::result_out_of_range && ptr == end) || (ec == std::errc() && ptr == end && wide > most);
         // readCount is left to refuse zero and text that is no number; it is skipped when the
         // count is too high, as its message gives no upper limit.
         if (!tooMany && !readCount("threads", value, 1, count, message, spelling)) return false;
         if (tooMany) {
           message = spelling.name("threads") + " takes a whole number from 1 to " + std::to_string(most) + " (got \"" +
                     value + "\")";
           return false;
         }
         options.threads = count;
         return true;
       },
       nullptr},
      {'\0', "list", nullptr, "", false, MAIN, "print the loaded plugins and their parameters",
       readFlag<&Options::list>, nullptr},
      {'q', "quiet", nullptr, "", false, MAIN, "print nothing on standard error but errors", readFlag<&Options::quiet>,
       nullptr},
      {'h', "help", nullptr, "", false, MAIN, "print this help", readFlag<&Options::help>, nullptr},
      {'V', "version", nullptr, "", false, MAIN, "print the version", readFlag<&Options::version>, nullptr},
      {'\0', "split", "COL=SEP", "", true, SHAPING,
       "a cell of COL holding several values separated by SEP gives\n"
       "one record per value (repeatable; with both part columns\n"
       "split, every pair of their values)",
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling&) {
         SplitRule rule;
         if (!parseSplitRule(value, rule, message)) return false;
         options.splits.push_back(rule);
         return true;
       },
       nullptr},
      {'\0', "trim", nullptr, "", false, SHAPING, "strip white space around each split value", readFlag<&Options::trim>,
       nullptr},
      {'\0', "edges", "POLICY", words(choiceNames(edgePolicyTable())), false, SHAPING,
       wrapped(listed(choiceHelps(edgePolicyTable()), " or ")),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         return readChoice(edgePolicyTable(), "edges", value, options.edges, message, spelling);
       },
       nullptr},
      {'\0', "aggregate", "AGG", words(choiceNames(aggregateTable())), false, SHAPING,
       wrapped("how merge combines the pair's edge values: " + listed(choiceHelps(aggregateTable()), ", ") +
               "; default sum for a numeric column, else first"),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         return readChoice(aggregateTable(), "aggregate", value, options.aggregate, message, spelling);
       },
       nullptr},
      {'\0', "project", "PART", words(partChoices()), false, SHAPING,
       wrapped("write the one-part projection on " + parts + " instead:\ntwo nodes joined when they share a neighbour"),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         unsigned char part;
         if (!parsePartChoice(value, part)) {
           message = spelling.name("project") + " takes " + listed(partChoices(), " or ") + " (got \"" + value + "\")";
           return false;
         }
         options.projectPart = part;
         return true;
       },
       nullptr},
      {'\0', "weight", "W", words(choiceNames(projectionWeightTable())), false, SHAPING,
       wrapped("the projection's edge weight: " + listed(choiceHelps(projectionWeightTable()), " or ")),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         return readChoice(projectionWeightTable(), "weight", value, options.weight, message, spelling);
       },
       nullptr},
      {'\0', "min-weight", "X", "", false, SHAPING, "keep only projected edges of weight X or more",
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         double minimum = 0;
         const char* end = value.data() + value.size();
         auto [ptr, ec] = std::from_chars(value.data(), end, minimum);
         // from_chars also accepts the words "inf" and "nan". NaN is refused because no weight
         // compares as equal to or above it, so "X or more" would mean nothing; infinity and
         // negative numbers pass.
         if (ec != std::errc() || ptr != end || std::isnan(minimum)) {
           message = spelling.name("min-weight") + " takes a number, for example 2 or 0.25 (got \"" + value + "\")";
           return false;
         }
         options.minWeight = minimum;
         return true;
       },
       nullptr},
      {'\0', "top-k", "K", "", false, SHAPING,
       "keep only each projected node's K heaviest edges (an edge\n"
       "stays when it is among those of either end; ties go to the\n"
       "node met first)",
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         return readCount("top-k", value, 1, options.topK, message, spelling);
       },
       nullptr},
      {'\0', "shared", "N", "", false, SHAPING,
       "give each projected edge its number of shared neighbours\n"
       "(shared) and the texts of the first N of them, joined by ;\n"
       "(shared_list, left out for 0)",
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         // Zero is allowed here, unlike for --top-k: it asks for the number of shared neighbours
         // without their texts.
         return readCount("shared", value, 0, options.shared, message, spelling);
       },
       nullptr},
      {'\0', "estimate", nullptr, "", false, SHAPING,
       "print the projection's number of edges and the memory it\n"
       "needs, and write nothing",
       readFlag<&Options::estimate>, nullptr},
      {'\0', "backbone", "MODEL", words(choiceNames(backboneModelTable())), false, SHAPING,
       wrapped("keep only the projected edges significant under MODEL: " +
               listed(choiceHelps(backboneModelTable()), ", ") + "; each carries its p_value"),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         return readChoice(backboneModelTable(), "backbone", value, options.backbone, message, spelling);
       },
       nullptr},
      {'\0', "alpha", "A", "", false, SHAPING, "the backbone's level: above 0 and at most 1 (default 0.05)",
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         double alpha = 0;
         const char* end = value.data() + value.size();
         auto [ptr, ec] = std::from_chars(value.data(), end, alpha);
         // Written as a negated range so that NaN, for which both comparisons are false, is
         // refused along with 0 and anything above 1.
         if (ec != std::errc() || ptr != end || !(alpha > 0 && alpha <= 1)) {
           message = spelling.name("alpha") + " takes a number above 0 and at most 1, for example 0.01 (got \"" +
                     value + "\")";
           return false;
         }
         options.alpha = alpha;
         return true;
       },
       nullptr},
      {'\0', "correction", "C", words(choiceNames(correctionTable())), false, SHAPING,
       wrapped("how the backbone's level is corrected for testing every pair of the projected part: " +
               listed(choiceHelps(correctionTable()), " or ")),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         return readChoice(correctionTable(), "correction", value, options.correction, message, spelling);
       },
       nullptr},
      {'\0', "trials", "N", "", false, SHAPING,
       wrapped("the samples fdsm draws (--backbone " + std::string(backboneModelName(BackboneModel::FDSM)) +
               "), a whole number from 1 (default " + std::to_string(DEFAULT_TRIALS) +
               "); its smallest p-value is 1 / (1 + N)"),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         // At least one sample is needed. By the formula in the help, 19 samples give 1 / (1 + 19)
         // = 0.05 as the smallest p-value, so a stricter level needs more of them.
         return readCount("trials", value, 1, options.trials, message, spelling);
       },
       nullptr},
      {'\0', "tail", "T", words(choiceNames(sdsmTailTable())), false, SHAPING,
       wrapped("with --backbone sdsm, how it finds the upper tail of each pair's count of shared neighbours: " +
               listed(choiceHelps(sdsmTailTable()), " or ")),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         return readChoice(sdsmTailTable(), "tail", value, options.tail, message, spelling);
       },
       nullptr},
      {'\0', "node-attr", "[part1:|part2:]COL[=RULE]", "", true, SHAPING,
       wrapped("give each node COL's value over the rows it stands for:\n" +
               listed(choiceHelps(nodeRuleTable()), " or ") + "; with " + listed(partPrefixes, " or ") +
               ", only the nodes of that part (repeatable)"),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling&) {
         NodeAttributeRule rule;
         if (!parseNodeAttributeRule(value, rule, message)) return false;
         options.nodeAttributes.push_back(rule);
         return true;
       },
       nullptr},
      {'\0', "time", "COLUMN", "", false, SHAPING,
       wrapped("read COLUMN as the times of the records: ISO 8601 dates or date-times (an offset taken to UTC, "
               "none as UTC), or numbers (years, steps); each edge carries its time, each node its first_time "
               "and last_time, and merged edges their pair's; GEXF is then dynamic"),
       readText<&Options::time>, nullptr},
      {'\0', "time-unit", "UNIT", words(choiceNames(timeUnitTable())), false, SHAPING,
       wrapped("with --time, the column's numbers count " + listed(choiceHelps(timeUnitTable()), " or ") +
               " since 1970-01-01T00:00:00Z"),
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         return readChoice(timeUnitTable(), "time-unit", value, options.timeUnit, message, spelling);
       },
       nullptr},
      {'\0', "window", "W", "", false, SHAPING,
       "with --time and --project, one projection per time window of\n"
       "length W (30d, 12h, 1y; a number for times that are numbers):\n"
       "the first starts at the earliest time, each next one --step\n"
       "later; written as one CSV with window_start and window_end,\n"
       "or one dynamic GEXF",
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         return readDuration("window", value, options.window, message, spelling);
       },
       nullptr},
      {'\0', "step", "S", "", false, SHAPING,
       "with --window, the time from one window's start to the next's\n(default: the window's length)",
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         return readDuration("step", value, options.step, message, spelling);
       },
       nullptr},
      {'\0', "within", "D", "", false, SHAPING,
       "with --time and --project, join two nodes only for the\n"
       "neighbours they met less than D apart (30d, 12h; a number for\n"
       "times that are numbers); the weight counts those neighbours",
       [](const std::string& value, Options& options, std::string& message, const OptionSpelling& spelling) {
         return readDuration("within", value, options.within, message, spelling);
       },
       nullptr},
  };
}

// Whether two values of a single-valued option mean the same: "csv" and "CSV" are one
// format, "," and "comma" one delimiter, "1" and "1.0" one weight. Files and columns are
// named as written.
bool sameMeaning(const OptionInfo& info, const std::string& first, const std::string& second) {
  // Equal texts need no parsing. Others are read into two blank Options by the row's own reader,
  // and the field it fills is compared, so the caller's options are not touched.
  if (first == second) return true;
  Options a, b;
  std::string ignored;
  // A value that cannot be read counts as different, so after a good first value a bad second one
  // is reported as given twice. From here on, both values are known to have been read.
  if (first.empty() || second.empty() || !info.read(first, a, ignored, commandLineSpelling()) ||
      !info.read(second, b, ignored, commandLineSpelling()))
    return false;
  // A name not listed falls through to false, leaving identical text as the only match. A new
  // option whose value can be spelled in several ways needs a line here.
  const std::string_view name = info.longName;
  if (name == "format") return a.format == b.format;
  if (name == "compress") return a.compress == b.compress;
  if (name == "delimiter") return a.delimiter == b.delimiter;
  if (name == "edges") return a.edges == b.edges;
  if (name == "aggregate") return a.aggregate == b.aggregate;
  if (name == "project") return a.projectPart == b.projectPart;
  if (name == "weight") return a.weight == b.weight;
  if (name == "min-weight") return a.minWeight == b.minWeight;
  if (name == "top-k") return a.topK == b.topK;
  if (name == "shared") return a.shared == b.shared;
  if (name == "seed") return a.seed == b.seed;
  if (name == "trials") return a.trials == b.trials;
  if (name == "threads") return a.threads == b.threads;
  if (name == "time-unit") return a.timeUnit == b.timeUnit;
  if (name == "gexf-version") return a.gexfVersion == b.gexfVersion;
  if (name == "window" || name == "step" || name == "within") {
    const std::optional<Duration>& x = name == "window" ? a.window : name == "step" ? a.step : a.within;
    const std::optional<Duration>& y = name == "window" ? b.window : name == "step" ? b.step : b.within;
    // "30d" and "720h" are one length; a bare number is its amount.
    if (x->bare || y->bare) return x->bare == y->bare && x->amount == y->amount;
    // Months are compared apart from microseconds, since a month has no fixed length: 30 days and
    // 720 hours are both 2592000000000 microseconds, but neither equals one month.
    return x->months == y->months && x->microseconds == y->microseconds;
  }
  return false;
}

// The rules between the arguments themselves, once every one is read: one input. What
// the options mean together is the plan's to check.
bool checkArguments(const std::vector<std::string>& positional, Options& options, std::string& message) {
  // With --help or --version no input is needed and none is stored, so `options.input` keeps what
  // it held.
  if (options.help || options.version) return true;
  if (positional.size() > 1) {
    message = "one input file is expected, got " + std::to_string(positional.size()) + " (\"" + positional[0] +
              "\", \"" + positional[1] + "\"...); see dyadform --help";
    return false;
  }
  if (positional.empty()) {
    if (options.list) return true;
    // Read but not set in this code, so the caller must fill it in before parsing. On a terminal,
    // reading standard input would wait for someone to type.
    if (options.standardInputIsTerminal) {
      message = "no input file; name a CSV file (or - for standard input); see dyadform --help";
      return false;
    }
  }
  // Standard input is "-" whether it was named or left out, so the code that opens the input has
  // one case to handle.
  const std::string input = positional.empty() ? std::string("-") : positional[0];
  // Reached by an empty argument, such as a quoted shell variable that is not set.
  if (input.empty()) {
    message = "the input file name is empty; name a CSV file (or - for standard input)";
    return false;
  }
  options.input = input;
  return true;
}

// Left column of an option in --help: "  -o, --output FILE".
std::string helpName(const OptionInfo& option) {
  std::string name = "  ";
  // The four spaces stand in for "-o, ", so the long names line up in one column.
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
    // At least two spaces must separate name and help. "  -o, --output FILE" has 19 characters and
    // is padded with 5; "      --gexf-version V" has 22 and just fits; a longer name gets its own
    // line, and all its help goes below.
    if (name.size() + 2 > COLUMN) {
      text += name + "\n";
      first = false;
    }
    // A short name is printed with the first line of help, so its row must not have an empty help
    // or it would vanish from the list. A break at the very end of the help adds no blank line.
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

// Built once, at the first call, and not changed after that, so references and pointers to its
// rows stay valid until the program ends; findOption and parseOptions rely on this.
const std::vector<OptionInfo>& optionTable() {
  static const std::vector<OptionInfo> table = makeTable();
  return table;
}

// The name comes without its dashes and must be complete: "min-weight", not "--min-weight" or
// "min". The result is null for an unknown name, and otherwise points into the table, which owns
// it.
const OptionInfo* findOption(std::string_view longName) {
  for (const OptionInfo& option : optionTable())
    if (longName == option.longName) return &option;
  return nullptr;
}

namespace {

std::string commandLineName(std::string_view longName) { return "--" + std::string(longName); }

std::string commandLineGiven(std::string_view longName, std::string_view value) {
  return commandLineName(longName) + " " + std::string(value);
}

// The first three names differ by more than punctuation and are handled before the general rule,
// which turns dashes into underscores, as in min_weight. These names serve messages: readOptions
// still looks an option up as "min-weight".
std::string keywordName(std::string_view longName) {
  if (longName == "type") return "types";
  if (longName == "node-attr") return "node_attrs";
  if (longName == "output") return "path";
  std::string name(longName);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

std::string keywordGiven(std::string_view longName, std::string_view value) {
  return keywordName(longName) + "=\"" + std::string(value) + "\"";
}

}  // namespace

const OptionSpelling& commandLineSpelling() {
  static const OptionSpelling spelling{commandLineName, commandLineGiven};
  return spelling;
}

const OptionSpelling& keywordSpelling() {
  static const OptionSpelling spelling{keywordName, keywordGiven};
  return spelling;
}

// Works in three steps: describe the table to getopt_long, read the arguments one by one through
// the row functions, then check the inputs. It stops at the first error with `message` set, and
// `options` may by then hold the values read before it, so the caller should use them only after a
// true result.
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
    // The code is the row's position plus 0x100, above any one-byte character, so it cannot be
    // mistaken for a short option or for the codes 1, ':' and '?'.
    longOptions.push_back(
        {info.longName, info.valueName != nullptr ? required_argument : no_argument, nullptr, LONG_CODE + int(k)});
  }
  // getopt_long finds the end of the array by this entry of zeros.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // getopt_long wants writable strings; a copy keeps `arguments` as it is.
  std::vector<std::string> copies;
  copies.reserve(arguments.size() + 1);
  copies.emplace_back("dyadform");
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(copies.size() + 1);
  // The pointers are taken once `copies` is complete, because growing the vector could move its
  // strings; it must not change while argv is in use.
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
  // Silences getopt_long's own messages; the ones below take their place.
  opterr = 0;
  for (;;) {
    // The argument getopt_long reads now: a bundle of short options is read one letter
    // per call with optind still on it.
    const int at = optind == 0 ? 1 : optind;
    // Copied before the call, which moves optind on. As the leading "-" keeps the arguments in
    // their order, the one at optind is the one read next. The last call may start past the end,
    // hence the empty string.
    const std::string token = at < argc ? copies[std::size_t(at)] : std::string();
    const int c = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (c == -1) break;
    const bool isLong = token.compare(0, 2, "--") == 0;
    // The code 1 marks an argument that is no option, including a lone "-".
    if (c == 1) {
      positional.emplace_back(optarg);
      continue;
    }
    if (c == '?' || c == ':') {
      // For a short option getopt_long leaves the letter in optopt, which picks it out of a bundle
      // such as "-qx".
      if (!isLong) {
        std::string name{'-', char(optopt)};
        message = c == ':' ? "option " + name + " needs a value; see dyadform --help"
                           : "unknown option " + name + "; see dyadform --help";
        return false;
      }
      std::string name = longNameOf(token);
      // getopt_long answers '?' both for a name it does not know and for a value given to a flag.
      // Looking up the typed name tells them apart: "--quiet=yes" is a known option that takes no
      // value. An abbreviation is not found and counts as unknown, as it does further down.
      if (findOption(std::string_view(name).substr(2)) == nullptr) {
        message = "unknown option " + name + "; see dyadform --help";
      } else if (c == ':') {
        message = "option " + name + " needs a value; see dyadform --help";
      } else {
        message = "option " + name + " takes no value; see dyadform --help";
      }
      return false;
    }
    const OptionInfo& info = table[std::size_t(c >= LONG_CODE ? c - LONG_CODE : shortIndex(c))];
    // The spelling the user typed, "-o" or "--output", so that messages show it as written.
    std::string name = isLong ? longNameOf(token) : std::string{'-', char(c)};
    // getopt_long takes any unambiguous abbreviation; only the full name is an option here.
    if (isLong && name.compare(2, std::string::npos, info.longName) != 0) {
      message = "unknown option " + name + "; see dyadform --help";
      return false;
    }
    if (info.valueName == nullptr) {
      if (!info.read(std::string(), options, message, commandLineSpelling())) return false;
      continue;
    }
    const std::string value = optarg;
    // Two different values of a single-valued option: which one was meant is not ours to
    // guess. The same value again, however spelled, changes nothing.
    std::optional<std::string>& earlier = given[std::size_t(&info - table.data())];
    if (!info.repeatable && earlier && !sameMeaning(info, *earlier, value)) {
      message = name + " is given twice, as \"" + *earlier + "\" and as \"" + value + "\"; give it once";
      return false;
    }
    earlier = value;
    // Tested before the reader runs, so no value option's reader sees an empty text from the
    // command line, and a row may supply its own wording, as --output does.
    if (value.empty()) {
      message = "option " + name + " " +
                (info.whenEmpty != nullptr ? info.whenEmpty : "needs a value, not an empty one; see dyadform --help");
      return false;
    }
    if (!info.read(value, options, message, commandLineSpelling())) return false;
  }
  // After "--", every argument is an input.
  for (int i = optind; i < argc; ++i) positional.push_back(copies[std::size_t(i)]);
  // Comes last because inputs and options may stand in any order, and --help after two file names
  // must still win.
  return checkArguments(positional, options, message);
}

// Names are the table's long names without dashes. Nothing here looks for an option given twice: a
// later value replaces an earlier one, and a repeatable option adds to its list. No input is
// chosen either, as checkArguments is not called. A failure leaves the values read before it in
// `options`.
bool readOptions(const std::vector<std::pair<std::string, std::string>>& values, Options& options, std::string& message,
                 const OptionSpelling& spelling) {
  for (const auto& [longName, value] : values) {
    const OptionInfo* info = findOption(longName);
    if (info == nullptr) {
      message = "unknown option " + spelling.name(longName);
      return false;
    }
    if (!info->read(value, options, message, spelling)) return false;
  }
  return true;
}

// Manual.cpp cuts this text apart again, so its shape matters: the usage on the first line, the
// description next, each title at the left margin with a colon at its end, and "Exit status: "
// after a blank line with text on the same line. helpSection ends with a line break, so one more
// leaves the blank line between sections.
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
  dyadform --time rated --edges merge ratings.csv -o timeline.gexf
  dyadform --project part2 --weight newman --min-weight 0.5 examples/southern_women.csv -o events.graphml

Exit status: 0 on success, 1 for bad input or a failure to read or write, 2 for a
wrong command line.
)";
}

}  // namespace dyadform
