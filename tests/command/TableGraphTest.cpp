// The command's reading of a run: a run that lost rows (as one that used up the
// hierarchy's 32-bit ids does) must be refused, not handed on to a writer.
//
// Using up the ids for real takes 4294967294 elements; instead this program registers its
// own "Dyadform", laid out as the real one lays out its result, which from a chosen row
// on asks for edges between invalid nodes, as the real one does once createNode answers
// the invalid node. The framework then answers invalid edges, as it does when ids run out.
#include "app/Pipeline.h"
#include "host/TableGraph.h"
#include "input/ByteSource.h"
#include "output/ByteSink.h"

#include <marvola/Algorithm.h>
#include <marvola/DataSet.h>
#include <marvola/Diagnostics.h>
#include <marvola/Graph.h>
#include <marvola/PluginLister.h>
#include <marvola/StringProperty.h>

#include "parallel/WorkPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace {

// Rows from this one on get no valid nodes; past the table, every row gets its edge.
std::size_t firstLostRow = ~std::size_t(0);

class ShortRun final : public mvl::Algorithm {
 public:
  explicit ShortRun(mvl::PluginContext* context) : mvl::Algorithm(context) {}
  std::string name() const override { return "Dyadform"; }
  std::string group() const override { return "Tests"; }
  std::string author() const override { return "tests"; }
  std::string date() const override { return "01/02/2024"; }
  std::string info() const override { return "Loses the rows from firstLostRow on."; }
  std::string release() const override { return "1.0"; }
  std::string marvolaRelease() const override { return "4.8"; }

  bool run() override {
    mvl::PropertyInterface* parts[2] = {nullptr, nullptr};
    dataSet->get("Node property 1", parts[0]);
    dataSet->get("Node property 2", parts[1]);
    const std::string name = parts[0]->getName() + "-> " + parts[1]->getName();
    mvl::Graph* subGraph = graph->addSubGraph(name);
    mvl::StringProperty* labels = subGraph->getLocalProperty<mvl::StringProperty>(name);
    std::unordered_map<std::string, mvl::node> known[2];
    const std::vector<mvl::node> rows = graph->nodes();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      mvl::node ends[2];
      for (int k = 0; k < 2; ++k) {
        if (r >= firstLostRow) continue;
        const std::string text = parts[k]->getNodeStringValue(rows[r]);
        auto found = known[k].find(text);
        if (found == known[k].end()) {
          found = known[k].emplace(text, subGraph->createNode()).first;
          parts[k]->setNodeStringValue(found->second, text);
        }
        ends[k] = found->second;
      }
      const mvl::edge e = subGraph->createEdge(ends[0], ends[1]);
      labels->setEdgeStringValue(e, "label");
    }
    return true;
  }
};

class ShortRunFactory final : public mvl::FactoryInterface {
 public:
  ShortRunFactory() { mvl::PluginLister::registerPlugin(this); }
  mvl::Plugin* createPluginObject(mvl::PluginContext* context) override { return new ShortRun(context); }
};

ShortRunFactory shortRunFactory;

struct RunCase {
  const char* name;
  std::size_t firstLostRow;
  bool accepted;
  // In the message, or in the framework's diagnostics when accepted.
  std::vector<std::string> expected;
};

class RunReadingTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunReadingTest, RefusesARunThatLostRows) {
  const RunCase& c = GetParam();
  const std::string text = "p,q,w\na,x,1\nb,x,2\nc,y,3\n";
  dyadform::MemorySource source(text, "t.csv");
  dyadform::StringSink graph, nodes;
  dyadform::Plan plan;
  plan.format = dyadform::Format::CSV;

  firstLostRow = c.firstLostRow;
  std::ostringstream diagnostics;
  mvl::setErrorStream(&diagnostics);
  dyadform::PipelineResult run = dyadform::runPipeline(plan, source, {&graph, &nodes});
  mvl::setErrorStream(nullptr);

  EXPECT_EQ(run.ok, c.accepted) << run.message;
  if (run.ok) {
    EXPECT_EQ(diagnostics.str(), "");
    EXPECT_EQ(run.summary.edges, 3u);
    EXPECT_EQ(run.summary.partNodes[0] + run.summary.partNodes[1], 5u);
    // What the stand-in left: its labels, and edge values it never set.
    EXPECT_EQ(graph.text,
              "source,target,w,label,source_id,target_id\r\na,x,0,label,n0,n1\r\nb,x,0,label,n2,n1\r\n"
              "c,y,0,label,n3,n4\r\n");
  } else {
    for (const std::string& piece : c.expected) EXPECT_NE(run.message.find(piece), std::string::npos) << run.message;
    // The framework said why, once per lost row.
    EXPECT_NE(diagnostics.str().find("createEdge: node 4294967295 is not in graph"), std::string::npos);
    // Nothing reached the outputs.
    EXPECT_EQ(graph.text, "");
    EXPECT_EQ(nodes.text, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunReadingTest,
    ::testing::Values(
        RunCase{"EveryRow", ~std::size_t(0), true, {}},
        RunCase{"LastRowLost", 2, false, {"3 rows gave only 2 edges", "at most 4294967294 nodes", "split the table"}},
        RunCase{"EveryRowLost", 0, false, {"3 rows gave only 0 edges"}}),
    [](const ::testing::TestParamInfo<RunCase>& param) { return std::string(param.param.name); });

// A row of no value is left as the framework leaves an element never set: the run then
// reads the property's default, as it would for any such element.
TEST(TableGraph, LeavesARowOfNoValueUnset) {
  dyadform::Table table;
  table.source = "t.csv";
  table.rowCount = 3;
  dyadform::Texts parts;
  for (const char* text : {"a", "b", "c"}) parts.append(text);
  table.columns.emplace_back("p", dyadform::ValueColumn::Values(parts));
  table.columns.emplace_back("q", dyadform::ValueColumn::Values(parts));
  for (auto values : {dyadform::ValueColumn::Values(dyadform::Integers{7, 0, 9}),
                      dyadform::ValueColumn::Values(dyadform::Doubles{0.5, 0, 2}),
                      dyadform::ValueColumn::Values(dyadform::Booleans{1, 0, 1})}) {
    table.columns.emplace_back("w" + std::to_string(table.columns.size()), values);
    table.columns.back().present = {1, 0, 1};
  }
  table.headerPositions.resize(table.columns.size());
  dyadform::TableGraph graph;
  std::string message;
  ASSERT_TRUE(dyadform::buildTableGraph(table, {}, graph, message)) << message;
  const std::vector<mvl::node> rows = graph.root->nodes();
  for (std::size_t c = 2; c < graph.properties.size(); ++c) {
    const mvl::PropertyInterface* property = graph.properties[c];
    SCOPED_TRACE(property->getName());
    EXPECT_EQ(property->numberOfNonDefaultValuatedNodes(), 2u);
    EXPECT_EQ(property->getNonDefaultDataMemValue(rows[1]), nullptr);
    EXPECT_EQ(property->getNodeStringValue(rows[1]), property->getNodeDefaultStringValue());
    EXPECT_EQ(graph.present[c], (std::vector<unsigned char>{1, 0, 1}));
  }
}

// A table of random columns of every type, texts of every length (empty, inline, in an
// arena, longer than an arena block's share, with NULs), and cells without a value;
// the same for the same seed.
dyadform::Table randomTable(unsigned seed) {
  std::mt19937 random(seed);
  dyadform::Table table;
  table.source = "random.csv";
  table.rowCount = random() % 3000;
  const std::size_t columns = 1 + random() % 6;
  for (std::size_t c = 0; c < columns; ++c) {
    const std::string name = "c" + std::to_string(c);
    std::vector<unsigned char> present;
    if (random() % 2 == 0)
      for (std::size_t r = 0; r < table.rowCount; ++r) present.push_back(random() % 4 != 0);
    switch (random() % 4) {
      case 0: {
        dyadform::Texts texts;
        for (std::size_t r = 0; r < table.rowCount; ++r) {
          const std::size_t kind = random() % 5;
          std::string text(kind == 0                   ? 0
                           : kind == 1                 ? random() % 8
                           : kind == 4 && r % 500 == 0 ? 70000
                                                       : 8 + random() % 30,
                           'x');
          for (char& ch : text) ch = char(random() % 8 == 0 ? 0 : 'a' + random() % 5);
          texts.append(text);
        }
        table.columns.emplace_back(name, dyadform::ValueColumn::Values(std::move(texts)));
        // Every cell of a text column is a text.
        present.clear();
        break;
      }
      case 1: {
        dyadform::Integers values;
        for (std::size_t r = 0; r < table.rowCount; ++r) values.push_back(std::int64_t(random() % 2001) - 1000);
        table.columns.emplace_back(name, dyadform::ValueColumn::Values(std::move(values)));
        break;
      }
      case 2: {
        dyadform::Doubles values;
        for (std::size_t r = 0; r < table.rowCount; ++r) values.push_back(double(random() % 100000) / 7.0);
        table.columns.emplace_back(name, dyadform::ValueColumn::Values(std::move(values)));
        break;
      }
      default: {
        dyadform::Booleans values;
        for (std::size_t r = 0; r < table.rowCount; ++r) values.push_back(random() % 2);
        table.columns.emplace_back(name, dyadform::ValueColumn::Values(std::move(values)));
      }
    }
    table.columns.back().present = present;
  }
  table.headerPositions.resize(table.columns.size());
  return table;
}

// Everything a reader of the built graph can see, value by value.
std::vector<std::string> seen(const dyadform::TableGraph& graph, const dyadform::Table& table) {
  std::vector<std::string> lines;
  const std::vector<mvl::node>& nodes = graph.root->nodes();
  lines.push_back("nodes " + std::to_string(nodes.size()));
  for (std::size_t k = 0; k < nodes.size(); ++k)
    if (nodes[k].id != k) lines.push_back("node " + std::to_string(k) + " has id " + std::to_string(nodes[k].id));
  for (std::size_t c = 0; c < graph.properties.size(); ++c) {
    const mvl::PropertyInterface* p = graph.properties[c];
    lines.push_back(graph.names[c] + " " + typeid(*p).name() + " " + p->getTypename() + " own " +
                    std::to_string(p->numberOfNonDefaultValuatedNodes()) + " present " +
                    std::to_string(graph.present[c].size()) + " kept " + std::to_string(table.columns[c].size()));
    for (mvl::node n : nodes) {
      std::unique_ptr<mvl::DataMem> own(p->getNonDefaultDataMemValue(n));
      lines.push_back((own != nullptr ? "+" : "-") + p->getNodeStringValue(n));
    }
  }
  return lines;
}

// The columns' properties filled on a pool of any size are those one thread fills.
TEST(TableGraph, BuildsTheSameGraphOnAnyNumberOfThreads) {
  dyadform::WorkPool one(1), four(4);
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::vector<bool> keep;
    for (std::size_t c = 0; c < 6; ++c) keep.push_back((seed >> c) & 1);
    dyadform::Table sequentialTable = randomTable(seed);
    dyadform::TableGraph sequential;
    std::string message;
    ASSERT_TRUE(dyadform::buildTableGraph(sequentialTable, keep, sequential, message)) << message;
    const std::vector<std::string> expected = seen(sequential, sequentialTable);
    for (dyadform::WorkPool* pool : {&one, &four}) {
      dyadform::Table table = randomTable(seed);
      dyadform::TableGraph graph;
      ASSERT_TRUE(dyadform::buildTableGraph(table, keep, graph, message, pool)) << message;
      EXPECT_EQ(seen(graph, table), expected) << pool->threads() << " threads";
    }
  }
}

}  // namespace
