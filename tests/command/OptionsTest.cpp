// The command line: how arguments are read, the usage errors word for word (of the
// parsing and of the plan made of it, as the command runs them), and the help and the
// README against the declarations.
#include "app/Options.h"

#include "app/Plan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace dyadform;

// What was given, in a fixed order; what was not given does not appear.
std::string describe(const Options& o) {
  // Each value that is present is written with a blank before it, and the last statement cuts the
  // first blank: "in.csv -q" first builds " input=in.csv quiet". The order is that of the
  // statements here, not of the command line, so the expected strings in the tests have to follow
  // it.
  std::ostringstream out;
  // The optional tells "not given" from "given": an empty text that was stored would still show,
  // as "name=", while an absent one adds nothing.
  auto text = [&](const char* name, const std::optional<std::string>& value) {
    if (value) out << ' ' << name << '=' << *value;
  };
  text("input", o.input);
  text("output", o.output);
  // Enumerated values are printed through the library's own name functions, so an expected string
  // holds the one canonical name whatever was typed: "-f GV" shows as format=dot and "--compress
  // gz" as compress=gzip.
  if (o.format) out << " format=" << formatName(*o.format);
  if (o.compress) out << " compress=" << compressionName(*o.compress);
  text("part1", o.part1);
  text("part2", o.part2);
  text("edge", o.edge);
  // A tab is spelled out so that it can be seen in a failure message. Both branches build a
  // std::string because the conditional needs one common type.
  if (o.delimiter) out << " delimiter=" << (*o.delimiter == '\t' ? std::string("TAB") : std::string(1, *o.delimiter));
  // The column and its type are joined with ':' rather than '=', so a column name that holds '='
  // stays readable: "y=z=bool" shows as y=z:boolean.
  for (const auto& [column, type] : o.types) out << " type=" << column << ':' << columnTypeName(type);
  for (const std::string& directory : o.pluginDirectories) out << " plugins=" << directory;
  text("nodes", o.nodesFile);
  // The separator is printed raw, blanks included. For "--split=b=, " the text is "split=b:, " and
  // the next item brings its own blank, which is why an expected string below has two blanks in a
  // row.
  for (const SplitRule& rule : o.splits) out << " split=" << rule.column << ':' << rule.separator;
  if (o.edges) out << " edges=" << (*o.edges == EdgePolicy::MERGE ? "merge" : "keep");
  if (o.aggregate) out << " aggregate=" << aggregateName(*o.aggregate);
  // The part is stored counting from zero and named counting from one, so a stored 1 prints as
  // part2. The conversion to int makes the sum print as a number whatever small type holds the
  // part.
  if (o.projectPart) out << " project=part" << int(*o.projectPart) + 1;
  if (o.weight) out << " weight=" << projectionWeightName(*o.weight);
  // The stream's default number format drops trailing zeros and exponents that are not needed, so
  // 1, 1.0 and 1e0 all show as min-weight=1.
  if (o.minWeight) out << " min-weight=" << *o.minWeight;
  // A rule left out on the command line still shows here, as the default the parsing filled in:
  // "--node-attr c" gives node-attr=c:first.
  for (const NodeAttributeRule& rule : o.nodeAttributes)
    out << " node-attr=" << rule.column << ':' << nodeRuleName(rule.rule);
  text("time", o.time);
  if (o.timeUnit) out << " time-unit=" << timeUnitName(*o.timeUnit);
  if (o.gexfVersion) out << " gexf-version=" << gexfVersionName(*o.gexfVersion);
  // Only the first element spells out std::pair; the other braces convert to its type, a bool and
  // a text. A flag has to be in this list for the tests that compare descriptions to notice it,
  // whether it is set rightly or by mistake.
  for (auto [flag, name] : {std::pair{o.list, "list"},
                            {o.help, "help"},
                            {o.version, "version"},
                            {o.quiet, "quiet"},
                            {o.trim, "trim"},
                            {o.estimate, "estimate"}})
    if (flag) out << ' ' << name;
  std::string result = out.str();
  // With nothing given the string is empty, and substr(1) on an empty string would throw, so that
  // case is returned as it is.
  return result.empty() ? result : result.substr(1);
}

// A command line that must parse, without the program's name, and the text describe() has to give
// for the result.
struct Accepted {
  std::vector<std::string> args;
  std::string options;
};

// The whole description is compared, so an option that gets set without being asked for fails a
// row just as a missing one does. Only the parsing runs here, not the plan: a row shows what was
// read, not that the command would go on to work with it.
TEST(OptionsTest, ReadsWhatWasGivenAndNothingElse) {
  // In "-qf csv" the q takes no value and f, the last of the bundle, takes the next argument; in
  // "-qfcsv" the rest of the bundle is the value. Repeats are judged by what they mean: "day=int"
  // and "day=integer" leave one type entry. With --help, two inputs are no error, and neither of
  // them is kept.
  for (const Accepted& c : std::vector<Accepted>{
           {{"in.csv"}, "input=in.csv"},
           // Values after '=' or as the next argument; a column name may hold '=' (the type
           // is after the last); a value may start with '-'.
           {{"--part1=a", "--part2", "b", "--edge", "-c", "-d", "tab", "--type", "x=int", "-t", "y=z=bool", "--plugins",
             "/p", "-o", "out.GEXF", "in.csv", "-q"},
            "input=in.csv output=out.GEXF part1=a part2=b edge=-c delimiter=TAB type=x:integer type=y=z:boolean "
            "plugins=/p quiet"},
           // Bundled short options, an attached value, "-" for both ends.
           {{"-qf", "csv", "-"}, "input=- format=csv quiet"},
           {{"-qfcsv", "-oout.txt", "in.csv"}, "input=in.csv output=out.txt format=csv quiet"},
           {{"-o-", "-"}, "input=- output=-"},
           {{"-o", "-", "-"}, "input=- output=-"},
           // After "--" every argument is the input, even one that looks like an option.
           {{"--", "-odd.csv"}, "input=-odd.csv"},
           {{"-q", "--", "--list"}, "input=--list quiet"},
           // A single-valued option given the same value twice takes it once; the
           // repeatable ones add up.
           {{"--part1", "a", "--part1=a", "in.csv"}, "input=in.csv part1=a"},
           {{"-o", "x.csv", "--output", "x.csv", "-q", "-q", "in.csv"}, "input=in.csv output=x.csv quiet"},
           {{"--split", "a=;", "--split=b=, ", "--node-attr", "c", "--node-attr=c=list", "--plugins", "x", "--plugins",
             "y", "in.csv"},
            "input=in.csv plugins=x plugins=y split=a:; split=b:,  node-attr=c:first node-attr=c:list"},
           {{"--split", "a=;", "--trim", "in.csv"}, "input=in.csv split=a:; trim"},
           {{"--edges=merge", "--aggregate", "mean", "in.csv"}, "input=in.csv edges=merge aggregate=mean"},
           {{"--edges", "keep", "in.csv"}, "input=in.csv edges=keep"},
           {{"--project", "part2", "--weight", "jaccard", "--min-weight", "-0.5", "--estimate", "-f", "mtx", "in.csv"},
            "input=in.csv format=mtx project=part2 weight=jaccard min-weight=-0.5 estimate"},
           // One value spelled two ways is one value; one type given a column twice, too.
           {{"-f", "csv", "-f", "CSV", "-d", ",", "-d", "comma", "in.csv"}, "input=in.csv format=csv delimiter=,"},
           {{"-f", "dot", "--format", "gv", "-d", "\\t", "-d", "tab", "in.csv"},
            "input=in.csv format=dot delimiter=TAB"},
           {{"--project", "part1", "--min-weight", "1", "--min-weight", "1.0", "--min-weight=1e0", "in.csv"},
            "input=in.csv project=part1 min-weight=1"},
           {{"-t", "day=int", "-t", "day=integer", "in.csv"}, "input=in.csv type=day:integer"},
           // The documented other names.
           {{"-f", "GV", "-d", "\\t", "-t", "a=str", "-t", "b=float", "in.csv"},
            "input=in.csv format=dot delimiter=TAB type=a:string type=b:double"},
           {{"-d", "semicolon", "-f", "Json", "in.csv"}, "input=in.csv format=json delimiter=;"},
           {{"-d", "comma", "in.csv"}, "input=in.csv delimiter=,"},
           {{"--compress", "gz", "in.csv"}, "input=in.csv compress=gzip"},
           {{"--compress=bz2", "in.csv"}, "input=in.csv compress=bzip2"},
           {{"--compress", "none", "in.csv"}, "input=in.csv compress=none"},
           {{"-d", "|", "in.csv"}, "input=in.csv delimiter=|"},
           {{"-o", "x.csv", "--nodes", "n.csv", "in.csv"}, "input=in.csv output=x.csv nodes=n.csv"},
           {{"--time", "when", "--time-unit=ms", "--time-unit", "ms", "in.csv"}, "input=in.csv time=when time-unit=ms"},
           {{"--gexf-version", "1.2draft", "--gexf-version=1.2", "in.csv"}, "input=in.csv gexf-version=1.2"},
           // --help, --version and --list need no input.
           {{"--list"}, "list"},
           {{"-h"}, "help"},
           {{"a.csv", "b.csv", "--help"}, "help"},
           {{"-V"}, "version"},
       }) {
    // The options and the message are new for each row, so nothing read from one row can show up
    // in the description of the next.
    Options o;
    std::string message;
    // A failed row does not stop the loop, so one run reports all the rows that are wrong; the
    // expected text printed with it tells which row it was.
    EXPECT_TRUE(parseOptions(c.args, o, message)) << c.options << ": " << message;
    EXPECT_EQ(describe(o), c.options);
  }
}

// An explicit -f wins over the name: x.csv with "-f json" is JSON. Without it the extension
// decides, in any case of letters and looking through a compression suffix, so View.HTML.gz is
// HTML. Without a name, or with "-" for standard output, the format is GraphML.
TEST(OptionsTest, FormatFromTheOptionTheExtensionOrGraphML) {
  struct Case {
    std::vector<std::string> args;
    Format format;
  };
  // The name "dir.d/x.json" holds a dot in its directory, which must not be taken for the start of
  // the extension. "x.out" has no known extension and passes because -f settles the format before
  // the name would have to.
  for (const Case& c : std::vector<Case>{{{"in.csv"}, Format::GRAPHML},
                                         {{"in.csv", "-o", "-"}, Format::GRAPHML},
                                         {{"in.csv", "-o", "x.dot"}, Format::DOT},
                                         {{"in.csv", "-o", "x.gv"}, Format::DOT},
                                         {{"in.csv", "-o", "X.GEXF"}, Format::GEXF},
                                         {{"in.csv", "-o", "dir.d/x.json"}, Format::JSON},
                                         {{"in.csv", "-o", "x.out", "-f", "svg"}, Format::SVG},
                                         {{"in.csv", "-o", "view.htm"}, Format::HTML},
                                         {{"in.csv", "-o", "View.HTML.gz"}, Format::HTML},
                                         {{"in.csv", "-f", "Html"}, Format::HTML},
                                         {{"in.csv", "-o", "x.csv", "-f", "json"}, Format::JSON},
                                         {{"-", "-f", "csv"}, Format::CSV}}) {
    Options o;
    std::string message;
    // Parsing comes first because the plan is made from its result. A failure of either ends the
    // test, since the format of a plan that was not made would mean nothing.
    ASSERT_TRUE(parseOptions(c.args, o, message)) << message;
    Plan plan;
    ASSERT_TRUE(planFromOptions(o, plan, message)) << message;
    EXPECT_EQ(plan.format, c.format) << c.args.back();
  }
}

// A command line that must be refused and the complete message, compared character by character
// rather than searched for a part.
struct Refused {
  std::vector<std::string> args;
  std::string message;
};

// Why the command refuses `args`: its parsing, else its plan; empty when both accept it.
std::string refusal(const std::vector<std::string>& args) {
  Options o;
  std::string message;
  // A parsing error ends the matter here, so a command line with a bad value and a bad combination
  // of options is reported for the bad value.
  if (!parseOptions(args, o, message)) return message;
  Plan plan;
  // The order of the tests matters: with help, version or no input (as with --list) the plan is
  // never asked for, and the command line counts as accepted. The last line is therefore reached
  // only when the plan failed, and the message is the plan's.
  if (o.help || o.version || !o.input || planFromOptions(o, plan, message)) return std::string();
  return message;
}

// A row that is accepted by mistake yields an empty text, which matches no expected message, so it
// fails like a wrong wording. Changing a message in the program means changing it here too, down
// to its punctuation.
TEST(OptionsTest, UsageErrorsWordForWord) {
  // Not every message ends in this hint, so each row adds it or leaves it out, and a hint gained
  // or lost by a message makes its row fail.
  const std::string help = "; see dyadform --help";
  // "-t=" is not an empty value: what follows a short option is its value, here "=", so it fails
  // as COLUMN=TYPE, while "--type=" is empty. For values that disagree the message uses the later
  // spelling of the option: "-o" and then "--output=" is told as --output. In the last rows,
  // unknown options are met in command line order, but faults between options follow a fixed
  // order: --trim is told before --weight, though it was given after it.
  for (const Refused& c : std::vector<Refused>{
           {{}, "no input file; name a CSV file (or - for standard input)" + help},
           {{"a.csv", "b.csv", "c.csv"}, "one input file is expected, got 3 (\"a.csv\", \"b.csv\"...)" + help},
           {{"a.csv", "--", "-b"}, "one input file is expected, got 2 (\"a.csv\", \"-b\"...)" + help},
           {{""}, "the input file name is empty; name a CSV file (or - for standard input)"},
           // Unknown options, abbreviations included: only the full name is an option.
           {{"a.csv", "-x"}, "unknown option -x" + help},
           {{"a.csv", "-qx"}, "unknown option -x" + help},
           {{"a.csv", "--frobnicate=2"}, "unknown option --frobnicate" + help},
           {{"a.csv", "--proj", "part1"}, "unknown option --proj" + help},
           {{"a.csv", "--part=a"}, "unknown option --part" + help},
           {{"a.csv", "--qui"}, "unknown option --qui" + help},
           {{"a.csv", "--qui=1"}, "unknown option --qui" + help},
           // Values missing, empty, or given to an option that takes none.
           {{"a.csv", "--part1"}, "option --part1 needs a value" + help},
           {{"a.csv", "-qf"}, "option -f needs a value" + help},
           {{"a.csv", "--quiet=yes"}, "option --quiet takes no value" + help},
           {{"a.csv", "--trim="}, "option --trim takes no value" + help},
           {{"a.csv", "-o", ""}, "option -o needs a file name (or - for standard output)"},
           {{"a.csv", "--output="}, "option --output needs a file name (or - for standard output)"},
           {{"a.csv", "-f", "csv", "--nodes="}, "option --nodes needs a file name"},
           {{"a.csv", "--part1="}, "option --part1 needs a value, not an empty one" + help},
           {{"a.csv", "--part2", ""}, "option --part2 needs a value, not an empty one" + help},
           {{"a.csv", "--edge="}, "option --edge needs a value, not an empty one" + help},
           {{"a.csv", "-d", ""}, "option -d needs a value, not an empty one" + help},
           {{"a.csv", "-t="}, "--type needs COLUMN=TYPE with TYPE one of string, integer, double, boolean (got \"=\")"},
           {{"a.csv", "--type="}, "option --type needs a value, not an empty one" + help},
           {{"a.csv", "--plugins="}, "option --plugins needs a value, not an empty one" + help},
           {{"a.csv", "--split="}, "option --split needs a value, not an empty one" + help},
           {{"a.csv", "--node-attr="}, "option --node-attr needs a value, not an empty one" + help},
           {{"a.csv", "--min-weight="}, "option --min-weight needs a value, not an empty one" + help},
           {{"a.csv", "-f", ""}, "option -f needs a value, not an empty one" + help},
           // Values that do not read.
           {{"a.csv", "--format", "xls"},
            "unknown format \"xls\"; use graphml, gexf, json, dot, csv, svg, pajek, mtx or html"},
           {{"a.csv", "-f", "xml"},
            "unknown format \"xml\"; use graphml, gexf, json, dot, csv, svg, pajek, mtx or html"},
           {{"a.csv", "-o", "x.dat"},
            "cannot tell the format from the name \"x.dat\"; end it in .graphml, .gexf, .json, .dot, .csv, .svg, .net, "
            ".mtx or .html, or use --format"},
           {{"a.csv", "-o", "x.d/noext"},
            "cannot tell the format from the name \"x.d/noext\"; end it in .graphml, .gexf, .json, .dot, .csv, .svg, "
            ".net, .mtx or .html, or use --format"},
           {{"a.csv", "-o", "x.xml"},
            "cannot tell the format from the name \"x.xml\"; end it in .graphml, .gexf, .json, .dot, .csv, .svg, .net, "
            ".mtx or .html, or use --format"},
           {{"a.csv", "-d", "ab"},
            "the delimiter \"ab\" is not one ASCII character other than a quote or a line break; use for example , ; "
            "tab"},
           {{"a.csv", "-d", "\""},
            "the delimiter \"\"\" is not one ASCII character other than a quote or a line break; use for example , ; "
            "tab"},
           {{"a.csv", "--type", "a=date"},
            "--type needs COLUMN=TYPE with TYPE one of string, integer, double, boolean (got \"a=date\")"},
           {{"a.csv", "--type", "=int"},
            "--type needs COLUMN=TYPE with TYPE one of string, integer, double, boolean (got \"=int\")"},
           {{"a.csv", "--split", "city"},
            "--split needs COLUMN=SEPARATOR, for example --split 'author=; ' (got \"city\")"},
           {{"a.csv", "--edges", "join"}, "--edges takes keep or merge (got \"join\")"},
           {{"a.csv", "--edges", "merge", "--aggregate", "median"},
            "--aggregate takes sum, mean, min, max, first, last or list (got \"median\")"},
           {{"a.csv", "--project", "part3"}, "--project takes part1 or part2 (got \"part3\")"},
           {{"a.csv", "--project", "part1", "--weight", "overlap"},
            "--weight takes count, newman, jaccard, product, min or mean (got \"overlap\")"},
           {{"a.csv", "--project", "part1", "--min-weight", "2x"},
            "--min-weight takes a number, for example 2 or 0.25 (got \"2x\")"},
           {{"a.csv", "--project", "part1", "--min-weight", "nan"},
            "--min-weight takes a number, for example 2 or 0.25 (got \"nan\")"},
           {{"a.csv", "--node-attr", "city=median"},
            "--node-attr takes [part1:|part2:]COLUMN[=RULE] with RULE one of first, last, count-distinct, list (got "
            "\"city=median\")"},
           {{"a.csv", "--node-attr", "=list"}, "--node-attr needs a column name (got \"=list\")"},
           {{"a.csv", "--time", "t", "--time-unit", "sec"}, "--time-unit takes s, ms or us (got \"sec\")"},
           {{"a.csv", "--time", "t", "--time-unit", "s", "--time-unit", "us"},
            "--time-unit is given twice, as \"s\" and as \"us\"; give it once"},
           {{"a.csv", "--time-unit", "s"},
            "--time-unit says what the numbers of the time column count; give --time COLUMN too"},
           {{"a.csv", "--time="}, "option --time needs a value, not an empty one" + help},
           {{"a.csv", "--gexf-version", "1.4", "-o", "g.gexf"}, "--gexf-version takes 1.2 or 1.3 (got \"1.4\")"},
           {{"a.csv", "--gexf-version", "1.3", "-o", "g.graphml"},
            "--gexf-version goes with the GEXF format (.gexf or --format gexf)"},
           // Options that go with others.
           {{"a.csv", "-o", "x.graphml", "--nodes", "n.csv"},
            "--nodes goes with the CSV edge list, Pajek and Matrix Market (.csv, .net, .mtx or --format)"},
           {{"a.csv", "--nodes", "n.csv"},
            "--nodes goes with the CSV edge list, Pajek and Matrix Market (.csv, .net, .mtx or --format)"},
           {{"a.csv", "--dot-labels"}, "--dot-labels goes with the DOT format (.dot or --format dot)"},
           {{"a.csv", "--dot-labels", "-o", "g.csv"}, "--dot-labels goes with the DOT format (.dot or --format dot)"},
           {{"a.csv", "--directed", "--project", "part1"},
            "--directed and --project do not go together: a projection is undirected"},
           {{"a.csv", "-o", "x.csv", "--nodes", "x.csv"}, "--nodes and --output name the same file"},
           {{"a.csv", "--trim"}, "--trim acts on the values of split cells; give --split COLUMN=SEPARATOR too"},
           {{"a.csv", "--split", "city=;", "--split", "city=,"},
            "--split gives the column \"city\" twice; give one separator per column"},
           // A single-valued option given two values, spelled either way.
           {{"a.csv", "--edge", "a", "--edge", "b"}, "--edge is given twice, as \"a\" and as \"b\"; give it once"},
           {{"a.csv", "-o", "x.csv", "--output=y.csv"},
            "--output is given twice, as \"x.csv\" and as \"y.csv\"; give it once"},
           {{"a.csv", "-f", "csv", "-f", "JSON"}, "-f is given twice, as \"csv\" and as \"JSON\"; give it once"},
           {{"a.csv", "-d", ",", "-d", "semicolon"}, "-d is given twice, as \",\" and as \"semicolon\"; give it once"},
           {{"a.csv", "--project", "part1", "--min-weight", "1", "--min-weight", "1.5"},
            "--min-weight is given twice, as \"1\" and as \"1.5\"; give it once"},
           {{"a.csv", "--part1", "Name", "--part1", "name"},
            "--part1 is given twice, as \"Name\" and as \"name\"; give it once"},
           {{"a.csv", "-t", "day=int", "-t", "day=string"},
            "--type gives the column \"day\" two types, integer and string; give one type per column"},
           {{"a.csv", "-t", "day=int", "-t", "x=bool", "--type=day=double"},
            "--type gives the column \"day\" two types, integer and double; give one type per column"},
           {{"a.csv", "--project", "part1", "--estimate", "-f", "svg"},
            "a projection is not drawn as SVG (the drawing shows two parts); choose graphml, gexf, json, dot, csv, "
            "pajek, mtx or html"},
           {{"a.csv", "--aggregate", "sum"}, "--aggregate goes with --edges merge"},
           {{"a.csv", "--edges", "keep", "--aggregate", "sum"}, "--aggregate goes with --edges merge"},
           {{"a.csv", "--weight", "count"}, "--weight goes with --project part1 or --project part2"},
           {{"a.csv", "--min-weight", "2"}, "--min-weight goes with --project part1 or --project part2"},
           {{"a.csv", "--estimate"}, "--estimate goes with --project part1 or --project part2"},
           {{"a.csv", "--project", "part1", "--edges", "merge"},
            "--edges merge and --project do not go together: a projection has one edge per pair already"},
           {{"a.csv", "--project", "part1", "-f", "svg"},
            "a projection is not drawn as SVG (the drawing shows two parts); choose graphml, gexf, json, dot, csv, "
            "pajek, mtx or html"},
           {{"a.csv", "--project", "part1", "-o", "p.svg"},
            "a projection is not drawn as SVG (the drawing shows two parts); choose graphml, gexf, json, dot, csv, "
            "pajek, mtx or html"},
           // A codec asked for that the name's extension contradicts.
           {{"a.csv", "--compress", "gzip", "-o", "x.csv.zst"},
            "--compress gzip and the name \"x.csv.zst\" disagree (.zst is zstd); name the file x.csv.gz, or leave "
            "--compress out to compress by the name"},
           {{"a.csv", "--compress", "none", "-o", "x.CSV.GZ"},
            "--compress none and the name \"x.CSV.GZ\" disagree (.gz is gzip); name the file x.CSV, or leave "
            "--compress out to compress by the name"},
           {{"a.csv", "--compress", "xz", "-f", "csv", "--nodes", "n.csv.bz2"},
            "--compress xz and the name \"n.csv.bz2\" disagree (.bz2 is bzip2); name the file n.csv.xz, or leave "
            "--compress out to compress by the name"},
           // The first fault met is the one told.
           {{"--frobnicate", "--part1"}, "unknown option --frobnicate" + help},
           {{"--help", "--frobnicate"}, "unknown option --frobnicate" + help},
           {{"a.csv", "--weight", "count", "--trim"},
            "--trim acts on the values of split cells; give --split COLUMN=SEPARATOR too"},
           {{"a.csv", "--estimate", "--min-weight", "1"}, "--min-weight goes with --project part1 or --project part2"},
       }) {
    // The loop goes on after a mismatch, and the message that was expected identifies the row.
    EXPECT_EQ(refusal(c.args), c.message);
  }
}

// An output --compress compresses under a name that says a plain format is told of; a
// name that says the same codec, or nothing of its format, is not.
TEST(OptionsTest, CompressedUnderAPlainName) {
  // An empty list of warnings means that the plan must be accepted in silence.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> warnings;
  };
  // In the second row only the node file is told of, because e.csv.gz already says gzip; its
  // format, csv, is still read from under the suffix. Without -o there is no name to mislead a
  // reader, and /dev/stdout has no extension that promises a plain format. The suffix is compared
  // without regard to case, as x.mtx.ZST shows.
  const std::vector<Case> cases = {
      {{"a.csv", "--compress", "zstd", "-o", "x.mtx"},
       {"x.mtx: compressed with zstd (--compress) under a name without .zst, which readers that go by the name "
        "take for plain mtx; name it x.mtx.zst to say so"}},
      {{"a.csv", "--compress", "gzip", "-o", "e.csv.gz", "--nodes", "n.csv"},
       {"n.csv: compressed with gzip (--compress) under a name without .gz, which readers that go by the name "
        "take for plain csv; name it n.csv.gz to say so"}},
      {{"a.csv", "--compress", "zstd", "-o", "x.mtx.ZST"}, {}},
      {{"a.csv", "--compress", "none", "-o", "x.mtx"}, {}},
      {{"a.csv", "--compress", "gzip", "-f", "csv"}, {}},
      {{"a.csv", "--compress", "gzip", "-f", "csv", "-o", "/dev/stdout"}, {}},
      {{"a.csv", "-o", "x.mtx"}, {}},
  };
  for (const Case& c : cases) {
    // The failures below print only the message or the two lists, so the last argument is added to
    // them to tell the rows apart.
    SCOPED_TRACE(c.args.back());
    Options o;
    std::string message;
    ASSERT_TRUE(parseOptions(c.args, o, message)) << message;
    Plan plan;
    ASSERT_TRUE(planFromOptions(o, plan, message)) << message;
    // The lists are compared whole: a warning too many, or two in another order, fails as well as
    // a missing one.
    EXPECT_EQ(compressionWarnings(plan), c.warnings);
  }
}

TEST(OptionsTest, EachParseStartsAfresh) {
  // The C library's scan keeps its place between calls; an error in the middle of a
  // bundle ("-xq") must not leak into the next parse, whose arguments are new strings.
  for (int round = 0; round < 3; ++round) {
    // From the second round on, the failing parse also comes right after a successful one, so both
    // orders are covered.
    Options bad;
    std::string message;
    // The scan stops at x with q still unread in the same argument. The strings of the braced list
    // are gone after this statement, so a place kept from this call would point into freed memory
    // during the next.
    EXPECT_FALSE(parseOptions({"-xq", "a.csv"}, bad, message));
    EXPECT_EQ(message, "unknown option -x; see dyadform --help");
    // This error comes at the other end of the scan: o is the last letter of the last argument and
    // finds no value after it.
    EXPECT_FALSE(parseOptions({"a.csv", "-qo"}, bad, message));
    EXPECT_EQ(message, "option -o needs a value; see dyadform --help");
    Options good;
    // The good command line starts with a bundle too, so a place left over inside an earlier
    // bundle would show as a lost q or a misread f.
    ASSERT_TRUE(parseOptions({"-qf", "csv", "b.csv"}, good, message)) << message;
    EXPECT_EQ(describe(good), "input=b.csv format=csv quiet");
  }
}

// "  -o, --output FILE", as --help shows the option.
std::string helpName(const OptionInfo& option) {
  // Both beginnings are eight characters long, "  -o, --" and "      --", so the long names line
  // up in the help. The sum starts from a std::string because adding a char to a plain literal
  // would move a pointer instead of joining text.
  std::string name = option.shortName != '\0' ? std::string("  -") + option.shortName + ", --" : "      --";
  name += option.longName;
  // An option that takes no value has a null value name, which must not reach the std::string.
  if (option.valueName != nullptr) name += std::string(" ") + option.valueName;
  return name;
}

TEST(OptionsTest, HelpShowsEveryOptionOnce) {
  const std::string help = helpText();
  for (const OptionInfo& option : optionTable()) {
    // Its line starts with its names, followed by its help or, when they are long, a line break.
    std::size_t shown = 0;
    // The character after the names is part of the search, so a name that merely begins like this
    // one does not count. One place in the text cannot be counted twice, as it is followed either
    // by a blank or by a line break.
    for (const char* after : {" ", "\n"}) {
      const std::string line = "\n" + helpName(option) + after;
      // The search resumes one character after the last match, which finds a second listing if
      // there is one; resuming at the match itself would find it again without end.
      for (std::size_t at = help.find(line); at != std::string::npos; at = help.find(line, at + 1)) ++shown;
    }
    // Zero means that the help lacks the option, two or more that it lists it repeatedly, for
    // instance under two sections.
    EXPECT_EQ(shown, 1u) << option.longName;
    // The parenthesis is left open in the searched text, so the help may say more after the word.
    // Only this direction is checked: an option that is not repeatable but says so would pass.
    if (option.repeatable) {
      EXPECT_NE(std::string(option.help).find("(repeatable"), std::string::npos) << option.longName;
    }
  }
  for (const char* section : {"\nOptions:\n", "\nTable and result:\n", "\nExamples:\n"})
    EXPECT_NE(help.find(section), std::string::npos) << section;
}

// The comparison runs both ways: each declared option must be in the table, and each option name
// found in the table must be declared. An option added, renamed or dropped therefore needs its row
// changed along with it.
TEST(OptionsTest, ReadmeTableNamesTheDeclaredOptions) {
  std::ifstream file(DYADFORM_README);
  ASSERT_TRUE(file) << DYADFORM_README;
  std::string table;
  bool inside = false;
  for (std::string line; std::getline(file, line);) {
    // The header has to match to the letter, and the first empty line after it ends the table;
    // empty lines before it are passed over. A reworded header leaves the table empty, which is
    // caught below rather than passing with nothing compared.
    if (line == "| option | meaning |") inside = true;
    if (inside && line.empty()) break;
    if (inside) table += line + "\n";
  }
  ASSERT_FALSE(table.empty()) << "no option table in the README";
  // Each row names its options as `-s`, `--long ...` or `--long ...`.
  std::set<std::string> named;
  // The match is at the backquote, so the name itself starts one character further on, at its
  // dash.
  for (std::size_t at = table.find("`-"); at != std::string::npos; at = table.find("`-", at + 1)) {
    // The end moves over letters, digits and dashes: from "`--output FILE`" it stops at the blank
    // and the name is "--output". The cast is needed because isalnum is undefined for negative
    // char values, which bytes outside ASCII can be.
    std::size_t end = at + 1;
    while (end < table.size() && (std::isalnum(static_cast<unsigned char>(table[end])) || table[end] == '-')) ++end;
    const std::string name = table.substr(at + 1, end - at - 1);
    // Two characters of which the second is no dash make a short name, such as "-o"; a bare "--"
    // is neither short nor long and is dropped.
    const bool isShort = name.size() == 2 && name[1] != '-';
    const bool isLong = name.size() > 2 && name[1] == '-';
    // Only a blank or a closing backquote may follow, so a piece of example text such as
    // "`--part1=a`" does not count as naming the option.
    if ((isShort || isLong) && end < table.size() && (table[end] == ' ' || table[end] == '`')) named.insert(name);
  }
  std::set<std::string> declared;
  for (const OptionInfo& option : optionTable()) {
    const std::string longName = std::string("--") + option.longName;
    declared.insert(longName);
    EXPECT_TRUE(named.count(longName)) << longName << " is missing from the README's table";
    // Without a short name there is no pair to look for, and the zero character must not get into
    // the set of names.
    if (option.shortName == '\0') continue;
    const std::string shortName = std::string("-") + option.shortName;
    declared.insert(shortName);
    // For output the searched text is "`-o`, `--output", with no closing backquote, since a value
    // name may follow the long name.
    std::string pair = "`" + shortName;
    pair += "`, `" + longName;
    EXPECT_NE(table.find(pair), std::string::npos) << shortName << " is not shown as the short name of " << longName;
  }
  // The set of declared names is complete only after the loop above, so the opposite direction has
  // to be checked last.
  for (const std::string& name : named) EXPECT_TRUE(declared.count(name)) << name << " in the README is no option";
}

}  // namespace
