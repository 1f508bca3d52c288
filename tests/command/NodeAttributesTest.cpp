/*
 * Checks how a column with one value per record is reduced to one value per node, and how the text
 * that asks for this is read. Two tests share five fixed records over six nodes: they build a
 * typed column of five cells, reduce it by a rule with computeNodeAttribute and compare the result
 * node by node. A record counts for the nodes at both its ends, so a cell can show up under a node
 * of either part. The last test leaves the records aside and parses rule texts, accepted ones into
 * column, rule and part, refused ones into messages compared word for word.
 */
#include "shape/NodeAttributes.h"

#include "CommandTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dyadform {
namespace {

// Records (part 1, part 2): ann-x, bob-x, ann-y, ann-x, cat-z. Nodes are made as the
// plugin makes them: ann 0, x 1, bob 2, y 3, cat 4, z 5.
const std::vector<std::uint32_t> SOURCES = {0, 2, 0, 0, 4};
// A record's index is also the index of its cell. By node, ann has cells 0, 2 and 3, x has 0, 1
// and 3, bob has 1, y has 2, and cat and z share 4; the expected texts below follow from this.
const std::vector<std::uint32_t> TARGETS = {1, 1, 3, 1, 5};
constexpr std::size_t NODES = 6;

// Cells go by record, five of them, and texts by node number, six of them. The texts are those of
// the result column, so a typed value appears in its normal form: the cell "1.50" is expected as
// "1.5" and "+3" as "3".
struct RuleCase {
  std::vector<std::string> cells;
  ColumnType type;
  NodeRule rule;
  ColumnType resultType;
  std::vector<std::string> texts;  // ann, x, bob, y, cat, z
};

TEST(NodeAttribute, RulesOverTheRecordsOfEachNode) {
  // Over r, s, t, r, u ann sees r, t, r: first and last are both r, and the list keeps a repeated
  // value once, where it first appeared, giving "r;t". Because first and last agree there, another
  // case has q in cell 3, which last must return for ann and x.
  const RuleCase cases[] = {
      {{"r", "s", "t", "r", "u"},
       ColumnType::STRING,
       NodeRule::FIRST,
       ColumnType::STRING,
       {"r", "r", "s", "t", "u", "u"}},
      {{"r", "s", "t", "r", "u"},
       ColumnType::STRING,
       NodeRule::LAST,
       ColumnType::STRING,
       {"r", "r", "s", "t", "u", "u"}},
      {{"r", "s", "t", "q", "u"},
       ColumnType::STRING,
       NodeRule::LAST,
       ColumnType::STRING,
       {"q", "q", "s", "t", "u", "u"}},
      {{"r", "s", "t", "r", "u"},
       ColumnType::STRING,
       NodeRule::COUNT_DISTINCT,
       ColumnType::INTEGER,
       {"2", "2", "1", "1", "1", "1"}},
      {{"r", "s", "t", "r", "u"},
       ColumnType::STRING,
       NodeRule::LIST,
       ColumnType::STRING,
       {"r;t", "r;s", "s", "t", "u", "u"}},
      // An empty text is a value of its own, in lists too.
      {{"", "s", "t", "", ""}, ColumnType::STRING, NodeRule::LIST, ColumnType::STRING, {";t", ";s", "s", "t", "", ""}},
      {{"", "s", "t", "", ""},
       ColumnType::STRING,
       NodeRule::COUNT_DISTINCT,
       ColumnType::INTEGER,
       {"2", "2", "1", "1", "1", "1"}},
      // Texts compare byte for byte in a string column...
      {{"a", "A", "a ", "a", "b"},
       ColumnType::STRING,
       NodeRule::COUNT_DISTINCT,
       ColumnType::INTEGER,
       {"2", "2", "1", "1", "1", "1"}},
      // ...and by value in a typed one.
      {{"1.50", "1.5", "2", "1.5", "3"},
       ColumnType::DOUBLE,
       NodeRule::COUNT_DISTINCT,
       ColumnType::INTEGER,
       {"2", "1", "1", "1", "1", "1"}},
      {{"1.50", "1.5", "2", "1.5", "3"},
       ColumnType::DOUBLE,
       NodeRule::LIST,
       ColumnType::STRING,
       {"1.5;2", "1.5", "1.5", "2", "3", "3"}},
      {{"1.50", "1.5", "2e0", "1.5", "3"},
       ColumnType::DOUBLE,
       NodeRule::FIRST,
       ColumnType::DOUBLE,
       {"1.5", "1.5", "1.5", "2", "3", "3"}},
      {{"007", "8", "-1", "9", "+3"},
       ColumnType::INTEGER,
       NodeRule::LAST,
       ColumnType::INTEGER,
       {"9", "9", "8", "-1", "3", "3"}},
      {{"yes", "no", "TRUE", "1", "false"},
       ColumnType::BOOLEAN,
       NodeRule::LIST,
       ColumnType::STRING,
       {"true", "true;false", "false", "true", "false", "false"}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(std::string(nodeRuleName(c.rule)) + " over " + c.cells[0] + "," + c.cells[1] + "," + c.cells[2] + "," +
                 c.cells[3] + "," + c.cells[4]);
    ValueColumn column = testing::typedColumn("role", c.cells, c.type);
    ValueColumn attribute = computeNodeAttribute(column, c.rule, SOURCES, TARGETS, NODES);
    EXPECT_EQ(attribute.name, "role");
    // First and last keep the column's type, while a distinct count is an integer and a list is a
    // string whatever the cells were.
    EXPECT_EQ(attribute.type(), c.resultType);
    // Stops the test on a wrong size, as the loop below reads all six nodes.
    ASSERT_EQ(attribute.size(), NODES);
    for (std::size_t n = 0; n < NODES; ++n) EXPECT_EQ(attribute.text(n), c.texts[n]) << "node " << n;
  }
}

// Empty cells of a typed column are records of no value, which every rule skips: here
// only bob-x (8) and ann-x (9) have one, so y, cat and z have none.
TEST(NodeAttribute, RulesSkipRecordsOfNoValue) {
  // Stands for a node without a value in the expected texts; no rule here yields this text.
  const std::string NONE = "<none>";
  const struct {
    NodeRule rule;
    ColumnType resultType;
    std::vector<std::string> texts;  // ann, x, bob, y, cat, z
  } cases[] = {
      {NodeRule::FIRST, ColumnType::INTEGER, {"9", "8", "8", NONE, NONE, NONE}},
      {NodeRule::LAST, ColumnType::INTEGER, {"9", "9", "8", NONE, NONE, NONE}},
      {NodeRule::COUNT_DISTINCT, ColumnType::INTEGER, {"1", "2", "1", "0", "0", "0"}},
      {NodeRule::LIST, ColumnType::STRING, {"9", "8;9", "8", NONE, NONE, NONE}},
  };
  // The type matters: in a string column these empty cells would be values. For x the cells are
  // empty, 8 and 9, so first gives 8 and last gives 9.
  const ValueColumn column = testing::typedColumn("n", {"", "8", "", "9", ""}, ColumnType::INTEGER);
  for (const auto& c : cases) {
    SCOPED_TRACE(nodeRuleName(c.rule));
    ValueColumn attribute = computeNodeAttribute(column, c.rule, SOURCES, TARGETS, NODES);
    EXPECT_EQ(attribute.type(), c.resultType);
    ASSERT_EQ(attribute.size(), NODES);
    // A node without records of value still has a distinct count, "0", so has() must be true for
    // it there and false under the other rules.
    for (std::size_t n = 0; n < NODES; ++n)
      EXPECT_EQ(attribute.has(n) ? attribute.text(n) : NONE, c.texts[n]) << "node " << n;
  }
}

TEST(NodeAttribute, RulesReadBack) {
  struct Case {
    const char* text;
    const char* column;
    NodeRule rule;
    int part;  // -1: both
  };
  // The rule is what follows the last "=", so "a=b=list" names the column "a=b"; with no "=" the
  // rule is first. A part is taken from a leading "part1:" or "part2:" alone, and other colons
  // belong to the column name.
  const Case good[] = {
      {"age", "age", NodeRule::FIRST, -1},
      {"age=last", "age", NodeRule::LAST, -1},
      {"tag=count-distinct", "tag", NodeRule::COUNT_DISTINCT, -1},
      {"a=b=list", "a=b", NodeRule::LIST, -1},
      {"part1:age", "age", NodeRule::FIRST, 0},
      {"part2:genres=list", "genres", NodeRule::LIST, 1},
      {"part2:time:start=last", "time:start", NodeRule::LAST, 1},
      {"time:start", "time:start", NodeRule::FIRST, -1},
      {"both:part1:x", "part1:x", NodeRule::FIRST, -1},
      {"part3:x", "part3:x", NodeRule::FIRST, -1},
  };
  for (const Case& c : good) {
    // Declared anew for each text, so that a part set by one case cannot pass for the result of
    // the next.
    NodeAttributeRule rule;
    std::string message;
    ASSERT_TRUE(parseNodeAttributeRule(c.text, rule, message)) << c.text << ": " << message;
    EXPECT_EQ(rule.column, c.column);
    EXPECT_EQ(rule.rule, c.rule);
    // Parts count from 0 here, so "part1:" reads back as 0.
    EXPECT_EQ(rule.part ? int(*rule.part) : -1, c.part) << c.text;
  }
  NodeAttributeRule rule;
  std::string message;
  // An unknown word after "=" is an error; it is not taken as part of a column name.
  EXPECT_FALSE(parseNodeAttributeRule("age=median", rule, message));
  EXPECT_EQ(message,
            "--node-attr takes [part1:|part2:]COLUMN[=RULE] with RULE one of first, last, count-distinct, list (got "
            "\"age=median\")");
  // The rule is valid here but the column is empty, which has its own message. The string still
  // holds the previous message, so the parser has to replace it, not add to it.
  EXPECT_FALSE(parseNodeAttributeRule("=first", rule, message));
  EXPECT_EQ(message, "--node-attr needs a column name (got \"=first\")");
}

}  // namespace
}  // namespace dyadform
