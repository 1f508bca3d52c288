// The tables of the closed sets: every member is read back by the names its row gives,
// no two members share a name, and the lookups by file name and the lists messages
// show follow the rows.
#include "model/ColumnType.h"
#include "model/Compression.h"
#include "model/EdgeAggregate.h"
#include "model/Format.h"
#include "model/NodeRule.h"
#include "model/Parts.h"
#include "model/ProjectionWeight.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dyadform {
namespace {

// Each row's name and alias read back as its value through `parse`, and none is taken twice.
template <typename Row, typename T>
void expectReadBack(const std::vector<Row>& rows, bool (*parse)(std::string_view, T&)) {
  // Lives for one table only, so two different tables may share a name; within a table a repeat
  // fails even when it is a row's own alias.
  std::set<std::string> seen;
  for (const Row& row : rows) {
    // A row without a second name holds a null alias, which is passed over before a string is
    // built from it.
    for (const char* name : {row.name, row.alias}) {
      if (name == nullptr) continue;
      EXPECT_TRUE(seen.insert(name).second) << name << " names two members";
      T value{};
      // ASSERT leaves this helper alone, not the test that called it: the rest of this table is
      // skipped, and the tables after it are still checked.
      ASSERT_TRUE(parse(name, value)) << name;
      EXPECT_TRUE(value == row.value) << name;
    }
  }
  T value{};
  // A closed set takes nothing by default: an empty name and an unknown word are both refused. A
  // row named "nothing" in a table checked here would break this.
  EXPECT_FALSE(parse("", value));
  EXPECT_FALSE(parse("nothing", value));
}

TEST(ChoicesTest, EveryMemberIsReadBackByItsNames) {
  // Row is deduced from the table and T from the parser's out parameter, so a table paired with
  // another set's parser fails to compile or to compare.
  expectReadBack(formatTable(), parseFormat);
  expectReadBack(compressionTable(), parseCompression);
  expectReadBack(columnTypeTable(), parseColumnType);
  expectReadBack(projectionWeightTable(), parseProjectionWeight);
  expectReadBack(edgePolicyTable(), parseEdgePolicy);
  expectReadBack(aggregateTable(), parseAggregate);
  expectReadBack(nodeRuleTable(), parseNodeRule);
  // The way back, from value to name, must give the row's main name and not its alias. The
  // characters are compared, not the pointers.
  for (const FormatInfo& row : formatTable()) EXPECT_STREQ(formatName(row.value), row.name);
  for (const auto& row : aggregateTable()) EXPECT_STREQ(aggregateName(row.value), row.name);
}

TEST(ChoicesTest, FormatsAreNamedInAnyCaseAndCodecsByTheirExtensionToo) {
  Format format;
  ASSERT_TRUE(parseFormat("GraphML", format));
  EXPECT_EQ(format, Format::GRAPHML);
  ASSERT_TRUE(parseFormat("GV", format));
  EXPECT_EQ(format, Format::DOT);
  // An empty `read` means that the name must be refused.
  struct Codec {
    const char* name;
    std::optional<Compression> read;
  };
  // A codec goes by its extension without the dot and in lower case: "gz" reads, ".gz" and "GZIP"
  // do not, unlike the format names above, which take any case.
  for (const Codec& c : std::vector<Codec>{{"gz", Compression::GZIP},
                                           {"zst", Compression::ZSTD},
                                           {"bz2", Compression::BZIP2},
                                           {"xz", Compression::XZ},
                                           {"none", Compression::NONE},
                                           {".gz", std::nullopt},
                                           {"GZIP", std::nullopt}}) {
    Compression compression = Compression::NONE;
    EXPECT_EQ(parseCompression(c.name, compression), c.read.has_value()) << c.name;
    if (c.read) {
      EXPECT_EQ(compression, *c.read) << c.name;
    }
  }
}

TEST(ChoicesTest, TheFormatOfAFileName) {
  struct Case {
    const char* path;
    std::optional<Format> format;
  };
  // Only the last extension of the last path component decides, in any case: "dir.json/G.GEXF" is
  // GEXF, and "dir.csv/g" has none. "g.csv.gz" ends in a codec's extension, so it gives no format
  // until that is taken off. ".csv" is a whole file name with nothing before the dot.
  for (const Case& c : std::vector<Case>{{"g.graphml", Format::GRAPHML},
                                         {"dir.json/G.GEXF", Format::GEXF},
                                         {"g.gv", Format::DOT},
                                         {"g.net", Format::PAJEK},
                                         {"g.pajek", Format::PAJEK},
                                         {"g.Mtx", Format::MTX},
                                         {"g.csv.gz", std::nullopt},
                                         {".csv", std::nullopt},
                                         {"dir.csv/g", std::nullopt},
                                         {"g.xml", std::nullopt}}) {
    Format format = Format::GRAPHML;
    EXPECT_EQ(formatFromPath(c.path, format), c.format.has_value()) << c.path;
    if (c.format) {
      EXPECT_EQ(format, *c.format) << c.path;
    }
  }
  // Here case does not matter, though parseCompression refuses "GZIP". Taking the extension off
  // leaves "g.csv", whose own extension can then give the format; a bare ".gz" counts as no
  // compression, as a bare ".csv" counts as no format.
  EXPECT_EQ(compressionFromPath("g.csv.GZ"), Compression::GZIP);
  EXPECT_EQ(withoutCompressionExtension("g.csv.bz2"), "g.csv");
  EXPECT_EQ(compressionFromPath(".gz"), Compression::NONE);
}

TEST(ChoicesTest, ListsAsMessagesShowThem) {
  // The given joiner stands only between the last two items, with ", " before that; passing ", "
  // itself gives a plain list.
  EXPECT_EQ(listed({}, " or "), "");
  EXPECT_EQ(listed({"a"}, " or "), "a");
  EXPECT_EQ(listed({"a", "b"}, " or "), "a or b");
  EXPECT_EQ(listed({"a", "b", "c"}, " and "), "a, b and c");
  EXPECT_EQ(listed({"a", "b", "c"}, ", "), "a, b, c");
  // These texts follow the tables' row order, so adding, renaming or moving a format changes them.
  // Pajek is shown by ".net", though ".pajek" is read too.
  EXPECT_EQ(formatNames(), "graphml, gexf, json, dot, csv, svg, pajek, mtx or html");
  EXPECT_EQ(formatExtensions(), ".graphml, .gexf, .json, .dot, .csv, .svg, .net, .mtx or .html");
  EXPECT_EQ(partChoices(), (std::vector<std::string>{"part1", "part2"}));
  // The choices count from 1 and the stored part from 0: "part2" gives 1.
  unsigned char part = 0;
  EXPECT_TRUE(parsePartChoice("part2", part));
  EXPECT_EQ(part, 1);
  EXPECT_FALSE(parsePartChoice("part3", part));
}

TEST(ChoicesTest, ANodeLimitNamesEveryFormatWithout) {
  std::string message;
  // The limit itself still passes: 500 nodes are drawn, 501 are refused.
  EXPECT_TRUE(withinNodeLimit(Format::SVG, SVG_NODE_LIMIT, message));
  EXPECT_TRUE(withinNodeLimit(Format::CSV, 1000000, message));
  EXPECT_FALSE(withinNodeLimit(Format::SVG, SVG_NODE_LIMIT + 1, message));
  // Of the nine formats formatNames() lists, the advice leaves out svg and html and offers the
  // other seven.
  EXPECT_EQ(message,
            "the graph has 501 nodes; an SVG drawing is made for at most 500 to stay readable, so nothing was "
            "written; choose another format (graphml, gexf, json, dot, csv, pajek, mtx)");
}

}  // namespace
}  // namespace dyadform
