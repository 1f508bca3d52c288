// The command line: values, formats, and the usage errors.
#include "app/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dyadform;

TEST(OptionsTest, ReadsValuesBothWays) {
  Options o;
  std::string message;
  ASSERT_TRUE(parseOptions({"--part1=a", "--part2", "b", "--edge", "c", "-d", "tab", "--type", "x=int", "-t",
                            "y=z=bool", "--plugins", "/p", "-o", "out.GEXF", "in.csv", "-q"},
                           o, message))
      << message;
  EXPECT_EQ(o.part1, "a");
  EXPECT_EQ(o.part2, "b");
  EXPECT_EQ(o.edge, "c");
  EXPECT_EQ(o.delimiter, '\t');
  ASSERT_EQ(o.types.size(), 2u);
  EXPECT_EQ(o.types[1].first, "y=z");  // a column name may hold '='; the type is after the last
  EXPECT_EQ(o.types[1].second, ColumnType::BOOLEAN);
  EXPECT_EQ(o.pluginDirectories, std::vector<std::string>{"/p"});
  EXPECT_EQ(o.format, Format::GEXF);
  EXPECT_EQ(o.input, "in.csv");
  EXPECT_TRUE(o.quiet);
}

TEST(OptionsTest, FormatFromExtensionOrOption) {
  struct Case {
    std::vector<std::string> args;
    Format format;
  };
  for (const Case& c : std::vector<Case>{{{"in.csv"}, Format::GRAPHML},
                                         {{"in.csv", "-o", "x.dot"}, Format::DOT},
                                         {{"in.csv", "-o", "x.gv"}, Format::DOT},
                                         {{"in.csv", "-o", "dir.d/x.json"}, Format::JSON},
                                         {{"in.csv", "-o", "x.out", "-f", "svg"}, Format::SVG},
                                         {{"-", "-f", "csv"}, Format::CSV}}) {
    Options o;
    std::string message;
    ASSERT_TRUE(parseOptions(c.args, o, message)) << message;
    EXPECT_EQ(o.format, c.format) << c.args.back();
  }
}

TEST(OptionsTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {{}, "no input file; name a CSV file (or - for standard input); see dyadform --help"},
           {{"a.csv", "b.csv"}, "one input file is expected, got 2"},
           {{"a.csv", "-o", "x.dat"}, "cannot tell the format from the name \"x.dat\""},
           {{"a.csv", "-o", "x.d/noext"}, "cannot tell the format from the name"},
           {{"a.csv", "-d", "ab"}, "the delimiter \"ab\" is not one ASCII character"},
           {{"a.csv", "-d", "\""}, "the delimiter \"\"\" is not one ASCII character"},
           {{"a.csv", "--type", "=int"}, "--type needs COLUMN=TYPE"},
           {{"a.csv", "--quiet=yes"}, "option --quiet takes no value"},
           {{"a.csv", "-o", "x.graphml", "--nodes", "n.csv"}, "--nodes goes with the CSV edge list"},
           {{"a.csv", "-o", "x.csv", "--nodes", "x.csv"}, "--nodes and --output name the same file"},
           {{"a.csv", "-x"}, "unknown option -x"},
       }) {
    Options o;
    std::string message;
    EXPECT_FALSE(parseOptions(c.args, o, message));
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
  }
}

TEST(OptionsTest, DashesAndEndOfOptions) {
  Options o;
  std::string message;
  ASSERT_TRUE(parseOptions({"--", "-odd.csv"}, o, message)) << message;
  EXPECT_EQ(o.input, "-odd.csv");
  Options list;
  EXPECT_TRUE(parseOptions({"--list"}, list, message));
  EXPECT_TRUE(list.list);
}

}  // namespace
