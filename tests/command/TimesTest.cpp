// The times a graph carries: each node's first and last, each edge's, and each merged
// pair's, beside its count; which cell is written when two name one instant; records
// without a time; names that are taken.
#include "shape/Times.h"

#include "shape/EdgeMerge.h"

#include "CommandTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dyadform {
namespace {

using testing::textsOf;

// Part 1: x (0), y (3); part 2: u (1), v (2). Edges in record order: x-u, x-v, x-u, y-u, x-u.
TwoPartGraph makeGraph() {
  TwoPartGraph graph;
  graph.partNames[0] = "P";
  graph.partNames[1] = "Q";
  graph.nodeTexts = {"x", "u", "v", "y"};
  graph.nodeParts = {0, 1, 1, 0};
  graph.sources = {0, 0, 0, 3, 0};
  graph.targets = {1, 2, 1, 1, 1};
  graph.holdLabels({"x->u", "x->v", "x->u", "y->u", "x->u"});
  graph.edgeValue = ValueColumn("w", Integers{1, 2, 3, 4, 5});
  return graph;
}

// Date-times as written, with their instants in hours: record 2 and record 4 name one
// instant, 08:00 UTC, in two ways; record 3 has no time.
TimeColumn recordTimes() {
  TimeColumn times;
  times.form = TimeForm::DATE_TIME;
  const std::int64_t hour = 3600 * MICROSECONDS_PER_SECOND;
  times.instants = ValueColumn("when", Integers{9 * hour, 12 * hour, 8 * hour, 0, 8 * hour});
  times.instants.present = {1, 1, 1, 0, 1};
  times.written = ValueColumn(
      "when", textsOf({"2020-03-01T09:00Z", "2020-03-01T12:00Z", "2020-03-01T10:00+02:00", "", "2020-03-01T08:00Z"}));
  times.written.present = times.instants.present;
  return times;
}

// Each value's text, "-" for none.
std::vector<std::string> textsIn(const ValueColumn& column) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < column.size(); ++i) texts.push_back(column.has(i) ? column.text(i) : "-");
  return texts;
}

using TextList = std::vector<std::string>;

TEST(Times, EachNodeHasTheFirstAndLastTimeOfItsRecords) {
  TwoPartGraph graph = makeGraph();
  addTimes(recordTimes(), graph);
  addEdgeTimeFields(graph);
  ASSERT_TRUE(graph.times);
  ASSERT_EQ(graph.nodeAttributes.size(), 2u);
  EXPECT_EQ(graph.nodeAttributes[0].name, "first_time");
  EXPECT_EQ(graph.nodeAttributes[1].name, "last_time");
  // x has records 0, 1, 2, 4: 08:00 twice, first written +02:00. y's only record has no time.
  EXPECT_EQ(textsIn(graph.nodeAttributes[0]),
            (TextList{"2020-03-01T10:00+02:00", "2020-03-01T10:00+02:00", "2020-03-01T12:00Z", "-"}));
  EXPECT_EQ(textsIn(graph.nodeAttributes[1]),
            (TextList{"2020-03-01T12:00Z", "2020-03-01T09:00Z", "2020-03-01T12:00Z", "-"}));
  // The typed columns beside them compare as instants.
  EXPECT_EQ(graph.times->firstOfNodes.instants.integer(0), 8 * 3600 * MICROSECONDS_PER_SECOND);
  EXPECT_FALSE(graph.times->lastOfNodes.has(3));

  ASSERT_EQ(graph.edgeAttributes.size(), 1u);
  EXPECT_EQ(graph.edgeAttributes[0].name, "time");
  EXPECT_EQ(textsIn(graph.edgeAttributes[0]),
            (TextList{"2020-03-01T09:00Z", "2020-03-01T12:00Z", "2020-03-01T10:00+02:00", "-", "2020-03-01T08:00Z"}));
  EXPECT_EQ(graph.times->edgeField, 0u);
  EXPECT_FALSE(graph.times->lastEdgeField);
}

TEST(Times, AMergedPairKeepsItsFirstAndLastTimeBesideItsCount) {
  TwoPartGraph graph = makeGraph();
  addTimes(recordTimes(), graph);
  mergeEdgeTimes(graph);
  mergeParallelEdges(graph, Aggregate::SUM);
  addEdgeTimeFields(graph);
  ASSERT_EQ(graph.edgeCount(), 3u);
  ASSERT_EQ(graph.edgeAttributes.size(), 3u);
  EXPECT_EQ(graph.edgeAttributes[0].name, "count");
  EXPECT_EQ(graph.edgeAttributes[1].name, "first_time");
  EXPECT_EQ(graph.edgeAttributes[2].name, "last_time");
  // x-u: records 0, 2, 4; x-v: 1; y-u: 3, which has no time.
  EXPECT_EQ(textsIn(graph.edgeAttributes[1]), (TextList{"2020-03-01T10:00+02:00", "2020-03-01T12:00Z", "-"}));
  EXPECT_EQ(textsIn(graph.edgeAttributes[2]), (TextList{"2020-03-01T09:00Z", "2020-03-01T12:00Z", "-"}));
  EXPECT_EQ(graph.times->edgeField, 1u);
  EXPECT_EQ(graph.times->lastEdgeField, 2u);
  ASSERT_TRUE(graph.times->lastOfEdges);
  EXPECT_EQ(graph.times->edges.size(), 3u);
  EXPECT_EQ(graph.times->lastOfEdges->size(), 3u);
}

// Series: element i's records, each with the value at its time.
std::vector<std::vector<std::pair<std::uint32_t, std::int64_t>>> entriesOf(const TimeSeries& series) {
  std::vector<std::vector<std::pair<std::uint32_t, std::int64_t>>> entries(series.size());
  for (std::size_t i = 0; i < series.size(); ++i)
    for (std::uint64_t k = series.starts[i]; k < series.starts[i + 1]; ++k)
      entries[i].emplace_back(series.records[k], series.values[k]);
  return entries;
}

TEST(Times, SeriesHoldEachDistinctTimeInTimeOrder) {
  using Entries = std::vector<std::vector<std::pair<std::uint32_t, std::int64_t>>>;
  TwoPartGraph graph = makeGraph();
  addTimes(recordTimes(), graph);
  addNodeTimeSeries(graph);
  ASSERT_TRUE(graph.times->nodeRecords);
  // x: records 2 and 4 at 08:00 (2 first met), 0 at 09:00, 1 at 12:00; u: 2 and 4, 0;
  // v: 1; y: none.
  EXPECT_EQ(entriesOf(*graph.times->nodeRecords), (Entries{{{2, 2}, {0, 3}, {1, 4}}, {{2, 2}, {0, 3}}, {{1, 1}}, {}}));
  mergeEdgeTimes(graph, true);
  mergeParallelEdges(graph, Aggregate::SUM);
  ASSERT_TRUE(graph.times->pairRecords);
  ASSERT_TRUE(graph.times->records);
  // x-u counts its records up to each of its times: two at 08:00, three at 09:00.
  EXPECT_EQ(entriesOf(*graph.times->pairRecords), (Entries{{{2, 2}, {0, 3}}, {{1, 1}}, {}}));
  EXPECT_EQ(graph.times->recordTimes().size(), 5u);
  EXPECT_EQ(graph.times->edges.size(), 3u);
}

TEST(Times, NumbersAreWrittenAsNumbersAndTakenNamesAreFreed) {
  TwoPartGraph graph = makeGraph();
  graph.nodeAttributes.push_back(ValueColumn("first_time", Integers{0, 0, 0, 0}));
  graph.edgeValue.name = "time";
  TimeColumn years;
  years.form = TimeForm::DOUBLE;
  years.instants = ValueColumn("year", Doubles{1999, 2000.5, 1998, 2001, 1999});
  addTimes(std::move(years), graph);
  addEdgeTimeFields(graph);
  ASSERT_EQ(graph.nodeAttributes.size(), 3u);
  EXPECT_EQ(graph.nodeAttributes[1].name, "first_time_time");
  EXPECT_EQ(graph.nodeAttributes[1].type(), ColumnType::DOUBLE);
  EXPECT_EQ(textsIn(graph.nodeAttributes[1]), (TextList{"1998", "1998", "2000.5", "2001"}));
  EXPECT_EQ(textsIn(graph.nodeAttributes[2]), (TextList{"2000.5", "2001", "2000.5", "2001"}));
  ASSERT_EQ(graph.edgeAttributes.size(), 1u);
  EXPECT_EQ(graph.edgeAttributes[0].name, "time_time");
}

TEST(Times, AGraphWithoutEdgesHasNoTimes) {
  TwoPartGraph graph;
  TimeColumn none;
  none.form = TimeForm::DATE;
  none.instants = ValueColumn("when", Integers{});
  none.written = ValueColumn("when", Texts());
  addTimes(std::move(none), graph);
  mergeEdgeTimes(graph);
  addEdgeTimeFields(graph);
  ASSERT_EQ(graph.nodeAttributes.size(), 2u);
  EXPECT_EQ(graph.nodeAttributes[0].size(), 0u);
  ASSERT_EQ(graph.edgeAttributes.size(), 2u);
  EXPECT_EQ(graph.edgeAttributes[1].size(), 0u);
}

}  // namespace
}  // namespace dyadform
