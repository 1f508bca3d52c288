// What a host that watches a run sees: the calls on its properties in the order of the
// run's steps, the partial result a failing property leaves, and a run that survives a
// listener changing source values while it goes.
#include "DyadformLibrary.h"

#include <marvola/DataSet.h>
#include <marvola/Graph.h>
#include <marvola/Observable.h>
#include <marvola/PropertyInterface.h>
#include <marvola/StringProperty.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using mvl::edge;
using mvl::node;

// A string property that logs every text read and written through the interface the run
// uses, as "get P 4 x" (operation, property, element id, text), while `log` is set. It
// throws at the read of the node whose id is `throwAt`.
class RecordingProperty : public mvl::StringProperty {
 public:
  RecordingProperty(mvl::Graph* g, const std::string& n) : mvl::StringProperty(g, n) {}
  using mvl::StringProperty::operator=;

  std::string getNodeStringValue(const node n) const override {
    if (n.id == throwAt) throw std::runtime_error("refused at " + std::to_string(n.id));
    std::string text = mvl::StringProperty::getNodeStringValue(n);
    record("get", n.id, text);
    return text;
  }
  bool setNodeStringValue(const node n, const std::string& text) override {
    record("set", n.id, text);
    return mvl::StringProperty::setNodeStringValue(n, text);
  }
  bool setEdgeStringValue(const edge e, const std::string& text) override {
    record("setEdge", e.id, text);
    return mvl::StringProperty::setEdgeStringValue(e, text);
  }

  std::vector<std::string>* log = nullptr;
  unsigned int throwAt = mvl::INVALID_ID;

 private:
  void record(const char* operation, unsigned int id, const std::string& text) const {
    if (log != nullptr)
      log->push_back(std::string(operation) + " " + getName() + " " + std::to_string(id) + " " + text);
  }
};

// A root with part properties P and Q and edge property E of class PropertyType, and
// an input graph (the root, or a subgraph of it) whose nodes carry the rows; each
// node's E text is "e<row>".
template <typename PropertyType>
struct Input {
  Input(const std::vector<std::pair<std::string, std::string>>& rows, bool rootInput)
      : root(mvl::newGraph()),
        P(root->getProperty<PropertyType>("P")),
        Q(root->getProperty<PropertyType>("Q")),
        E(root->getProperty<PropertyType>("E")) {
    graph = rootInput ? root.get() : root->addSubGraph("input");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const node n = graph->createNode();
      P->setNodeStringValue(n, rows[i].first);
      Q->setNodeStringValue(n, rows[i].second);
      E->setNodeStringValue(n, "e" + std::to_string(i));
      nodes.push_back(n);
    }
    parameters.set("Node property 1", static_cast<mvl::PropertyInterface*>(P));
    parameters.set("Node property 2", static_cast<mvl::PropertyInterface*>(Q));
    parameters.set("Edge property", static_cast<mvl::PropertyInterface*>(E));
  }

  bool run() {
    std::string errorMessage;
    return graph->applyAlgorithm("Dyadform", errorMessage, &parameters);
  }
  mvl::Graph* result() const {
    mvl::Graph* parent = graph->getParentGraph();
    return parent->getSubGraph("P-> Q");
  }

  std::unique_ptr<mvl::Graph> root;
  PropertyType* P;
  PropertyType* Q;
  PropertyType* E;
  mvl::Graph* graph = nullptr;
  std::vector<node> nodes;
  mvl::DataSet parameters;
};

// The worked example: three source nodes with texts (x, u), (x, v), (y, u).
const std::vector<std::pair<std::string, std::string>> kWorkedExample = {{"x", "u"}, {"x", "v"}, {"y", "u"}};

// The 22 calls the steps make on P, Q and E for the worked example, with source node
// ids s0..s2, value-node ids v0..v3 (x, u, v, y) and edge ids e0..e2.
std::vector<std::string> expectedCalls(unsigned s0, unsigned v0, unsigned e0) {
  const auto s = [s0](unsigned i) { return std::to_string(s0 + i); };
  const auto v = [v0](unsigned i) { return std::to_string(v0 + i); };
  const auto e = [e0](unsigned i) { return std::to_string(e0 + i); };
  return {
      // First pass.
      "get P " + s(0) + " x",
      "set P " + v(0) + " x",
      "get Q " + s(0) + " u",
      "set Q " + v(1) + " u",
      "get P " + s(1) + " x",
      "get Q " + s(1) + " v",
      "set Q " + v(2) + " v",
      "get P " + s(2) + " y",
      "set P " + v(3) + " y",
      "get Q " + s(2) + " u",
      // Second pass.
      "get P " + s(0) + " x",
      "get Q " + s(0) + " u",
      "get E " + s(0) + " e0",
      "setEdge E " + e(0) + " e0",
      "get P " + s(1) + " x",
      "get Q " + s(1) + " v",
      "get E " + s(1) + " e1",
      "setEdge E " + e(1) + " e1",
      "get P " + s(2) + " y",
      "get Q " + s(2) + " u",
      "get E " + s(2) + " e2",
      "setEdge E " + e(2) + " e2",
  };
}

// Node for node and edge for edge: the texts of each value-node and the ends and labels
// of each edge, read back through the framework's interface.
struct Shape {
  std::vector<std::string> nodes;
  std::vector<std::string> edges;
  bool operator==(const Shape& other) const { return nodes == other.nodes && edges == other.edges; }
};

Shape shapeOf(const mvl::Graph* result, const mvl::PropertyInterface* P, const mvl::PropertyInterface* Q,
              const mvl::PropertyInterface* E) {
  Shape shape;
  for (const node n : result->nodes()) shape.nodes.push_back(P->getNodeStringValue(n) + "|" + Q->getNodeStringValue(n));
  const mvl::PropertyInterface* labels = result->findProperty(result->getName());
  for (const edge e : result->edges())
    shape.edges.push_back(std::to_string(result->source(e).id) + "-" + std::to_string(result->target(e).id) + " " +
                          labels->getEdgeStringValue(e) + " " + E->getEdgeStringValue(e));
  return shape;
}

void PrintTo(const Shape& shape, std::ostream* os) {
  for (const std::string& n : shape.nodes) *os << "[" << n << "]";
  for (const std::string& e : shape.edges) *os << "(" << e << ")";
}

class DyadformCallOrderTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string errorMessage;
    ASSERT_TRUE(dyadform_test::loadDyadform(errorMessage)) << errorMessage;
  }
  bool rootInput() const { return GetParam(); }
};

// A host's own property class: the run cannot read ahead unseen, and the calls come
// exactly in the steps' order. The framework's own classes without listeners: the run
// reads ahead, and the graph it builds is the same, node for node and edge for edge.
TEST_P(DyadformCallOrderTest, WorkedExampleCallsComeInTheStepsOrder) {
  Input<RecordingProperty> recorded(kWorkedExample, rootInput());
  std::vector<std::string> log;
  for (RecordingProperty* property : {recorded.P, recorded.Q, recorded.E}) property->log = &log;
  ASSERT_TRUE(recorded.run());
  for (RecordingProperty* property : {recorded.P, recorded.Q, recorded.E}) property->log = nullptr;

  const mvl::Graph* result = recorded.result();
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->numberOfNodes(), 4u);
  ASSERT_EQ(result->numberOfEdges(), 3u);
  // A root input is read from "original", which holds the same node ids.
  EXPECT_EQ(log, expectedCalls(recorded.nodes[0].id, result->nodes()[0].id, result->edges()[0].id));

  Input<mvl::StringProperty> plain(kWorkedExample, rootInput());
  ASSERT_TRUE(plain.run());
  ASSERT_NE(plain.result(), nullptr);
  EXPECT_EQ(shapeOf(plain.result(), plain.P, plain.Q, plain.E), shapeOf(result, recorded.P, recorded.Q, recorded.E));
}

// A part property that throws at source node K: the exception passes on, and what the
// steps made before it stays. Every row has texts of its own, so the K nodes before it
// made 2K value-nodes; the second pass never began.
TEST_P(DyadformCallOrderTest, AFailingReadLeavesWhatTheStepsMadeBeforeIt) {
  for (const unsigned k : {0u, 1u, 5u}) {
    SCOPED_TRACE("failing at source node " + std::to_string(k));
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < 12; ++i) rows.emplace_back("a" + std::to_string(i), "b" + std::to_string(i));
    Input<RecordingProperty> input(rows, rootInput());
    input.P->throwAt = input.nodes[k].id;
    EXPECT_THROW(input.run(), std::runtime_error);
    input.P->throwAt = mvl::INVALID_ID;

    const mvl::Graph* result = input.result();
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->numberOfNodes(), 2 * std::size_t{k});
    EXPECT_EQ(result->numberOfEdges(), 0u);
    for (unsigned i = 0; i < k; ++i) {
      EXPECT_EQ(input.P->getNodeStringValue(result->nodes()[2 * i]), rows[i].first);
      EXPECT_EQ(input.Q->getNodeStringValue(result->nodes()[2 * i + 1]), rows[i].second);
    }
  }
}

// A listener that rewrites a source node's first text when a write of the run reaches
// it: in the first pass (when a value-node gets its part-2 text) or in the second (when
// an edge gets its value).
class Rewriter : public mvl::Observable {
 public:
  Rewriter(mvl::EventType event, std::function<void()> action) : when(event), change(std::move(action)) {}
  void treatEvent(const mvl::Event& event) override {
    if (event.type != when || done) return;
    done = true;
    change();
  }
  mvl::EventType when;
  std::function<void()> change;
  bool done = false;
};

struct RewriteCase {
  const char* name;
  // Which property the listener watches (Q: a value-node written, first pass; E: an
  // edge written, second pass) and which source node's P text it changes.
  bool inSecondPass;
  unsigned rewritten;
  // The value-nodes expected, in the order made, and the labels of the edges.
  std::vector<std::string> nodes;
  std::vector<std::string> labels;
};

// Rows (x, u), (y, v), (z, w); the listener sets the P text of one node to "new".
const RewriteCase kRewriteCases[] = {
    // Node 0 has been read already: the first pass goes on with the old texts, the
    // second meets "new" at node 0 and makes its value-node then.
    {"FirstPassChangesANodeAlreadyRead", false, 0, {"x", "u", "y", "v", "z", "w", "new"}, {"new->u", "y->v", "z->w"}},
    // Node 2 is still ahead: both passes read "new" there.
    {"FirstPassChangesANodeAhead", false, 2, {"x", "u", "y", "v", "new", "w"}, {"x->u", "y->v", "new->w"}},
    // After the first edge's value is written: node 1 has its edge still to come, with
    // a text the first pass never met.
    {"SecondPassChangesTheNextNode", true, 1, {"x", "u", "y", "v", "z", "w", "new"}, {"x->u", "new->v", "z->w"}},
};

class DyadformRewriteTest : public ::testing::TestWithParam<RewriteCase> {
 protected:
  void SetUp() override {
    std::string errorMessage;
    ASSERT_TRUE(dyadform_test::loadDyadform(errorMessage)) << errorMessage;
  }
};

TEST_P(DyadformRewriteTest, EverySourceNodeStillGetsItsEdge) {
  const RewriteCase& c = GetParam();
  for (const bool rootInput : {false, true}) {
    SCOPED_TRACE(rootInput ? "root input" : "subgraph input");
    Input<mvl::StringProperty> input({{"x", "u"}, {"y", "v"}, {"z", "w"}}, rootInput);
    // The source is "original" for a root input: the node ids are the same.
    mvl::StringProperty* P = input.P;
    const node rewritten = input.nodes[c.rewritten];
    mvl::PropertyInterface* watched = c.inSecondPass ? input.E : input.Q;
    Rewriter listener(c.inSecondPass ? mvl::EventType::AFTER_SET_EDGE_VALUE : mvl::EventType::AFTER_SET_NODE_VALUE,
                      [P, rewritten] { P->setNodeStringValue(rewritten, "new"); });
    watched->addListener(&listener);
    ASSERT_TRUE(input.run());
    watched->removeListener(&listener);
    ASSERT_TRUE(listener.done);

    const mvl::Graph* result = input.result();
    ASSERT_NE(result, nullptr);
    std::vector<std::string> nodes;
    for (const node n : result->nodes()) nodes.push_back(P->getNodeStringValue(n) + input.Q->getNodeStringValue(n));
    EXPECT_EQ(nodes, c.nodes);
    ASSERT_EQ(result->numberOfEdges(), input.nodes.size());
    const mvl::PropertyInterface* labels = result->findProperty(result->getName());
    std::vector<std::string> found;
    for (const edge e : result->edges()) {
      found.push_back(labels->getEdgeStringValue(e));
      // Each edge joins the value-nodes of the texts its label names.
      const std::string label = labels->getEdgeStringValue(e);
      EXPECT_EQ(P->getNodeStringValue(result->source(e)) + "->" + input.Q->getNodeStringValue(result->target(e)),
                label);
    }
    EXPECT_EQ(found, c.labels);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, DyadformCallOrderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "RootInput" : "SubgraphInput";
                         });
INSTANTIATE_TEST_SUITE_P(Listeners, DyadformRewriteTest, ::testing::ValuesIn(kRewriteCases),
                         [](const ::testing::TestParamInfo<RewriteCase>& param) { return param.param.name; });

}  // namespace
