/*
 * Checks how parallel edges of a two-part graph are merged: records that join the same two nodes
 * become one edge, with a count of the records and a value combined by the chosen aggregate. The
 * merging tests start from one graph of five records, where x-u occurs three times and x-v and y-u
 * once each, and swap in other values, labels or presence flags to reach their case. mergeEdges
 * puts its result in a MergedEdges, so the same graph can be merged again, while
 * mergeParallelEdges rewrites the graph itself. The last two tests cover what comes before a
 * merge: which aggregates a column type allows, its default, and the names they are read from.
 */
#include "shape/EdgeMerge.h"

#include "CommandTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace dyadform {
namespace {

using testing::textsOf;

// One value per record, in record order, so positions 0, 2 and 4 belong to x-u, 1 to x-v and 3 to
// y-u. Integers and doubles both hold 7 and 1 at positions 1 and 3, which is why the unmerged
// pairs read the same in both. The doubles are exact in binary, so their sum has an exact text. A
// change here shifts the expected texts of the tables below.
ValueColumn::Values valuesOf(ColumnType type) {
  switch (type) {
    case ColumnType::INTEGER: return Integers{5, 7, -2, 1, 10};
    case ColumnType::DOUBLE: return Doubles{0.5, 7, 0.25, 1, 2};
    case ColumnType::BOOLEAN: return Booleans{1, 0, 0, 1, 1};
    // Texts leave the switch for the return at the end, so the function returns a value on every
    // path.
    case ColumnType::STRING: break;
  }
  return textsOf({"a", "b", "c", "d", "e"});
}

// Part 1: x (0), y (3); part 2: u (1), v (2). Edges in record order: x-u, x-v, x-u, y-u, x-u.
TwoPartGraph makeGraph(ColumnType type) {
  TwoPartGraph graph;
  graph.partNames[0] = "P";
  graph.partNames[1] = "Q";
  graph.nodeTexts = {"x", "u", "v", "y"};
  graph.nodeParts = {0, 1, 1, 0};
  // Sources and targets are indexes into nodeTexts, and record i takes its ends from position i of
  // both. Record 3, for example, is 3 to 1, or y-u.
  graph.sources = {0, 0, 0, 3, 0};
  graph.targets = {1, 2, 1, 1, 1};
  graph.holdLabels({"x->u", "x->v", "x->u", "y->u", "x->u"});
  graph.edgeValue = ValueColumn("w", valuesOf(type));
  return graph;
}

// The pairs first appear at records 0, 1 and 3, so the merged edges come in the order x-u, x-v,
// y-u. firstEdges holds those record numbers, and the counts 3, 1 and 1 add up to the five
// records.
TEST(MergeEdges, OneEdgePerPairInTheOrderFirstMet) {
  TwoPartGraph graph = makeGraph(ColumnType::INTEGER);
  MergedEdges merged;
  mergeEdges(graph, Aggregate::SUM, merged);
  EXPECT_EQ(merged.sources, (std::vector<std::uint32_t>{0, 0, 3}));
  EXPECT_EQ(merged.targets, (std::vector<std::uint32_t>{1, 2, 1}));
  EXPECT_EQ(merged.firstEdges, (std::vector<std::uint32_t>{0, 1, 3}));
  EXPECT_EQ(merged.counts.name, "count");
  EXPECT_EQ(merged.counts.type(), ColumnType::INTEGER);
  EXPECT_EQ(std::get<Integers>(merged.counts.values), (Integers{3, 1, 1}));
  EXPECT_EQ(merged.values.name, "w");
}

// The three x-u records get different labels here, since with the equal ones of makeGraph a merge
// that kept the last label would pass too. Merged edge 2 was record 3, so label 2 must have moved
// along with its edge.
TEST(MergeEdges, TheMergedGraphKeepsFirstLabelsAndCounts) {
  TwoPartGraph graph = makeGraph(ColumnType::STRING);
  graph.holdLabels({"first x-u", "x-v", "second x-u", "y-u", "third x-u"});
  mergeParallelEdges(graph, Aggregate::LIST);
  ASSERT_EQ(graph.edgeCount(), 3u);
  EXPECT_EQ(graph.label(0), "first x-u");
  EXPECT_EQ(graph.label(2), "y-u");
  EXPECT_EQ(graph.edgeValue.string(0), "a;c;e");
  EXPECT_TRUE(graph.edgeValue.wide);
  ASSERT_EQ(graph.edgeAttributes.size(), 1u);
  EXPECT_EQ(graph.edgeAttributes[0].name, "count");
  EXPECT_EQ(std::get<Integers>(graph.edgeAttributes[0].values), (Integers{3, 1, 1}));

  // An edge column called count leaves the name to it.
  TwoPartGraph counted = makeGraph(ColumnType::INTEGER);
  counted.edgeValue.name = "count";
  mergeParallelEdges(counted, Aggregate::SUM);
  EXPECT_EQ(counted.edgeAttributes[0].name, "count_records");
}

// One row of the tables below: the aggregate applied to a column of valueType must give a column
// of resultType. The two types differ for a mean of integers, which is a double, and for a list of
// anything but texts, which is a string.
struct AggregateCase {
  ColumnType valueType;
  Aggregate aggregate;
  ColumnType resultType;
  // The texts of the three merged values: x-u (records 0, 2, 4), x-v, y-u.
  std::vector<std::string> texts;
};

TEST(MergeEdges, AggregatesFollowTheValueType) {
  // The first text comes from three records and the other two from one each, where each aggregate
  // returns the value itself. For integers x-u holds 5, -2 and 10: the sum is 13, the mean 13 / 3,
  // and the minimum is the middle record, so it can't be mistaken for the first or the last.
  // Booleans hold true, false, true, so first and last agree here.
  const AggregateCase cases[] = {
      {ColumnType::INTEGER, Aggregate::SUM, ColumnType::INTEGER, {"13", "7", "1"}},
      {ColumnType::INTEGER, Aggregate::MEAN, ColumnType::DOUBLE, {"4.333333333333333", "7", "1"}},
      {ColumnType::INTEGER, Aggregate::MIN, ColumnType::INTEGER, {"-2", "7", "1"}},
      {ColumnType::INTEGER, Aggregate::MAX, ColumnType::INTEGER, {"10", "7", "1"}},
      {ColumnType::INTEGER, Aggregate::FIRST, ColumnType::INTEGER, {"5", "7", "1"}},
      {ColumnType::INTEGER, Aggregate::LAST, ColumnType::INTEGER, {"10", "7", "1"}},
      {ColumnType::INTEGER, Aggregate::LIST, ColumnType::STRING, {"5;-2;10", "7", "1"}},
      {ColumnType::DOUBLE, Aggregate::SUM, ColumnType::DOUBLE, {"2.75", "7", "1"}},
      {ColumnType::DOUBLE, Aggregate::MEAN, ColumnType::DOUBLE, {"0.9166666666666666", "7", "1"}},
      {ColumnType::DOUBLE, Aggregate::MIN, ColumnType::DOUBLE, {"0.25", "7", "1"}},
      {ColumnType::DOUBLE, Aggregate::MAX, ColumnType::DOUBLE, {"2", "7", "1"}},
      {ColumnType::DOUBLE, Aggregate::LIST, ColumnType::STRING, {"0.5;0.25;2", "7", "1"}},
      {ColumnType::STRING, Aggregate::FIRST, ColumnType::STRING, {"a", "b", "d"}},
      {ColumnType::STRING, Aggregate::LAST, ColumnType::STRING, {"e", "b", "d"}},
      {ColumnType::STRING, Aggregate::LIST, ColumnType::STRING, {"a;c;e", "b", "d"}},
      {ColumnType::BOOLEAN, Aggregate::FIRST, ColumnType::BOOLEAN, {"true", "false", "true"}},
      {ColumnType::BOOLEAN, Aggregate::LAST, ColumnType::BOOLEAN, {"true", "false", "true"}},
      {ColumnType::BOOLEAN, Aggregate::LIST, ColumnType::STRING, {"true;false;true", "false", "true"}},
  };
  for (const AggregateCase& c : cases) {
    SCOPED_TRACE(std::string(columnTypeName(c.valueType)) + " " + aggregateName(c.aggregate));
    std::string message;
    // The aggregate must be allowed for the type before it is merged with; ASSERT stops the test
    // on a refusal and shows its message.
    ASSERT_TRUE(checkAggregate(c.aggregate, c.valueType, "w", message)) << message;
    TwoPartGraph graph = makeGraph(c.valueType);
    MergedEdges merged;
    mergeEdges(graph, c.aggregate, merged);
    EXPECT_EQ(merged.values.type(), c.resultType);
    ASSERT_EQ(merged.values.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(merged.values.text(i), c.texts[i]) << "merged edge " << i;
  }
}

// Records of no value are skipped, and a pair of no value at all has none: here x-u
// keeps records 2 and 4, x-v record 1, and y-u none.
TEST(MergeEdges, AggregatesSkipRecordsOfNoValue) {
  const char* const NONE = "<none>";
  // With record 0 gone, x-u has -2 and 10 left: the sum is 8 and the mean 8 / 2 = 4, divided by
  // the records that have a value and not by all three. First moves on to record 2, which for
  // booleans turns true into false.
  const AggregateCase cases[] = {
      {ColumnType::INTEGER, Aggregate::SUM, ColumnType::INTEGER, {"8", "7", NONE}},
      {ColumnType::INTEGER, Aggregate::MEAN, ColumnType::DOUBLE, {"4", "7", NONE}},
      {ColumnType::INTEGER, Aggregate::MIN, ColumnType::INTEGER, {"-2", "7", NONE}},
      {ColumnType::INTEGER, Aggregate::MAX, ColumnType::INTEGER, {"10", "7", NONE}},
      {ColumnType::INTEGER, Aggregate::FIRST, ColumnType::INTEGER, {"-2", "7", NONE}},
      {ColumnType::INTEGER, Aggregate::LAST, ColumnType::INTEGER, {"10", "7", NONE}},
      {ColumnType::INTEGER, Aggregate::LIST, ColumnType::STRING, {"-2;10", "7", NONE}},
      {ColumnType::DOUBLE, Aggregate::SUM, ColumnType::DOUBLE, {"2.25", "7", NONE}},
      {ColumnType::DOUBLE, Aggregate::MEAN, ColumnType::DOUBLE, {"1.125", "7", NONE}},
      {ColumnType::DOUBLE, Aggregate::MIN, ColumnType::DOUBLE, {"0.25", "7", NONE}},
      {ColumnType::BOOLEAN, Aggregate::FIRST, ColumnType::BOOLEAN, {"false", "false", NONE}},
      {ColumnType::BOOLEAN, Aggregate::LIST, ColumnType::STRING, {"false;true", "false", NONE}},
      {ColumnType::STRING, Aggregate::LAST, ColumnType::STRING, {"e", "b", NONE}},
  };
  for (const AggregateCase& c : cases) {
    SCOPED_TRACE(std::string(columnTypeName(c.valueType)) + " " + aggregateName(c.aggregate));
    TwoPartGraph graph = makeGraph(c.valueType);
    // One flag per record, 0 for no value. The stored values stay in place under the flags, so an
    // aggregate that ignored them would still find 5 for record 0 and 1 for record 3.
    graph.edgeValue.present = {0, 1, 1, 0, 1};
    MergedEdges merged;
    mergeEdges(graph, c.aggregate, merged);
    EXPECT_EQ(merged.values.type(), c.resultType);
    ASSERT_EQ(merged.values.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(merged.values.has(i) ? merged.values.text(i) : NONE, c.texts[i]) << "merged edge " << i;
    // Every record counts, with a value or not.
    EXPECT_EQ(merged.counts.integer(0), 3);
    EXPECT_EQ(merged.counts.integer(2), 1);
  }
}

// Three times INT_MAX is 6442450941, which needs 64 bits; the cast makes the expected product
// 64-bit as well, since in int it would overflow. The mean must come back as exactly INT_MAX,
// which a double can hold. The second merge reuses the same MergedEdges, so a merge has to replace
// what an earlier one left there.
TEST(MergeEdges, IntegerSumsLeaveThe32BitRangeExactly) {
  TwoPartGraph graph = makeGraph(ColumnType::INTEGER);
  graph.edgeValue.values = Integers{INT_MAX, 0, INT_MAX, 0, INT_MAX};
  MergedEdges merged;
  mergeEdges(graph, Aggregate::SUM, merged);
  EXPECT_EQ(merged.values.integer(0), 3 * std::int64_t(INT_MAX));
  mergeEdges(graph, Aggregate::MEAN, merged);
  EXPECT_EQ(merged.values.real(0), double(INT_MAX));
}

// x-u holds three records: a mean of values near the largest double is still one of them,
// where their sum overflows; infinities given as values still make an infinite mean.
TEST(MergeEdges, AMeanOfDoublesSurvivesTheOverflowOfItsSum) {
  // The largest double is about 1.8e308, so the sum already overflows at the second of the three
  // values. The mean is compared with DOUBLE_EQ, which allows a few units of rounding in the last
  // place.
  TwoPartGraph graph = makeGraph(ColumnType::DOUBLE);
  const double big = 1e308;
  graph.edgeValue.values = Doubles{big, 1, big, 1, big};
  MergedEdges merged;
  mergeEdges(graph, Aggregate::SUM, merged);
  EXPECT_TRUE(std::isinf(merged.values.real(0)));
  mergeEdges(graph, Aggregate::MEAN, merged);
  EXPECT_DOUBLE_EQ(merged.values.real(0), big);
  graph.edgeValue.values = Doubles{INFINITY, 1, big, 1, big};
  mergeEdges(graph, Aggregate::MEAN, merged);
  EXPECT_EQ(merged.values.real(0), INFINITY);
}

// The NaN sits at record 2, between 1 and 0.5. Comparisons with NaN are false, so a minimum kept
// by plain less-than would step over it and give 0.5. The value of x-v shows that it does not
// spread to another pair.
TEST(MergeEdges, NanSpreadsThroughMinAndMax) {
  TwoPartGraph graph = makeGraph(ColumnType::DOUBLE);
  graph.edgeValue.values = Doubles{1, 7, NAN, 1, 0.5};
  for (Aggregate aggregate : {Aggregate::MIN, Aggregate::MAX, Aggregate::SUM}) {
    MergedEdges merged;
    mergeEdges(graph, aggregate, merged);
    EXPECT_TRUE(std::isnan(merged.values.real(0))) << aggregateName(aggregate);
    EXPECT_EQ(merged.values.real(1), 7);
  }
}

// The whole message is compared, so a change to its wording or to a column type's name must be
// made here too.
TEST(MergeEdges, NumericAggregatesRefuseOtherColumns) {
  for (ColumnType type : {ColumnType::STRING, ColumnType::BOOLEAN}) {
    for (Aggregate aggregate : {Aggregate::SUM, Aggregate::MEAN, Aggregate::MIN, Aggregate::MAX}) {
      std::string message;
      EXPECT_FALSE(checkAggregate(aggregate, type, "day", message));
      // Only texts may be numbers read as strings: true and false never are.
      std::string hint = type == ColumnType::STRING ? ", or read the column as numbers with --type day=double" : "";
      EXPECT_EQ(message, std::string("--aggregate ") + aggregateName(aggregate) +
                             " needs numbers, but the edge column \"day\" holds " + columnTypeName(type) +
                             " values; use first, last or list" + hint);
    }
  }
  // Each default is an aggregate that its column type allows: numbers are summed, and the types
  // that refuse a sum take their first value.
  EXPECT_EQ(defaultAggregate(ColumnType::DOUBLE), Aggregate::SUM);
  EXPECT_EQ(defaultAggregate(ColumnType::INTEGER), Aggregate::SUM);
  EXPECT_EQ(defaultAggregate(ColumnType::STRING), Aggregate::FIRST);
  EXPECT_EQ(defaultAggregate(ColumnType::BOOLEAN), Aggregate::FIRST);
}

// Each name must parse and be written back the same. Names are matched with their case, so Sum is
// refused.
TEST(MergeEdges, NamesReadBack) {
  for (const char* name : {"sum", "mean", "min", "max", "first", "last", "list"}) {
    Aggregate aggregate;
    ASSERT_TRUE(parseAggregate(name, aggregate)) << name;
    EXPECT_STREQ(aggregateName(aggregate), name);
  }
  Aggregate aggregate;
  EXPECT_FALSE(parseAggregate("Sum", aggregate));
  EdgePolicy policy;
  EXPECT_TRUE(parseEdgePolicy("merge", policy));
  EXPECT_EQ(policy, EdgePolicy::MERGE);
  EXPECT_TRUE(parseEdgePolicy("keep", policy));
  EXPECT_EQ(policy, EdgePolicy::KEEP);
  EXPECT_FALSE(parseEdgePolicy("drop", policy));
}

}  // namespace
}  // namespace dyadform
