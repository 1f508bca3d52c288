// The whole pipeline in process, on tables in memory and outputs to strings, with the
// plugin loaded from the build tree as the command loads it: what each step of a plan
// does to the outputs and the summary, and how failures come back.
#include "app/Pipeline.h"

#include "host/Plugins.h"
#include "input/ByteSource.h"
#include "output/ByteSink.h"
#include "output/OutputFile.h"

#include "CommandTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace dyadform {
namespace {

class PipelineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string errors;
    loadPlugins({MVL_PLUGIN_BUILD_DIR}, errors);
    ASSERT_EQ(errors, "");
  }
};

// Ratings: ann rated x twice.
const std::string RATINGS = "user,item,stars,city\nann,x,5,Oslo\nann,y,3,Oslo\nbob,x,4,Rome\nann,x,1,Bergen\n";

// The same ratings with times: ann's two of x at 08:00 and 07:00 UTC, one written with
// its offset; ann's rating of y has none.
const std::string TIMED =
    "user,item,stars,when\nann,x,5,2020-03-01T10:00+02:00\nann,y,3,\nbob,x,4,2019-12-31\nann,x,1,2020-03-01T07:00Z\n";
const std::string TIMED_NODES =
    "id,text,bipartite,part,type,first_time,last_time\r\nn0,ann,0,user,false,2020-03-01T07:00Z,"
    "2020-03-01T10:00+02:00\r\nn1,x,1,item,true,2019-12-31,2020-03-01T10:00+02:00\r\nn2,y,1,item,true,,\r\n"
    "n3,bob,0,user,false,2019-12-31,2019-12-31\r\n";

struct RunCase {
  const char* name;
  std::string table;
  std::function<void(Plan&)> shape;
  std::string graph, nodes;
};

TEST_F(PipelineTest, EachStepOfThePlan) {
  const std::vector<RunCase> cases = {
      {"as it is", RATINGS, [](Plan&) {},
       "source,target,stars,label,source_id,target_id\r\nann,x,5,ann->x,n0,n1\r\nann,y,3,ann->y,n0,n2\r\n"
       "bob,x,4,bob->x,n3,n1\r\nann,x,1,ann->x,n0,n1\r\n",
       "id,text,bipartite,part,type\r\nn0,ann,0,user,false\r\nn1,x,1,item,true\r\nn2,y,1,item,true\r\n"
       "n3,bob,0,user,false\r\n"},
      {"merged, mean", RATINGS,
       [](Plan& p) {
         p.edges = EdgePolicy::MERGE;
         p.aggregate = Aggregate::MEAN;
       },
       "source,target,stars,label,count,source_id,target_id\r\nann,x,3,ann->x,2,n0,n1\r\nann,y,3,ann->y,1,n0,n2\r\n"
       "bob,x,4,bob->x,1,n3,n1\r\n",
       "id,text,bipartite,part,type\r\nn0,ann,0,user,false\r\nn1,x,1,item,true\r\nn2,y,1,item,true\r\n"
       "n3,bob,0,user,false\r\n"},
      {"node attributes", RATINGS,
       [](Plan& p) {
         p.nodeAttributes = {{"city", NodeRule::LIST, std::nullopt}, {"stars", NodeRule::LAST, std::nullopt}};
       },
       "source,target,stars,label,source_id,target_id\r\nann,x,5,ann->x,n0,n1\r\nann,y,3,ann->y,n0,n2\r\n"
       "bob,x,4,bob->x,n3,n1\r\nann,x,1,ann->x,n0,n1\r\n",
       "id,text,bipartite,part,type,city,stars\r\nn0,ann,0,user,false,Oslo;Bergen,1\r\n"
       "n1,x,1,item,true,Oslo;Rome;Bergen,1\r\nn2,y,1,item,true,Oslo,3\r\nn3,bob,0,user,false,Rome,4\r\n"},
      {"split", "a,b\n\"p;q\",x\nq,y\n",
       [](Plan& p) {
         p.splits = {{"a", ";"}};
       },
       "source,target,viewMetric,label,source_id,target_id\r\np,x,0,p->x,n0,n1\r\nq,x,0,q->x,n2,n1\r\n"
       "q,y,0,q->y,n2,n3\r\n",
       "id,text,bipartite,part,type\r\nn0,p,0,a,false\r\nn1,x,1,b,true\r\nn2,q,0,a,false\r\nn3,y,1,b,true\r\n"},
      {"projected on the items", RATINGS,
       [](Plan& p) {
         p.project = ProjectionRequest{1, ProjectionWeight::COUNT, std::nullopt, std::nullopt};
         p.nodeAttributes = {{"city", NodeRule::FIRST, std::nullopt}};
       },
       "source,target,weight\r\nx,y,1\r\n", "id,text,bipartite,part,city\r\nn0,x,1,item,Oslo\r\nn1,y,1,item,Oslo\r\n"},
      {"times", TIMED, [](Plan& p) { p.time = "when"; },
       "source,target,stars,label,time,source_id,target_id\r\nann,x,5,ann->x,2020-03-01T10:00+02:00,n0,n1\r\n"
       "ann,y,3,ann->y,,n0,n2\r\nbob,x,4,bob->x,2019-12-31,n3,n1\r\nann,x,1,ann->x,2020-03-01T07:00Z,n0,n1\r\n",
       TIMED_NODES},
      {"times, merged", TIMED,
       [](Plan& p) {
         p.time = "when";
         p.edges = EdgePolicy::MERGE;
       },
       "source,target,stars,label,count,first_time,last_time,source_id,target_id\r\n"
       "ann,x,6,ann->x,2,2020-03-01T07:00Z,2020-03-01T10:00+02:00,n0,n1\r\nann,y,3,ann->y,1,,,n0,n2\r\n"
       "bob,x,4,bob->x,1,2019-12-31,2019-12-31,n3,n1\r\n",
       TIMED_NODES},
      {"times of the projected nodes", TIMED,
       [](Plan& p) {
         p.time = "when";
         p.project = ProjectionRequest{1, ProjectionWeight::COUNT, std::nullopt, std::nullopt};
       },
       "source,target,weight\r\nx,y,1\r\n",
       "id,text,bipartite,part,first_time,last_time\r\nn0,x,1,item,2019-12-31,2020-03-01T10:00+02:00\r\n"
       "n1,y,1,item,,\r\n"},
      {"times of split records", "a,b,t\n\"p;q\",x,1999\nq,y,\"2001;2003\"\n",
       [](Plan& p) {
         p.time = "t";
         p.splits = {{"a", ";"}, {"t", ";"}};
       },
       "source,target,t,label,time,source_id,target_id\r\np,x,1999,p->x,1999,n0,n1\r\nq,x,1999,q->x,1999,n2,n1\r\n"
       "q,y,2001,q->y,2001,n2,n3\r\nq,y,2003,q->y,2003,n2,n3\r\n",
       "id,text,bipartite,part,type,first_time,last_time\r\nn0,p,0,a,false,1999,1999\r\n"
       "n1,x,1,b,true,1999,1999\r\nn2,q,0,a,false,1999,2003\r\nn3,y,1,b,true,2001,2003\r\n"},
      {"epoch milliseconds", "a,b,t\nx,p,1583020800500\nx,q,1583020800000\n",
       [](Plan& p) {
         p.time = "t";
         p.timeUnit = TimeUnit::MILLISECOND;
       },
       "source,target,t,label,time,source_id,target_id\r\nx,p,1583020800500,x->p,1583020800500,n0,n1\r\n"
       "x,q,1583020800000,x->q,1583020800000,n0,n2\r\n",
       "id,text,bipartite,part,type,first_time,last_time\r\nn0,x,0,a,false,1583020800000,1583020800500\r\n"
       "n1,p,1,b,true,1583020800500,1583020800500\r\nn2,q,1,b,true,1583020800000,1583020800000\r\n"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan;
    plan.format = Format::CSV;
    c.shape(plan);
    MemorySource source(c.table, "t.csv", 7);
    StringSink graph, nodes;
    PipelineResult run = runPipeline(plan, source, {&graph, &nodes});
    ASSERT_TRUE(run.ok) << run.message;
    EXPECT_EQ(graph.text, c.graph);
    EXPECT_EQ(nodes.text, c.nodes);
  }
}

TEST_F(PipelineTest, TheSummaryCountsWhatEachStepMade) {
  Plan plan;
  plan.edges = EdgePolicy::MERGE;
  plan.splits = {{"city", "g"}};
  MemorySource source(RATINGS, "t.csv");
  StringSink graph;
  PipelineResult run = runPipeline(plan, source, {&graph, nullptr});
  ASSERT_TRUE(run.ok) << run.message;
  const Summary& s = run.summary;
  EXPECT_EQ(s.rows, 4u);
  EXPECT_EQ(s.records, 5u);  // "Bergen" splits in two, "Ber" and "en"
  EXPECT_EQ(s.partNodes[0], 2u);
  EXPECT_EQ(s.partNodes[1], 2u);
  EXPECT_EQ(s.partNames[0], "user");
  EXPECT_EQ(s.edges, 5u);
  EXPECT_EQ(s.repeatedPairs, 1u);
  EXPECT_EQ(s.mergedEdges, 3u);
  EXPECT_FALSE(s.projected.has_value());
  EXPECT_EQ(graph.text.compare(0, 5, "<?xml"), 0);
  // The run's graph comes back to the caller, which decides when it goes.
  EXPECT_NE(run.tableGraph, nullptr);
}

// Columns from memory run as the same table read from text does.
TEST_F(PipelineTest, ATableOfTypedColumnsRunsAsItsText) {
  Plan plan;
  plan.format = Format::JSON;
  plan.edges = EdgePolicy::MERGE;
  plan.nodeAttributes = {{"city", NodeRule::LIST, std::nullopt}};
  MemorySource source(RATINGS, "t.csv");
  StringSink fromText, fromColumns;
  PipelineResult read = runPipeline(plan, source, {&fromText, nullptr});
  ASSERT_TRUE(read.ok) << read.message;

  Table table;
  table.source = "t.csv";
  table.rowCount = 4;
  table.columns.emplace_back("user", testing::textsOf({"ann", "ann", "bob", "ann"}));
  table.columns.emplace_back("item", testing::textsOf({"x", "y", "x", "x"}));
  table.columns.emplace_back("stars", Integers{5, 3, 4, 1});
  table.columns.emplace_back("city", testing::textsOf({"Oslo", "Oslo", "Rome", "Bergen"}));
  PipelineResult given = runPipeline(plan, table, {&fromColumns, nullptr});
  ASSERT_TRUE(given.ok) << given.message;
  EXPECT_EQ(fromColumns.text, fromText.text);
  EXPECT_EQ(given.summary.mergedEdges, read.summary.mergedEdges);

  // What acts on text does not apply; columns of another length are refused.
  Plan typed = plan;
  typed.types = {{"stars", ColumnType::DOUBLE}};
  EXPECT_FALSE(runPipeline(typed, table, {&fromColumns, nullptr}).ok);
  table.columns[2].values = Integers{5, 3};
  PipelineResult ragged = runPipeline(plan, table, {&fromColumns, nullptr});
  EXPECT_FALSE(ragged.ok);
  EXPECT_EQ(ragged.message, "t.csv: the column \"stars\" has 2 values for 4 rows; give every column one value a row");
}

// A time that does not read is refused at its cell, the cell it was split from for a
// record; the records without a time are told of once.
TEST_F(PipelineTest, TimesAreReadWhereTheyAreWritten) {
  Plan plan;
  plan.format = Format::CSV;
  plan.time = "t";
  plan.splits = {{"t", ";"}};
  MemorySource bad("a,b,t\nx,p,1999\nx,q,\"2001;x\"\n", "t.csv");
  StringSink graph;
  PipelineResult refused = runPipeline(plan, bad, {&graph, nullptr});
  EXPECT_FALSE(refused.ok);
  const std::string place =
      "t.csv:3:5: \"x\" does not read as a time of column \"t\" (--time): it is neither a date, a date-time nor a "
      "number; ";
  EXPECT_EQ(refused.message.substr(0, place.size()), place);

  plan.splits.clear();
  MemorySource missing("a,b,t\nx,p,\nx,q,1999\ny,q,\n", "t.csv");
  PipelineResult run = runPipeline(plan, missing, {&graph, nullptr});
  ASSERT_TRUE(run.ok) << run.message;
  EXPECT_EQ(
      run.summary.warnings,
      std::vector<std::string>{"2 records have no value of \"t\" (empty cells); the times (--time) skipped them"});

  // Typed columns from memory: their numbers are the times, as their text would be.
  Table table;
  table.source = "t.csv";
  table.rowCount = 3;
  table.columns.emplace_back("a", testing::textsOf({"x", "x", "y"}));
  table.columns.emplace_back("b", testing::textsOf({"p", "q", "q"}));
  table.columns.emplace_back("t", Integers{0, 1999, 0});
  table.columns.back().present = {0, 1, 0};
  StringSink fromColumns;
  PipelineResult given = runPipeline(plan, table, {&fromColumns, nullptr});
  ASSERT_TRUE(given.ok) << given.message;
  EXPECT_EQ(fromColumns.text, graph.text);
  table.columns[2] = ValueColumn("t", testing::textsOf({"2020-03-01", "1999", ""}));
  PipelineResult mixed = runPipeline(plan, table, {&fromColumns, nullptr});
  EXPECT_FALSE(mixed.ok);
  EXPECT_EQ(mixed.message.substr(0, 30), "t.csv:3:3: \"1999\" does not rea");
}

TEST_F(PipelineTest, AnEstimateWritesNothing) {
  Plan plan;
  plan.project = ProjectionRequest{0, ProjectionWeight::JACCARD, 0.5, std::nullopt};
  plan.estimate = true;
  MemorySource source(RATINGS, "t.csv");
  PipelineResult run = runPipeline(plan, source, {});
  ASSERT_TRUE(run.ok) << run.message;
  EXPECT_EQ(run.summary.estimate.compare(0, 47, "projection on user: 2 nodes, 1 edge (jaccard at"), 0)
      << run.summary.estimate;
}

// A sink that refuses every byte, as a full disk or a closed pipe does.
class FailingSink : public ByteSink {
 public:
  explicit FailingSink(std::string name) : ByteSink(std::move(name)) {}
  bool write(const char*, std::size_t, int& error) override {
    error = ENOSPC;
    return false;
  }
};

TEST_F(PipelineTest, AFailedWriteNamesItsSink) {
  for (bool projected : {false, true}) {
    for (bool nodeList : {false, true}) {
      SCOPED_TRACE(std::string(projected ? "projection" : "two-part graph") + (nodeList ? ", node list" : ""));
      Plan plan;
      plan.format = Format::CSV;
      if (projected) plan.project = ProjectionRequest();
      MemorySource source(RATINGS, "t.csv");
      FailingSink failing(nodeList ? "nodes.csv" : "-");
      StringSink fine;
      PipelineResult run =
          runPipeline(plan, source, nodeList ? PipelineOutputs{&fine, &failing} : PipelineOutputs{&failing, &fine});
      EXPECT_FALSE(run.ok);
      EXPECT_EQ(run.message, std::string(nodeList ? "nodes.csv" : "-") + ": cannot write: " + std::strerror(ENOSPC));
    }
  }
  // Standard output is "-" in such messages, as on the command line.
  OutputFile standardOutput;
  std::string message;
  ASSERT_TRUE(standardOutput.open("-", message)) << message;
  EXPECT_EQ(standardOutput.sink().name(), "-");
}

// A full disk met at the first block ends the run there: the edges written (told after
// each block) stay near those of one block of 1 MiB, of the several the whole output
// would take.
TEST_F(PipelineTest, AFailedWriteEndsTheRunAtOnce) {
  // 700 people at one event: 244,650 projected edges; each of 30,000 people at one of
  // ten events, with a long label each.
  std::string crowd = "user,item\n", many = "user,item\n";
  for (int p = 0; p < 700; ++p) crowd += "person " + std::to_string(p) + ",the event\n";
  for (int p = 0; p < 30000; ++p)
    many += "person " + std::to_string(p) + std::string(60, 'x') + ",event " + std::to_string(p % 10) + "\n";
  struct Case {
    const char* name;
    const std::string& table;
    bool projected;
    // The CSV edge list writes no line for a node.
    std::uint64_t nodes, edges;
  };
  for (const Case& c :
       {Case{"projection", crowd, true, 700, 244650}, Case{"two-part graph", many, false, 30010, 30000}}) {
    SCOPED_TRACE(c.name);
    Plan plan;
    plan.format = Format::CSV;
    if (c.projected) plan.project = ProjectionRequest();
    MemorySource source(c.table, "t.csv");
    FailingSink failing("-");
    std::uint64_t written = 0;
    PipelineHooks hooks;
    hooks.written = [&written](std::uint64_t count) { written = count; };
    PipelineResult run = runPipeline(plan, source, {&failing, nullptr}, hooks);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.message, "-: cannot write: " + std::string(std::strerror(ENOSPC)));
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, c.nodes + c.edges / 4);
  }
}

TEST_F(PipelineTest, RefusalsComeBackWithTheirPlace) {
  struct Case {
    std::string table;
    std::function<void(Plan&)> shape;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a;b\n\"x\";\"y\";z\n", [](Plan& p) { p.delimiter = ';'; },
       "t.csv:2:9: this row has 3 cells but the header has 2 columns"},
      {"a,b,n\n\"x\",\"y\",\"bad\"\n",
       [](Plan& p) {
         p.types = {{"n", ColumnType::INTEGER}};
       },
       "t.csv:2:9: \"bad\" does not read as integer, the type of column \"n\""},
      {"a,b\nx,y\n", [](Plan& p) { p.part1 = "c"; }, "t.csv:1: no column is named \"c\" (--part1)"},
      {RATINGS,
       [](Plan& p) {
         p.edges = EdgePolicy::MERGE;
         p.edge = "city";
         p.aggregate = Aggregate::SUM;
       },
       "--aggregate sum needs numbers, but the edge column \"city\" holds string values"},
  };
  for (const Case& c : cases) {
    Plan plan;
    c.shape(plan);
    MemorySource source(c.table, "t.csv");
    StringSink graph;
    PipelineResult run = runPipeline(plan, source, {&graph, nullptr});
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.message.substr(0, c.message.size()), c.message) << run.message;
    EXPECT_EQ(graph.text, "");
  }
}

// A table large enough to be read in many pieces and typed in ranges: part cells
// quoted over CRLF line breaks, needless quotes, blank lines and empty weights all the
// way through, so that pieces start everywhere among them.
std::string largeTable(std::size_t rows) {
  std::string text = "who,what,weight\r\n";
  for (std::size_t r = 0; r < rows; ++r) {
    if (r % 997 == 0) text += "\r\n";
    text += r % 13 == 0 ? "\"w" + std::to_string(r % 5003) + "\r\nnext\"" : "w" + std::to_string(r % 5003);
    text += r % 7 == 0 ? ",\"t" + std::to_string(r % 311) + "\"," : ",t" + std::to_string(r % 311) + ",";
    if (r % 101 != 0) text += std::to_string(r % 1000) + "." + std::to_string(r % 10);
    text += "\r\n";
  }
  return text;
}

TEST_F(PipelineTest, TheThreadsChangeNoByteOfTheOutputs) {
  const std::string good = largeTable(120000);
  // A ragged row near the end and a quote never closed after it: the first is told.
  const std::string bad = good + "a,b\r\n" + largeTable(1000).substr(17) + "\"open,x,1\r\n";
  for (const std::string* table : {&good, &bad}) {
    std::vector<std::string> outputs;
    for (unsigned threads : {1u, 8u}) {
      Plan plan;
      plan.format = Format::GRAPHML;
      plan.threads = threads;
      MemorySource source(*table, "t.csv");
      StringSink graph;
      PipelineResult run = runPipeline(plan, source, {&graph, nullptr});
      outputs.push_back(run.ok ? graph.text : "refused: " + run.message);
    }
    EXPECT_EQ(outputs[0].substr(0, 200), outputs[1].substr(0, 200));
    EXPECT_TRUE(outputs[0] == outputs[1]) << "the outputs of 1 and 8 threads differ";
    EXPECT_EQ(outputs[0].rfind("refused: ", 0) == 0, table == &bad) << outputs[0].substr(0, 300);
  }
}

}  // namespace
}  // namespace dyadform
