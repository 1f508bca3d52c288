// The plan: from the options, then against the header and the columns' types.
#include "app/Plan.h"

#include "app/Options.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace dyadform {
namespace {

// Checks planning in three steps that each return a bool and leave the reason for a refusal in
// `message`. planFromOptions turns options into a Plan, planColumns finds the plan's columns in a
// header, and planAggregate settles how merged edges combine their values, from the type of the
// edge column. The fixture makes real files and links in a temporary folder, because whether two
// paths name one file depends on the file system and not on their text. The later tests need no
// files: they fill Options, Plan or ColumnPlan in memory and call one step at a time.
class SameFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the made name over the six X's, so this must be a writable array, and `dir`
    // can be copied only after the call.
    char pattern[] = "/tmp/dyadform-plan-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // Gives the "sub/.." spellings a real folder to pass through.
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    int fd = ::open((dir + "/out.csv").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // A hard link has no target to follow: only the identity of the file itself shows that
    // hard.csv and out.csv are one.
    ASSERT_EQ(link((dir + "/out.csv").c_str(), (dir + "/hard.csv").c_str()), 0);
    // A relative target is resolved from the link's own folder, so this leads to out.csv wherever
    // the temporary folder lies.
    ASSERT_EQ(symlink("out.csv", (dir + "/soft.csv").c_str()), 0);
    // Links to files not made yet, one through a second link and one into the folder.
    ASSERT_EQ(symlink("new.csv", (dir + "/dangling.csv").c_str()), 0);
    // Two hops to a missing file: chain.csv to dangling.csv to new.csv. Following one link only
    // would stop at dangling.csv.
    ASSERT_EQ(symlink("dangling.csv", (dir + "/chain.csv").c_str()), 0);
    ASSERT_EQ(symlink("sub/new.csv", (dir + "/down.csv").c_str()), 0);
  }
  // unlink removes a link and not what it leads to, and rmdir takes only an empty folder, hence
  // the files first, then sub, then the folder around it. new.csv is not listed because planning
  // is not expected to create it.
  void TearDown() override {
    for (const char* name : {"/out.csv", "/hard.csv", "/soft.csv", "/dangling.csv", "/chain.csv", "/down.csv"})
      ::unlink((dir + name).c_str());
    ::rmdir((dir + "/sub").c_str());
    ::rmdir(dir.c_str());
  }
  // Plans one set of names and returns whether it was accepted. The format is set outright, so an
  // output of "-", which has no ending, has one too. The default input is a name outside `dir`,
  // which keeps the check against the input table out of the node list cases.
  bool planned(const std::string& output, const std::optional<std::string>& nodes, std::string& message,
               const std::string& input = "in.csv") {
    Options options;
    options.input = input;
    options.output = output;
    options.nodesFile = nodes;
    options.format = Format::CSV;
    Plan plan;
    return planFromOptions(options, plan, message);
  }
  std::string dir;
};

TEST_F(SameFileTest, TheNodeListMayNotBeTheOutputUnderAnotherName) {
  struct Case {
    std::string output, nodes;
  };
  // The first five pairs meet at out.csv, which exists, so the files themselves can be compared.
  // The last five meet at a new.csv that does not exist, so only the folder and the name a path
  // ends at can decide.
  const std::vector<Case> same = {
      {dir + "/out.csv", dir + "/./out.csv"},
      {dir + "/out.csv", dir + "/sub/../out.csv"},
      {dir + "/out.csv", dir + "//out.csv"},
      {dir + "/out.csv", dir + "/hard.csv"},
      {dir + "/out.csv", dir + "/soft.csv"},
      // Files not made yet: the same name in the same directory, or where a link leads.
      {dir + "/new.csv", dir + "/sub/../new.csv"},
      {dir + "/new.csv", dir + "/dangling.csv"},
      {dir + "/dangling.csv", dir + "/new.csv"},
      {dir + "/new.csv", dir + "/chain.csv"},
      {dir + "/sub/new.csv", dir + "/down.csv"},
  };
  for (const Case& c : same) {
    std::string message;
    EXPECT_FALSE(planned(c.output, c.nodes, message)) << c.output << " " << c.nodes;
    // The message repeats both paths as they were given, not as resolved.
    EXPECT_EQ(message, "--nodes " + c.nodes + " and --output " + c.output +
                           " name the same file; give the node list a file of its own");
  }
  // Sharing a last name is not enough: new.csv and sub/new.csv lie in different folders, and
  // down.csv leads to the second. "-" is standard output, so it does not clash with a node list on
  // an existing file.
  const std::vector<Case> apart = {
      {dir + "/out.csv", dir + "/nodes.csv"},
      {dir + "/new.csv", dir + "/sub/new.csv"},
      {dir + "/new.csv", dir + "/down.csv"},
      {"-", dir + "/out.csv"},
  };
  for (const Case& c : apart) {
    std::string message;
    EXPECT_TRUE(planned(c.output, c.nodes, message)) << message;
  }
}

TEST_F(SameFileTest, NoOutputMayBeTheInputTable) {
  // out.csv is the table here, under its names and links.
  struct Case {
    std::string input, output;
    std::optional<std::string> nodes;
    // How the message must begin: the option at fault with its path as given. It stays empty where
    // the plan is accepted.
    std::string named;
  };
  const std::string table = dir + "/out.csv";
  // The link may stand on either side, as the output or as the input. In the last case the output
  // is harmless and the node list is the one that reaches the table, through its hard link.
  const std::vector<Case> refused = {
      {table, table, std::nullopt, "--output " + table},
      {table, dir + "/soft.csv", std::nullopt, "--output " + dir + "/soft.csv"},
      {dir + "/soft.csv", table, std::nullopt, "--output " + table},
      {dir + "/hard.csv", dir + "/./out.csv", std::nullopt, "--output " + dir + "/./out.csv"},
      {table, dir + "/edges.csv", dir + "/hard.csv", "--nodes " + dir + "/hard.csv"},
  };
  for (const Case& c : refused) {
    std::string message;
    EXPECT_FALSE(planned(c.output, c.nodes, message, c.input)) << c.input << " " << c.output;
    EXPECT_EQ(message, c.named + " is the input table (" + c.input +
                           ", the same file); writing it would destroy the table: name another file for the output");
  }
  const std::vector<Case> apart = {
      {table, dir + "/new.csv", dir + "/down.csv", ""},
      {table, dir + "/edges.csv", dir + "/nodes.csv", ""},
      // A table that is not there is refused when it is opened.
      {dir + "/gone.csv", dir + "/gone.csv", std::nullopt, ""},
  };
  for (const Case& c : apart) {
    std::string message;
    EXPECT_TRUE(planned(c.output, c.nodes, message, c.input)) << message;
  }
}

TEST(PlanFromOptions, SettlesTheDefaultsFromTheNames) {
  Options options;
  std::string message;
  // Names are read from the end: the outer ending gives the compression, the one before it the
  // delimiter or format. So t.tsv.gz gives a tab, and g.CSV.zst gives CSV, whatever the case of
  // the letters, with ZSTD. The node list gets its own compression, XZ.
  ASSERT_TRUE(parseOptions({"t.tsv.gz", "-o", "g.CSV.zst", "--nodes", "n.csv.xz", "--directed"}, options, message));
  Plan plan;
  ASSERT_TRUE(planFromOptions(options, plan, message)) << message;
  EXPECT_EQ(plan.input, "t.tsv.gz");
  EXPECT_EQ(plan.delimiter, '\t');
  EXPECT_EQ(plan.format, Format::CSV);
  EXPECT_EQ(plan.outputCompression, Compression::ZSTD);
  EXPECT_EQ(plan.nodesCompression, Compression::XZ);
  EXPECT_TRUE(plan.style.directed);
  EXPECT_FALSE(plan.style.dotLabels);
  // --compress wins over the names, standard output included.
  ASSERT_TRUE(parseOptions({"t.csv", "--compress", "gzip", "-f", "dot", "--dot-labels"}, options = Options(), message));
  // The same plan is filled a second time, so the earlier values must be replaced: the delimiter
  // goes from tab back to comma, the compression from ZSTD to GZIP.
  ASSERT_TRUE(planFromOptions(options, plan, message)) << message;
  EXPECT_EQ(plan.output, "-");
  EXPECT_EQ(plan.outputCompression, Compression::GZIP);
  EXPECT_EQ(plan.delimiter, ',');
  EXPECT_TRUE(plan.style.dotLabels);
}

// The module reads its keywords as named values through the same reading and rules,
// and its messages name the keywords.
TEST(PlanFromOptions, NamedValuesAreRefusedInTheirOwnTerms) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> values;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {{{"edges", "sometimes"}}, "edges takes keep or merge (got \"sometimes\")"},
           {{{"aggregate", "sum"}}, "aggregate goes with edges=\"merge\""},
           {{{"trim", ""}}, "trim acts on the values of split cells; give split=\"COLUMN=SEPARATOR\" too"},
           {{{"weight", "count"}}, "weight goes with project=\"part1\" or project=\"part2\""},
           {{{"min-weight", "x"}}, "min_weight takes a number, for example 2 or 0.25 (got \"x\")"},
           {{{"type", "a=date"}},
            "types needs COLUMN=TYPE with TYPE one of string, integer, double, boolean (got "
            "\"a=date\")"},
           {{{"project", "part1"}, {"edges", "merge"}},
            "edges=\"merge\" and project do not go together: a projection has one edge per pair already"},
           {{{"output", "g.graphml"}, {"nodes", "n.csv"}},
            "nodes goes with the CSV edge list, Pajek and Matrix Market (.csv, .net, .mtx or format)"},
           {{{"output", "g.txt"}},
            "cannot tell the format from the name \"g.txt\"; end it in .graphml, .gexf, .json, "
            ".dot, .csv, .svg, .net, .mtx or .html, or use format"},
           {{{"colour", "red"}}, "unknown option colour"},
       }) {
    // Fresh for each case, so that no value carries over into the next one's rules.
    Options options;
    Plan plan;
    std::string message;
    const OptionSpelling& keywords = keywordSpelling();
    // Either step may refuse. Planning runs only if reading succeeded, so the message comes from
    // the first step that failed.
    EXPECT_FALSE(readOptions(c.values, options, message, keywords) &&
                 planFromOptions(options, plan, message, keywords));
    EXPECT_EQ(message, c.message);
  }
  Options options;
  Plan plan;
  std::string message;
  ASSERT_TRUE(readOptions({{"project", "part2"}, {"weight", "jaccard"}, {"output", "p.net"}, {"nodes", "n.csv"}},
                          options, message, keywordSpelling()))
      << message;
  ASSERT_TRUE(planFromOptions(options, plan, message, keywordSpelling())) << message;
  ASSERT_TRUE(plan.project.has_value());
  // Parts count from 0 in the plan, so "part2" becomes 1.
  EXPECT_EQ(plan.project->part, 1);
  EXPECT_EQ(plan.project->weight, ProjectionWeight::JACCARD);
  EXPECT_EQ(plan.format, Format::PAJEK);
}

TEST(PlanColumns, FindsTheNamedColumnsAndKeepsTheAttributeOnes) {
  Plan plan;
  plan.part1 = "b";
  plan.types = {{"c", ColumnType::DOUBLE}};
  // Two attributes on one column: attributeColumns gets an entry for each attribute, {3, 3}, while
  // `keep` has one for each header column and marks d once.
  plan.nodeAttributes = {{"d", NodeRule::LIST, std::nullopt}, {"d", NodeRule::FIRST, std::nullopt}};
  ColumnPlan columns;
  std::string message;
  ASSERT_TRUE(planColumns(plan, "t.csv", {"a", "b", "c", "d"}, columns, message)) << message;
  EXPECT_EQ(columns.part1, 1);
  // With part2 not named, it falls to the second column, even though part1 has been pointed there
  // too.
  EXPECT_EQ(columns.part2, 1);
  EXPECT_EQ(columns.edge, 2);
  EXPECT_EQ(columns.forced[2], ColumnType::DOUBLE);
  EXPECT_FALSE(columns.forced[0].has_value());
  EXPECT_EQ(columns.attributeColumns, (std::vector<int>{3, 3}));
  EXPECT_EQ(columns.keep, (std::vector<bool>{false, false, false, true}));

  // Two columns: the edge is the framework's viewMetric.
  ASSERT_TRUE(planColumns(Plan(), "t.csv", {"a", "b"}, columns, message)) << message;
  // -1 stands for no edge column; the 2 left from the call above must not survive.
  EXPECT_EQ(columns.edge, -1);
}

TEST(PlanColumns, UnknownColumnsAreNamedAtTheHeader) {
  struct Case {
    Plan plan;
    std::vector<std::string> names;
    std::string message;
  };
  Plan unknownEdge;
  unknownEdge.edge = "z";
  Plan unknownAttribute;
  unknownAttribute.nodeAttributes = {{"town", NodeRule::FIRST, std::nullopt}};
  const std::vector<Case> cases = {
      {unknownEdge, {"a", "b"}, "t.csv:1: no column is named \"z\" (--edge); the columns are a, b"},
      {unknownAttribute, {"a", "b"}, "t.csv:1: no column is named \"town\" (--node-attr); the columns are a, b"},
      {Plan(),
       {"a"},
       "t.csv:1: the table has one column (a); give it a second, or name the same column with --part1 and --part2"},
  };
  for (const Case& c : cases) {
    ColumnPlan columns;
    std::string message;
    EXPECT_FALSE(planColumns(c.plan, "t.csv", c.names, columns, message));
    EXPECT_EQ(message, c.message);
  }
}

TEST(PlanAggregate, FollowsTheEdgeColumnsType) {
  Table table;
  table.columns.emplace_back("w", ColumnType::INTEGER);
  table.columns.emplace_back("s", ColumnType::STRING);
  Plan plan;
  plan.edges = EdgePolicy::MERGE;
  ColumnPlan columns;
  // An index into table.columns: 0 is the integer column w, 1 the string column s.
  columns.edge = 0;
  Aggregate aggregate;
  std::string message;
  ASSERT_TRUE(planAggregate(plan, columns, table, aggregate, message)) << message;
  // With no aggregate asked for, the type decides: integers are summed, strings keep the first.
  EXPECT_EQ(aggregate, Aggregate::SUM);
  columns.edge = 1;
  ASSERT_TRUE(planAggregate(plan, columns, table, aggregate, message)) << message;
  EXPECT_EQ(aggregate, Aggregate::FIRST);
  // A choice made outright is not swapped for one that fits the type: the mean of strings is
  // refused.
  plan.aggregate = Aggregate::MEAN;
  EXPECT_FALSE(planAggregate(plan, columns, table, aggregate, message));
  EXPECT_NE(message.find("--aggregate mean needs numbers, but the edge column \"s\" holds string values"),
            std::string::npos)
      << message;
  // The plan still asks for the mean, but without an edge column there is no type to refuse.
  columns.edge = -1;
  ASSERT_TRUE(planAggregate(plan, columns, table, aggregate, message)) << message;
}

}  // namespace
}  // namespace dyadform
