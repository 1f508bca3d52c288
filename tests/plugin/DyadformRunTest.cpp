// Running the plugin on real graphs through the framework (registry, applyAlgorithm):
// the two-part subgraph it builds, where it puts it, what it keeps of a root input, and
// how it treats properties of every value type.
#include "DyadformLibrary.h"

#include <marvola/AbstractProperty.h>
#include <marvola/Algorithm.h>
#include <marvola/BooleanProperty.h>
#include <marvola/DataSet.h>
#include <marvola/Diagnostics.h>
#include <marvola/DoubleProperty.h>
#include <marvola/Graph.h>
#include <marvola/IntegerProperty.h>
#include <marvola/PluginLister.h>
#include <marvola/PropertyInterface.h>
#include <marvola/PropertyTypes.h>
#include <marvola/StringProperty.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using mvl::edge;
using mvl::node;

// One value-node of a result: the part it belongs to (1 or 2) and the text it stands for.
struct ValueNode {
  // Decides which of the two properties must hold the text: 1 for the first, anything else is
  // treated as the second.
  int part;
  std::string text;
};

// One new edge of a result, its ends given as positions in the result's node order.
struct NewEdge {
  // Positions are used because the identity of new nodes is not known beforehand, while their
  // order in the result is fixed by the run.
  std::size_t source;
  std::size_t target;
  std::string label;
};

// Collects the direct subgraphs into a vector so that tests can index them. The iterator belongs
// to the caller and is freed by the unique_ptr; the graphs themselves stay with their parent.
std::vector<mvl::Graph*> subGraphsOf(const mvl::Graph* graph) {
  std::vector<mvl::Graph*> found;
  std::unique_ptr<mvl::Iterator<mvl::Graph*>> it(graph->getSubGraphs());
  while (it->hasNext()) found.push_back(it->next());
  return found;
}

// Scans the node list for n. When n is absent it returns the size of the list, which equals no
// valid position, so an edge end outside the result shows up as a mismatch.
std::size_t positionOf(const mvl::Graph* graph, node n) {
  const std::vector<node>& all = graph->nodes();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == n) return i;
  return all.size();
}

// Checks a result node for node and edge for edge. A value-node holds its text in its own
// part's property and the default in the other's (unless both parts share a property).
void expectTwoPartGraph(const mvl::Graph* result, const mvl::PropertyInterface* part1,
                        const mvl::PropertyInterface* part2, const std::vector<ValueNode>& expectedNodes,
                        const std::vector<NewEdge>& expectedEdges) {
  // The fatal checks come first because the loops index nodes() and edges() by the expected
  // counts. They leave this helper only, not the test that called it.
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->numberOfNodes(), expectedNodes.size());
  ASSERT_EQ(result->numberOfEdges(), expectedEdges.size());
  for (std::size_t i = 0; i < expectedNodes.size(); ++i) {
    SCOPED_TRACE("value-node " + std::to_string(i) + " '" + expectedNodes[i].text + "'");
    const node n = result->nodes()[i];
    // For the value-node "x" of part 1 with properties P and Q, P must hold "x" and Q its node
    // default. When one property serves both parts, own and other are the same object and the
    // default check would contradict the first, so it is skipped.
    const mvl::PropertyInterface* own = expectedNodes[i].part == 1 ? part1 : part2;
    const mvl::PropertyInterface* other = expectedNodes[i].part == 1 ? part2 : part1;
    EXPECT_EQ(own->getNodeStringValue(n), expectedNodes[i].text);
    if (other != own) {
      EXPECT_EQ(other->getNodeStringValue(n), other->getNodeDefaultStringValue());
    }
  }
  // One name serves twice: the subgraph "P-> Q" keeps its edge labels in a property also called
  // "P-> Q". The label text itself is joined without the space, as in "x->u".
  const mvl::PropertyInterface* labels = result->findProperty(result->getName());
  ASSERT_NE(labels, nullptr);
  for (std::size_t i = 0; i < expectedEdges.size(); ++i) {
    SCOPED_TRACE("edge " + std::to_string(i));
    const edge e = result->edges()[i];
    // Edges are compared in order as well, so edge i has to be the one made for source node i.
    EXPECT_EQ(positionOf(result, result->source(e)), expectedEdges[i].source);
    EXPECT_EQ(positionOf(result, result->target(e)), expectedEdges[i].target);
    EXPECT_EQ(labels->getEdgeStringValue(e), expectedEdges[i].label);
  }
}

// A root with three string properties P, Q and E, and an input graph whose nodes carry
// the rows (P text, Q text); each node's E text is "e<row>". A non-root input is a
// subgraph of the root, and the root then also holds a node outside it.
struct Input {
  // Builds the whole scene: the graph to run on, its rows and a parameter set naming all three
  // properties. Row i becomes nodes[i], which lets tests match result edge i with the source it
  // came from.
  Input(const std::vector<std::pair<std::string, std::string>>& rows, bool rootInput)
      : root(mvl::newGraph()),
        P(root->getProperty<mvl::StringProperty>("P")),
        Q(root->getProperty<mvl::StringProperty>("Q")),
        E(root->getProperty<mvl::StringProperty>("E")) {
    graph = root.get();
    if (!rootInput) {
      // Carries a text that appears in no row. If the run read the root instead of the input
      // subgraph, an "outside" value-node would appear and the counts would no longer fit.
      const node outside = root->createNode();
      P->setNodeStringValue(outside, "outside");
      Q->setNodeStringValue(outside, "outside");
      graph = root->addSubGraph("input");
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const node n = graph->createNode();
      P->setNodeStringValue(n, rows[i].first);
      Q->setNodeStringValue(n, rows[i].second);
      // Differs for each row even when the P and Q texts repeat, so parallel edges can still be
      // told apart by their source.
      E->setNodeStringValue(n, "e" + std::to_string(i));
      nodes.push_back(n);
    }
    // The cast makes the entry a PropertyInterface*, the type the plugin declares for its
    // parameters, instead of a StringProperty*.
    parameters.set("Node property 1", static_cast<mvl::PropertyInterface*>(P));
    parameters.set("Node property 2", static_cast<mvl::PropertyInterface*>(Q));
    parameters.set("Edge property", static_cast<mvl::PropertyInterface*>(E));
  }

  // Runs the plugin on the input graph, with null standing for no parameter set. The message must
  // stay empty whatever the answer is, so callers only need to check the returned bool.
  bool run(mvl::DataSet* dataSet) {
    std::string errorMessage;
    const bool result = graph->applyAlgorithm("Dyadform", errorMessage, dataSet);
    EXPECT_EQ(errorMessage, "");
    return result;
  }
  bool run() { return run(&parameters); }

  // Must stay ahead of P, Q and E: members are initialised in the order of their declaration, and
  // those three are obtained from the root. They are plain pointers into it and are not freed
  // here.
  std::unique_ptr<mvl::Graph> root;
  mvl::StringProperty* P;
  mvl::StringProperty* Q;
  mvl::StringProperty* E;
  // Points to the root itself or to its subgraph "input", depending on the constructor's
  // rootInput.
  mvl::Graph* graph = nullptr;
  std::vector<node> nodes;
  mvl::DataSet parameters;
};

// Loads the library before each test; if that fails, the body of the test is skipped.
class DyadformRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string errorMessage;
    ASSERT_TRUE(dyadform_test::loadDyadform(errorMessage)) << errorMessage;
  }
};

TEST_F(DyadformRunTest, WorkedExampleNodeForNodeAndEdgeForEdge) {
  Input input({{"x", "u"}, {"x", "v"}, {"y", "u"}}, false);
  ASSERT_TRUE(input.run());

  mvl::Graph* result = input.root->getSubGraph("P-> Q");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->getName(), "P-> Q");
  // Row (x, u) makes nodes 0 and 1. Row (x, v) finds x and adds v as node 2. Row (y, u) adds y as
  // node 3 and finds u. The edges then join 0 to 1, 0 to 2 and 3 to 1, one for each row.
  expectTwoPartGraph(result, input.P, input.Q, {{1, "x"}, {2, "u"}, {2, "v"}, {1, "y"}},
                     {{0, 1, "x->u"}, {0, 2, "x->v"}, {3, 1, "y->u"}});
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(input.E->getEdgeStringValue(result->edges()[i]), "e" + std::to_string(i));

  // The label property is the result's own, a string property of the same name.
  EXPECT_TRUE(result->hasLocalProperty("P-> Q"));
  // The label property must not leak upwards: P, Q and E live in the root, while the labels belong
  // to the result alone.
  EXPECT_FALSE(input.root->existProperty("P-> Q"));
  const auto* labels = dynamic_cast<mvl::StringProperty*>(result->findProperty("P-> Q"));
  ASSERT_NE(labels, nullptr);
  EXPECT_EQ(labels->getName(), "P-> Q");
  EXPECT_EQ(labels->getGraph(), result);

  // The input graph is left as it was.
  EXPECT_EQ(input.graph->numberOfNodes(), 3u);
  EXPECT_EQ(input.graph->numberOfEdges(), 0u);
  EXPECT_EQ(input.graph->numberOfSubGraphs(), 0u);
  const std::vector<std::pair<std::string, std::string>> rows = {{"x", "u"}, {"x", "v"}, {"y", "u"}};
  for (std::size_t i = 0; i < 3; ++i) {
    // P and Q are shared by the input and the result, and the run writes the value-nodes' texts
    // into them. The source nodes must still read as before.
    EXPECT_EQ(input.P->getNodeStringValue(input.nodes[i]), rows[i].first);
    EXPECT_EQ(input.Q->getNodeStringValue(input.nodes[i]), rows[i].second);
  }
}

// Rows go in; the value-nodes and edges are what must come out, in the order the run creates them.
struct ShapeCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> rows;
  std::vector<ValueNode> nodes;
  std::vector<NewEdge> edges;
};

// The parts are grouped separately: with rows (a, a), (b, a), (a, b) the text a becomes node 0 in
// part 1 and node 1 in part 2, then b becomes 2 and 3. In the byte case the strings get explicit
// lengths, since a plain literal would end at the zero byte: 3 bytes of x\0y, 2 of the arrow and 2
// of the accented letter make 7.
const ShapeCase kShapeCases[] = {
    {"EmptyInput", {}, {}, {}},
    {"WorkedExample",
     {{"x", "u"}, {"x", "v"}, {"y", "u"}},
     {{1, "x"}, {2, "u"}, {2, "v"}, {1, "y"}},
     {{0, 1, "x->u"}, {0, 2, "x->v"}, {3, 1, "y->u"}}},
    {"TextInBothPartsGetsOneNodeInEach",
     {{"a", "a"}, {"b", "a"}, {"a", "b"}},
     {{1, "a"}, {2, "a"}, {1, "b"}, {2, "b"}},
     {{0, 1, "a->a"}, {2, 1, "b->a"}, {0, 3, "a->b"}}},
    {"SamePairGivesParallelEdges",
     {{"x", "u"}, {"x", "u"}, {"x", "u"}},
     {{1, "x"}, {2, "u"}},
     {{0, 1, "x->u"}, {0, 1, "x->u"}, {0, 1, "x->u"}}},
    {"EmptyTextIsAValue",
     {{"", ""}, {"", "v"}, {"w", ""}},
     {{1, ""}, {2, ""}, {2, "v"}, {1, "w"}},
     {{0, 1, "->"}, {0, 2, "->v"}, {3, 1, "w->"}}},
    {"TextsAreNotNormalised",
     {{"a", "u"}, {"A", "u"}, {"a ", "u"}, {" a", "u"}},
     {{1, "a"}, {2, "u"}, {1, "A"}, {1, "a "}, {1, " a"}},
     {{0, 1, "a->u"}, {2, 1, "A->u"}, {3, 1, "a ->u"}, {4, 1, " a->u"}}},
    {"ArbitraryBytes",
     {{std::string("x\0y", 3), "\xC3\xA9"}, {"x", "\xC3\xA9"}},
     {{1, std::string("x\0y", 3)}, {2, "\xC3\xA9"}, {1, "x"}},
     {{0, 1, std::string("x\0y->\xC3\xA9", 7)}, {2, 1, "x->\xC3\xA9"}}},
};

// Found by the test framework through argument-dependent lookup; without it a failing case would
// be printed as raw bytes of the struct.
void PrintTo(const ShapeCase& shape, std::ostream* out) { *out << shape.label; }

// Adds the parameter interface to the plain fixture, so library loading is shared with the
// unparameterised tests. The bool chooses a root input when true and a subgraph input when false.
class DyadformShapeTest : public DyadformRunTest, public ::testing::WithParamInterface<std::tuple<ShapeCase, bool>> {};

// Seven shapes times two kinds of input give fourteen cases. Both kinds share one expectation,
// because positions are counted within the result and do not depend on what else the root holds.
TEST_P(DyadformShapeTest, BuildsOneNodePerTextAndOneEdgePerSourceNode) {
  const ShapeCase& shape = std::get<0>(GetParam());
  const bool rootInput = std::get<1>(GetParam());
  Input input(shape.rows, rootInput);
  ASSERT_TRUE(input.run());

  mvl::Graph* result = input.root->getSubGraph("P-> Q");
  expectTwoPartGraph(result, input.P, input.Q, shape.nodes, shape.edges);
  for (std::size_t i = 0; i < shape.edges.size(); ++i)
    EXPECT_EQ(input.E->getEdgeStringValue(result->edges()[i]), "e" + std::to_string(i));
  // The extra subgraph "original" must exist exactly when the input is the root; the comparison
  // fails on a missing one as well as on a needless one.
  EXPECT_EQ(input.root->getSubGraph("original") != nullptr, rootInput);
}

INSTANTIATE_TEST_SUITE_P(Shapes, DyadformShapeTest,
                         ::testing::Combine(::testing::ValuesIn(kShapeCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ShapeCase, bool>>& shape) {
                           // The suffix keeps the two runs of a shape apart, as the test framework
                           // requires unique names made of letters, digits and underscores.
                           return std::string(std::get<0>(shape.param).label) +
                                  (std::get<1>(shape.param) ? "_RootInput" : "_SubgraphInput");
                         });

// Longer inputs, around the counts where the run's reading ahead of its look-ups wraps
// or runs out, against a plain model of the two passes: value-nodes in the order their
// texts are first met (part 1 before part 2 within a node), one edge per source node.
TEST_F(DyadformRunTest, LongerInputsKeepTheOrderOfThePasses) {
  // For a count of 9 the moduli are 4 and 5: rows 0 and 4 share "author 0", and rows 0 and 5 share
  // "a paper with a long title 0". Repeats thus fall at different distances in the two parts.
  for (std::size_t count : {7u, 8u, 9u, 16u, 17u, 100u, 1000u}) {
    SCOPED_TRACE(std::to_string(count) + " source nodes");
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::size_t i = 0; i < count; ++i) {
      // Repeats in both parts; some texts longer than a table slot holds in place.
      rows.emplace_back("author " + std::to_string((i * 7) % (count / 3 + 1)),
                        (i % 5 == 0 ? "a paper with a long title " : "p") + std::to_string((i * 3) % (count / 2 + 1)));
    }
    // Each map leads from a text to the position of its value-node. Two maps are needed because
    // equal texts in different parts are different nodes.
    std::map<std::string, std::size_t> part1, part2;
    std::vector<ValueNode> nodes;
    for (const auto& [a, b] : rows) {
      // The size taken before the push is the position the new node will get. If the text is
      // already known, emplace inserts nothing and keeps the first position, and no node is added.
      if (part1.emplace(a, nodes.size()).second) nodes.push_back({1, a});
      if (part2.emplace(b, nodes.size()).second) nodes.push_back({2, b});
    }
    std::vector<NewEdge> edges;
    // Runs after the first pass has entered every text, so the subscripts only look up and do not
    // insert.
    for (const auto& [a, b] : rows) edges.push_back({part1[a], part2[b], a + "->" + b});

    // Even counts run on a root and odd ones on a subgraph, which covers both kinds without
    // doubling the loop.
    Input input(rows, count % 2 == 0);
    ASSERT_TRUE(input.run());
    expectTwoPartGraph(input.root->getSubGraph("P-> Q"), input.P, input.Q, nodes, edges);
  }
}

TEST_F(DyadformRunTest, RootInputIsFirstKeptAsOriginal) {
  Input input({{"x", "u"}, {"x", "v"}, {"y", "u"}}, true);
  mvl::Graph* root = input.root.get();
  // One ordinary edge and one loop give the copy something to preserve. They must not influence
  // the result, whose three edges come from the three source nodes.
  const edge e0 = root->createEdge(input.nodes[0], input.nodes[1]);
  const edge e1 = root->createEdge(input.nodes[2], input.nodes[2]);
  ASSERT_TRUE(input.run());

  const std::vector<mvl::Graph*> made = subGraphsOf(root);
  // The order matters as much as the number: the copy has to come before the result, or it would
  // pick up the value-nodes that the run adds to the root.
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->getName(), "original");
  EXPECT_EQ(made[1]->getName(), "P-> Q");
  EXPECT_EQ(made[0]->getParentGraph(), root);
  EXPECT_EQ(made[1]->getParentGraph(), root);

  // "original" holds the root's elements as they were, and none of the run's.
  const mvl::Graph* original = made[0];
  // Compares whole vectors, so the same nodes must be there in the same order, not merely equally
  // many.
  EXPECT_EQ(original->nodes(), input.nodes);
  ASSERT_EQ(original->numberOfEdges(), 2u);
  EXPECT_EQ(original->edges()[0], e0);
  EXPECT_EQ(original->edges()[1], e1);
  EXPECT_EQ(original->numberOfSubGraphs(), 0u);

  // The run's elements belong to the result and so to the root.
  EXPECT_EQ(made[1]->numberOfNodes(), 4u);
  EXPECT_EQ(made[1]->numberOfEdges(), 3u);
  // Three source nodes plus the value-nodes x, u, v and y; for the edges, the two made above plus
  // one for each source node.
  EXPECT_EQ(root->numberOfNodes(), 3u + 4u);
  EXPECT_EQ(root->numberOfEdges(), 2u + 3u);
  for (const node n : made[1]->nodes()) EXPECT_FALSE(original->containsNode(n));
}

TEST_F(DyadformRunTest, SubgraphInputGetsASiblingAndNoClone) {
  const std::unique_ptr<mvl::Graph> root(mvl::newGraph());
  mvl::StringProperty* P = root->getProperty<mvl::StringProperty>("P");
  // An extra level between root and input tells "beside the input" from "under the root", which
  // would be the same place with a flatter tree.
  mvl::Graph* middle = root->addSubGraph("middle");
  mvl::Graph* input = middle->addSubGraph("input");
  const node a = input->createNode();
  const node b = input->createNode();
  const edge ab = input->createEdge(a, b);
  P->setNodeStringValue(a, "p");
  P->setNodeStringValue(b, "q");
  mvl::DataSet parameters;
  // The second part and the edge property are left out, so both fall back to viewMetric, and the
  // result is named "P-> viewMetric".
  parameters.set("Node property 1", static_cast<mvl::PropertyInterface*>(P));
  std::string errorMessage;
  ASSERT_TRUE(input->applyAlgorithm("Dyadform", errorMessage, &parameters));

  const std::vector<mvl::Graph*> siblings = subGraphsOf(middle);
  ASSERT_EQ(siblings.size(), 2u);
  EXPECT_EQ(siblings[0], input);
  EXPECT_EQ(siblings[1]->getName(), "P-> viewMetric");
  // Still just middle: the result went to the input's parent and not to the top.
  EXPECT_EQ(root->numberOfSubGraphs(), 1u);
  EXPECT_EQ(input->numberOfSubGraphs(), 0u);
  for (const mvl::Graph* graph : {root.get(), middle, input}) EXPECT_EQ(graph->getSubGraph("original"), nullptr);

  // Two texts of P, one of viewMetric (every value 0): three value-nodes, two edges.
  mvl::PropertyInterface* viewMetric = root->findProperty("viewMetric");
  // Node a gives "p" at 0 and "0" at 1; node b gives "q" at 2 and finds "0" again. Both edges
  // therefore end at position 1.
  expectTwoPartGraph(siblings[1], P, viewMetric, {{1, "p"}, {2, "0"}, {1, "q"}}, {{0, 1, "p->0"}, {2, 1, "q->0"}});
  EXPECT_EQ(input->nodes(), (std::vector<node>{a, b}));
  ASSERT_EQ(input->numberOfEdges(), 1u);
  EXPECT_EQ(input->edges()[0], ab);
  // New nodes belong to the result and to the graphs above it, so the three value-nodes are
  // counted in middle and in root, but not in input.
  EXPECT_EQ(middle->numberOfNodes(), 2u + 3u);
  EXPECT_EQ(root->numberOfNodes(), 2u + 3u);
}

TEST_F(DyadformRunTest, SecondRunOnARootMakesASecondOriginalAndSubgraph) {
  Input input({{"x", "u"}, {"y", "u"}}, true);
  ASSERT_TRUE(input.run());
  // The first run has enlarged the root by three nodes and two edges, so this one starts from five
  // source nodes.
  ASSERT_TRUE(input.run());

  const std::vector<mvl::Graph*> made = subGraphsOf(input.root.get());
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[0]->getName(), "original");
  EXPECT_EQ(made[1]->getName(), "P-> Q");
  EXPECT_EQ(made[2]->getName(), "original");
  EXPECT_EQ(made[3]->getName(), "P-> Q");
  // With two subgraphs of one name the lookup by name yields the earlier one. The later result can
  // therefore be reached here only by its position in the list.
  EXPECT_EQ(input.root->getSubGraph("P-> Q"), made[1]);

  // The first result is untouched by the second run.
  expectTwoPartGraph(made[1], input.P, input.Q, {{1, "x"}, {2, "u"}, {1, "y"}}, {{0, 1, "x->u"}, {2, 1, "y->u"}});
  // The second original holds the root as the second run found it, the first run's
  // value-nodes (and edges) included; those are read as source nodes too, each with
  // its own text in one part and the default "" in the other.
  EXPECT_EQ(made[2]->numberOfNodes(), 2u + 3u);
  EXPECT_EQ(made[2]->numberOfEdges(), 2u);
  // The first two rows give x, u, y at 0, 1, 2. The old value-node x adds the default text to part
  // 2 as node 3, the old u adds it to part 1 as node 4, and the old y finds both of its texts.
  // Five source nodes make five edges.
  expectTwoPartGraph(made[3], input.P, input.Q, {{1, "x"}, {2, "u"}, {1, "y"}, {2, ""}, {1, ""}},
                     {{0, 1, "x->u"}, {2, 1, "y->u"}, {0, 3, "x->"}, {4, 1, "->u"}, {2, 3, "y->"}});
}

TEST_F(DyadformRunTest, SecondRunOnASubgraphMakesASecondSubgraphOfTheSameName) {
  Input input({{"x", "u"}, {"y", "u"}}, false);
  ASSERT_TRUE(input.run());
  ASSERT_TRUE(input.run());

  const std::vector<mvl::Graph*> made = subGraphsOf(input.root.get());
  // The input and two results, with no "original". The first result is a sibling of the input and
  // not part of it, so the second run reads the same two source nodes and comes out equal.
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0], input.graph);
  for (const mvl::Graph* result : {made[1], made[2]}) {
    EXPECT_EQ(result->getName(), "P-> Q");
    expectTwoPartGraph(result, input.P, input.Q, {{1, "x"}, {2, "u"}, {1, "y"}}, {{0, 1, "x->u"}, {2, 1, "y->u"}});
  }
  // The names are equal but the label properties are not shared, so labelling one result cannot
  // disturb the other.
  EXPECT_NE(made[1]->findProperty("P-> Q"), made[2]->findProperty("P-> Q"));
}

// Even with one property for both parts, a text gets a value-node in each: a becomes 0 and 1, b
// becomes 2 and 3, and the third row reuses 0 and 1.
TEST_F(DyadformRunTest, SamePropertyForBothParts) {
  Input input({{"a", ""}, {"b", ""}, {"a", ""}}, false);
  mvl::DataSet parameters;
  parameters.set("Node property 1", static_cast<mvl::PropertyInterface*>(input.P));
  parameters.set("Node property 2", static_cast<mvl::PropertyInterface*>(input.P));
  parameters.set("Edge property", static_cast<mvl::PropertyInterface*>(input.P));
  ASSERT_TRUE(input.run(&parameters));

  mvl::Graph* result = input.root->getSubGraph("P-> P");
  expectTwoPartGraph(result, input.P, input.P, {{1, "a"}, {2, "a"}, {1, "b"}, {2, "b"}},
                     {{0, 1, "a->a"}, {2, 3, "b->b"}, {0, 1, "a->a"}});
  // P is also the edge property here, so it holds the source's plain text on the edge; the joined
  // label "b->b" stays in the result's own property.
  EXPECT_EQ(input.P->getEdgeStringValue(result->edges()[1]), "b");
}

// Which property each parameter ends up as when the parameter set lacks it, holds null
// for it, or holds it under another type: each such one is the graph's "viewMetric".
struct FallbackCase {
  const char* label;
  // Fills the parameter set from the input's P, Q and E; null means no set at all.
  void (*fill)(mvl::DataSet&, const Input&);
  // Doubles as the expected choice of parts, since the name is built from the two properties the
  // run settled on.
  const char* subGraphName;
  const char* edgePropertyName;
};

// No set and an empty set are separate rows because they reach the plugin differently: as a null
// pointer and as a set without entries. The lambdas capture nothing, which lets them convert to
// the plain function pointer.
const FallbackCase kFallbackCases[] = {
    {"NoDataSet", nullptr, "viewMetric-> viewMetric", "viewMetric"},
    {"EmptyDataSet", [](mvl::DataSet&, const Input&) {}, "viewMetric-> viewMetric", "viewMetric"},
    {"OnlyFirstPart",
     [](mvl::DataSet& set, const Input& in) { set.set("Node property 1", static_cast<mvl::PropertyInterface*>(in.P)); },
     "P-> viewMetric", "viewMetric"},
    {"OnlyEdge",
     [](mvl::DataSet& set, const Input& in) { set.set("Edge property", static_cast<mvl::PropertyInterface*>(in.E)); },
     "viewMetric-> viewMetric", "E"},
    {"NullFirstPart",
     [](mvl::DataSet& set, const Input& in) {
       // The cast stores a null of the expected type. A bare nullptr would be deduced as another
       // type and would test the wrong-type case instead of the null one.
       set.set("Node property 1", static_cast<mvl::PropertyInterface*>(nullptr));
       set.set("Node property 2", static_cast<mvl::PropertyInterface*>(in.Q));
       set.set("Edge property", static_cast<mvl::PropertyInterface*>(nullptr));
     },
     "viewMetric-> Q", "viewMetric"},
    {"FirstPartStoredAsText",
     [](mvl::DataSet& set, const Input& in) {
       // A property called "P" does exist in the graph, yet the text is not taken as a name to
       // look up: the part falls back to viewMetric.
       set.set("Node property 1", std::string("P"));
       set.set("Node property 2", static_cast<mvl::PropertyInterface*>(in.Q));
       set.set("Edge property", static_cast<mvl::PropertyInterface*>(in.E));
     },
     "viewMetric-> Q", "E"},
    {"SecondPartStoredAsStringProperty",
     [](mvl::DataSet& set, const Input& in) {
       set.set("Node property 1", static_cast<mvl::PropertyInterface*>(in.P));
       // As a StringProperty*, not cast: it reads back as the property it points to.
       set.set("Node property 2", in.Q);
     },
     "P-> Q", "viewMetric"},
};

void PrintTo(const FallbackCase& fallback, std::ostream* out) { *out << fallback.label; }

class DyadformFallbackTest : public DyadformRunTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(DyadformFallbackTest, MissingParametersFallBackToViewMetric) {
  Input input({{"x", "u"}, {"y", "u"}, {"x", "v"}}, true);
  mvl::PropertyInterface* viewMetric = input.root->findProperty("viewMetric");
  ASSERT_NE(viewMetric, nullptr);
  // Gives the fallback values of its own, 1, 2.5 and 1, so an edge copied from viewMetric can be
  // told from one copied from E.
  for (std::size_t i = 0; i < input.nodes.size(); ++i)
    viewMetric->setNodeStringValue(input.nodes[i], i == 1 ? "2.5" : "1");

  mvl::DataSet parameters;
  if (GetParam().fill != nullptr) GetParam().fill(parameters, input);
  ASSERT_TRUE(input.run(GetParam().fill != nullptr ? &parameters : nullptr));

  mvl::Graph* result = input.root->getSubGraph(GetParam().subGraphName);
  ASSERT_NE(result, nullptr);
  // One edge per source node holds whichever properties were chosen, so the count is the same for
  // all cases.
  ASSERT_EQ(result->numberOfEdges(), 3u);
  const mvl::PropertyInterface* edgeProperty = input.root->findProperty(GetParam().edgePropertyName);
  for (std::size_t i = 0; i < 3; ++i) {
    // In the case OnlyEdge, for example, edge 1 must hold "e1" in E; in the cases that fall back
    // it must hold the text that viewMetric has for source node 1.
    EXPECT_EQ(edgeProperty->getEdgeStringValue(result->edges()[i]), edgeProperty->getNodeStringValue(input.nodes[i]));
  }
}

INSTANTIATE_TEST_SUITE_P(Parameters, DyadformFallbackTest, ::testing::ValuesIn(kFallbackCases),
                         [](const ::testing::TestParamInfo<FallbackCase>& fallback) {
                           return std::string(fallback.param.label);
                         });

TEST_F(DyadformRunTest, NoDataSetUsesViewMetricThroughout) {
  // P and Q have the same text in all rows, so any grouping seen in the result has to come from
  // viewMetric.
  Input input({{"", ""}, {"", ""}, {"", ""}}, false);
  mvl::PropertyInterface* viewMetric = input.root->findProperty("viewMetric");
  const char* values[] = {"1", "2", "1"};
  for (std::size_t i = 0; i < 3; ++i) viewMetric->setNodeStringValue(input.nodes[i], values[i]);
  ASSERT_TRUE(input.run(nullptr));

  mvl::Graph* result = input.root->getSubGraph("viewMetric-> viewMetric");
  // Values 1, 2, 1 give a pair of value-nodes for "1" at 0 and 1 and a pair for "2" at 2 and 3.
  // The third source reuses the first pair and adds a parallel edge.
  expectTwoPartGraph(result, viewMetric, viewMetric, {{1, "1"}, {2, "1"}, {1, "2"}, {2, "2"}},
                     {{0, 1, "1->1"}, {2, 3, "2->2"}, {0, 1, "1->1"}});
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(viewMetric->getEdgeStringValue(result->edges()[i]), values[i]);
}

// Properties of every host type, one per parameter: parts group by the type's text
// form, and each value-node and edge takes the value itself.
TEST_F(DyadformRunTest, PropertiesOfOtherTypesWorkThroughTheirTexts) {
  const std::unique_ptr<mvl::Graph> root(mvl::newGraph());
  mvl::Graph* input = root->addSubGraph("input");
  auto* measure = root->getProperty<mvl::DoubleProperty>("measure");
  auto* rank = root->getProperty<mvl::IntegerProperty>("rank");
  auto* flag = root->getProperty<mvl::BooleanProperty>("flag");
  // Sources 0 and 2 agree in measure and rank, so grouping is exercised, while the remaining
  // values sit at or near the limits of their types.
  const std::vector<double> measures = {1.5, -0.25, 1.5, 1e300};
  const std::vector<int> ranks = {3, std::numeric_limits<int>::min(), 3, std::numeric_limits<int>::max()};
  const std::vector<bool> flags = {true, false, false, true};
  std::vector<node> sources;
  for (std::size_t i = 0; i < measures.size(); ++i) {
    const node n = input->createNode();
    measure->setNodeValue(n, measures[i]);
    rank->setNodeValue(n, ranks[i]);
    flag->setNodeValue(n, flags[i]);
    sources.push_back(n);
  }

  // Holding the base pointer type means the entries set below already have the type the plugin
  // expects, without a cast.
  struct Assignment {
    mvl::PropertyInterface* part1;
    mvl::PropertyInterface* part2;
    mvl::PropertyInterface* edgeProperty;
  };
  // The three rotations put each property once in each role. The results are siblings of the
  // input, so later rounds do not read the value-nodes of earlier ones.
  for (const Assignment& chosen :
       {Assignment{measure, rank, flag}, Assignment{rank, flag, measure}, Assignment{flag, measure, rank}}) {
    SCOPED_TRACE(chosen.part1->getName() + "/" + chosen.part2->getName() + "/" + chosen.edgeProperty->getName());
    mvl::DataSet parameters;
    parameters.set("Node property 1", chosen.part1);
    parameters.set("Node property 2", chosen.part2);
    parameters.set("Edge property", chosen.edgeProperty);
    std::string errorMessage;
    ASSERT_TRUE(input->applyAlgorithm("Dyadform", errorMessage, &parameters));
    const std::vector<mvl::Graph*> made = subGraphsOf(root.get());
    // Subgraphs are listed in the order they were made, so the last is this round's result.
    mvl::Graph* result = made.back();
    EXPECT_EQ(result->getName(), chosen.part1->getName() + "-> " + chosen.part2->getName());

    // Each source text has its value-node, holding the same text.
    std::vector<ValueNode> expectedNodes;
    std::vector<NewEdge> expectedEdges;
    std::vector<std::pair<std::string, std::size_t>> seen1, seen2;
    // Returns the position of the text within its part, appending a new expected node the first
    // time the text is met. The linear search is enough for four sources.
    const auto positionFor = [&](std::vector<std::pair<std::string, std::size_t>>& seen, int part,
                                 const std::string& text) {
      for (const auto& entry : seen)
        if (entry.first == text) return entry.second;
      seen.emplace_back(text, expectedNodes.size());
      expectedNodes.push_back({part, text});
      return expectedNodes.size() - 1;
    };
    for (const node n : sources) {
      const std::string text1 = chosen.part1->getNodeStringValue(n);
      const std::string text2 = chosen.part2->getNodeStringValue(n);
      // Looked up before the target, because a lookup may append a node, and the run places the
      // part 1 node ahead of the part 2 node of the same source.
      const std::size_t source = positionFor(seen1, 1, text1);
      const std::size_t target = positionFor(seen2, 2, text2);
      expectedEdges.push_back({source, target, text1 + "->" + text2});
    }
    expectTwoPartGraph(result, chosen.part1, chosen.part2, expectedNodes, expectedEdges);
    for (std::size_t i = 0; i < sources.size(); ++i) {
      EXPECT_EQ(chosen.edgeProperty->getEdgeStringValue(result->edges()[i]),
                chosen.edgeProperty->getNodeStringValue(sources[i]));
    }
  }
  // Typed spot checks: the doubles and integers survive their text form exactly.
  mvl::Graph* measureFirst = root->getSubGraph("measure-> rank");
  ASSERT_NE(measureFirst, nullptr);
  // Sources 0 and 2 coincide, leaving three texts in each part. The order is 1.5, 3, -0.25, the
  // smallest int, 1e300, the largest int, which is why positions 1 and 3 are read as ranks below.
  ASSERT_EQ(measureFirst->numberOfNodes(), 3u + 3u);
  EXPECT_EQ(measure->getNodeValue(measureFirst->nodes()[0]), 1.5);
  EXPECT_EQ(rank->getNodeValue(measureFirst->nodes()[1]), 3);
  EXPECT_EQ(rank->getNodeValue(measureFirst->nodes()[3]), std::numeric_limits<int>::min());
  mvl::Graph* rankFirst = root->getSubGraph("rank-> flag");
  ASSERT_NE(rankFirst, nullptr);
  // In this round measure was the edge property, and edge 3 belongs to source 3, whose measure is
  // 1e300.
  EXPECT_EQ(measure->getEdgeValue(rankFirst->edges()[3]), 1e300);
}

// The edge property's text always comes from its own node value, so a host property
// never refuses it: even values at the edge of their type cross unchanged.
TEST_F(DyadformRunTest, EdgeValuesSurviveTheirTextFormExactly) {
  const std::unique_ptr<mvl::Graph> root(mvl::newGraph());
  auto* measure = root->getProperty<mvl::DoubleProperty>("measure");
  auto* key = root->getProperty<mvl::StringProperty>("key");
  const std::vector<double> values = {std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::denorm_min(),
                                      std::numeric_limits<double>::max(),
                                      0.1,
                                      -1.0 / 3.0};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const node n = root->createNode();
    measure->setNodeValue(n, values[i]);
    // A distinct key for each node gives each source its own pair of value-nodes, and keeps the
    // grouping independent of how the doubles under test are written.
    key->setNodeStringValue(n, std::to_string(i));
  }
  mvl::DataSet parameters;
  parameters.set("Node property 1", static_cast<mvl::PropertyInterface*>(key));
  parameters.set("Node property 2", static_cast<mvl::PropertyInterface*>(key));
  parameters.set("Edge property", static_cast<mvl::PropertyInterface*>(measure));
  std::string errorMessage;
  ASSERT_TRUE(root->applyAlgorithm("Dyadform", errorMessage, &parameters));

  mvl::Graph* result = root->getSubGraph("key-> key");
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->numberOfEdges(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    const double copied = measure->getEdgeValue(result->edges()[i]);
    // NaN is unequal to itself and its bit pattern need not survive a text form, so being NaN is
    // all that is asked.
    if (std::isnan(values[i])) {
      EXPECT_TRUE(std::isnan(copied));
    } else {
      // Compares the bits and not the values, so no rounding is tolerated: -1/3 written with six
      // digits would fail here.
      EXPECT_EQ(std::memcmp(&copied, &values[i], sizeof(double)), 0) << copied << " != " << values[i];
    }
  }
}

// A property whose edge values are of another type than its node values: there the
// node text can be refused as an edge value. The refusal is ignored, the edge keeps
// the edge default, and the run goes on.
class CountAndFlagProperty : public mvl::AbstractProperty<mvl::IntegerType, mvl::BooleanType> {
 public:
  CountAndFlagProperty(mvl::Graph* g, const std::string& n) : AbstractProperty(g, n) {}
  using AbstractProperty::operator=;
  mvl::PropertyInterface* clonePrototype(mvl::Graph* g, const std::string& n) const override {
    auto* prototype = new CountAndFlagProperty(g, n);
    // With a graph given, the new property is registered there under the name; without one, the
    // returned pointer is the caller's to keep.
    if (g != nullptr) g->registerLocalProperty(n, prototype);
    return prototype;
  }
  const std::string& getTypename() const override {
    // Static, because the method returns a reference that has to stay valid after the call.
    static const std::string typeName = "int";
    return typeName;
  }
};

TEST_F(DyadformRunTest, RefusedEdgeTextKeepsTheEdgeDefault) {
  Input input({{"x", "u"}, {"y", "u"}}, true);
  auto* counts = new CountAndFlagProperty(input.root.get(), "counts");
  // Registered before the run so that the property belongs to the root like P and Q; the pointer
  // is not deleted in this test.
  ASSERT_TRUE(input.root->registerLocalProperty("counts", counts));
  // The edge default is set to true so that a write would be visible: if the node text "0" were
  // accepted as a boolean, its edge would read false.
  counts->setAllEdgeValue(true);
  counts->setNodeValue(input.nodes[0], 5);
  counts->setNodeValue(input.nodes[1], 0);
  // Replaces the entry for E that the constructor of Input had put under this name.
  input.parameters.set("Edge property", static_cast<mvl::PropertyInterface*>(counts));
  ASSERT_TRUE(input.run());

  mvl::Graph* result = input.root->getSubGraph("P-> Q");
  expectTwoPartGraph(result, input.P, input.Q, {{1, "x"}, {2, "u"}, {1, "y"}}, {{0, 1, "x->u"}, {2, 1, "y->u"}});
  for (const edge e : result->edges()) EXPECT_EQ(counts->getEdgeValue(e), true);
}

// A graph that owns nothing and records every change asked of it: a run that must make
// nothing leaves all counters at zero.
class EmptyRootGraph final : public mvl::Graph {
 public:
  // Naming itself as root and as parent makes this a root input, the kind for which a run copies
  // the graph first. A copy attempted too early would be counted. The const_cast is needed because
  // the const interface returns a plain pointer.
  mvl::Graph* getRootGraph() const override { return const_cast<EmptyRootGraph*>(this); }
  mvl::Graph* getParentGraph() const override { return const_cast<EmptyRootGraph*>(this); }
  mvl::Graph* cloneIntoSubGraph(const std::string&, bool) override {
    ++changes;
    return nullptr;
  }
  // Allocates a new iterator on each call, since the caller takes ownership and deletes it.
  mvl::Iterator<mvl::Graph*>* getSubGraphs() const override { return new NoneIterator<mvl::Graph*>(); }
  mvl::Graph* getSubGraph(const std::string&) const override { return nullptr; }
  unsigned int numberOfSubGraphs() const override { return 0; }
  const std::string& getName() const override { return name; }
  void setName(const std::string& newName) override { name = newName; }
  node createNode() override {
    ++changes;
    return node();
  }
  edge createEdge(const node, const node) override {
    ++changes;
    return edge();
  }
  void addNode(const node) override { ++changes; }
  void addEdge(const edge) override { ++changes; }
  bool containsNode(const node) const override { return false; }
  bool containsEdge(const edge) const override { return false; }
  unsigned int numberOfNodes() const override { return 0; }
  unsigned int numberOfEdges() const override { return 0; }
  node source(const edge) const override { return node(); }
  node target(const edge) const override { return node(); }
  std::pair<node, node> ends(const edge) const override { return {}; }
  mvl::Iterator<node>* getNodeIterator() const override { return new NoneIterator<node>(); }
  mvl::Iterator<edge>* getEdgeIterator() const override { return new NoneIterator<edge>(); }
  const std::vector<node>& nodes() const override { return noNodes; }
  const std::vector<edge>& edges() const override { return noEdges; }
  bool hasLocalProperty(const std::string&) const override { return false; }
  bool existProperty(const std::string&) const override { return false; }
  // The answer the test depends on: with no property found under any name, the fallback to
  // viewMetric fails too.
  mvl::PropertyInterface* findProperty(const std::string&) const override { return nullptr; }
  bool registerLocalProperty(const std::string&, mvl::PropertyInterface*) override {
    ++changes;
    return false;
  }
  std::vector<std::string> getLocalPropertyNames() const override { return {}; }
  std::vector<std::string> getPropertyNames() const override { return {}; }

  // Raised by the methods that create, add, clone or register something; the reading methods leave
  // it alone, so a run may look around freely.
  int changes = 0;

 protected:
  // Counted as well, so that asking for a subgraph by this way does not go unnoticed.
  mvl::Graph* makeSubGraph(const std::string&) override {
    ++changes;
    return nullptr;
  }

 private:
  // May be used by the methods above although it is declared here, because member function bodies
  // are compiled as if they stood after the class.
  template <typename T>
  class NoneIterator : public mvl::Iterator<T> {
   public:
    T next() override { return T(); }
    bool hasNext() override { return false; }
  };

  std::string name = "bare";
  // Members and not temporaries, as nodes() and edges() return references to them.
  std::vector<node> noNodes;
  std::vector<edge> noEdges;
};

// Without a "viewMetric" to fall back on, a missing property stops the run before it
// makes anything, silently.
TEST_F(DyadformRunTest, MissingPropertyWithoutViewMetricMakesNothing) {
  const std::unique_ptr<mvl::Graph> other(mvl::newGraph());
  mvl::PropertyInterface* P = other->getProperty<mvl::StringProperty>("P");
  // The three rounds lack different things: partsOnly has no edge property, edgeOnly has neither
  // part, and the null set has nothing. Finding some of the properties must not be enough to start
  // building.
  mvl::DataSet partsOnly;
  partsOnly.set("Node property 1", P);
  partsOnly.set("Node property 2", P);
  mvl::DataSet edgeOnly;
  edgeOnly.set("Edge property", P);

  std::ostringstream errors;
  std::ostringstream warnings;
  mvl::setErrorStream(&errors);
  mvl::setWarningStream(&warnings);
  for (mvl::DataSet* parameters : {static_cast<mvl::DataSet*>(nullptr), &partsOnly, &edgeOnly}) {
    // A new graph for each round starts its counter at zero. It is declared before the context and
    // the plugin, which point to it, and so outlives them.
    EmptyRootGraph bare;
    // The context is built by hand instead of going through applyAlgorithm, so the run's own
    // answer is what gets checked.
    mvl::AlgorithmContext context(&bare, parameters, nullptr);
    std::unique_ptr<mvl::Plugin> plugin(mvl::PluginLister::getPluginObject("Dyadform", &context));
    auto* algorithm = dynamic_cast<mvl::Algorithm*>(plugin.get());
    ASSERT_NE(algorithm, nullptr);
    EXPECT_FALSE(algorithm->run());
    EXPECT_EQ(bare.changes, 0);
  }
  // The streams are locals, so the framework is given null before they go out of scope.
  mvl::setErrorStream(nullptr);
  mvl::setWarningStream(nullptr);
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(warnings.str(), "");
  // The graph that owns P was never the context's graph. Lending a property to the run must not
  // make it build there.
  EXPECT_EQ(other->numberOfSubGraphs(), 0u);
  EXPECT_EQ(other->numberOfNodes(), 0u);
}

}  // namespace
