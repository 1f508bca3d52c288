// The packed string property seen through PropertyInterface is the framework's string
// property: the same operations on a PackedStringProperty and on a StringProperty give
// the same texts, counts, enumerated elements, boxes, binary forms and notifications.
#include "PropertyTestSupport.h"

#include <marvola/DoubleProperty.h>
#include <marvola/Graph.h>
#include <marvola/PackedStringProperty.h>
#include <marvola/StringProperty.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using mvltest::drainIds;
using mvltest::MembershipGraph;
using mvltest::RecordingListener;

// Drives a StringProperty and a PackedStringProperty through the same calls and takes what the
// first answers as the expectation for the second. see() reduces a property to a comparable Seen
// value, and events() does the same for what a listener recorded. The parameterized test compares
// both after each operation of a case, while later tests cover random texts, graph filters and
// whole-property assignment. The last test instead checks how a graph creates, types and clones
// the packed class.
std::vector<unsigned int> sorted(std::vector<unsigned int> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// What a caller can see of a string property over the given ids.
struct Seen {
  std::vector<std::string> nodeTexts, edgeTexts;
  // Entry i tells whether ids[i] gave a non-null box. The texts alone would not show a
  // disagreement about that, because an id without a value of its own still reads as a text.
  std::vector<bool> nodeOwn, edgeOwn;
  std::string nodeDefault, edgeDefault;
  unsigned int nodeCount = 0, edgeCount = 0;
  // Filled from the property's own enumeration, not from the probed ids, so a stray value at an id
  // outside the list still makes two results differ.
  std::vector<unsigned int> nodes, edges;
  std::string binary;
  // Needs each field listed by hand: one added to the struct but not here would be collected by
  // see() and then ignored by the tests.
  bool operator==(const Seen& o) const {
    return nodeTexts == o.nodeTexts && edgeTexts == o.edgeTexts && nodeOwn == o.nodeOwn && edgeOwn == o.edgeOwn &&
           nodeDefault == o.nodeDefault && edgeDefault == o.edgeDefault && nodeCount == o.nodeCount &&
           edgeCount == o.edgeCount && nodes == o.nodes && edges == o.edges && binary == o.binary;
  }
};

Seen see(const mvl::PropertyInterface& p, const std::vector<unsigned int>& ids) {
  Seen seen;
  std::ostringstream binary;
  p.writeNodeDefaultValue(binary);
  p.writeEdgeDefaultValue(binary);
  for (unsigned int id : ids) {
    seen.nodeTexts.push_back(p.getNodeStringValue(mvl::node(id)));
    seen.edgeTexts.push_back(p.getEdgeStringValue(mvl::edge(id)));
    std::unique_ptr<mvl::DataMem> nodeBox(p.getNonDefaultDataMemValue(mvl::node(id)));
    std::unique_ptr<mvl::DataMem> edgeBox(p.getNonDefaultDataMemValue(mvl::edge(id)));
    seen.nodeOwn.push_back(nodeBox != nullptr);
    seen.edgeOwn.push_back(edgeBox != nullptr);
    if (nodeBox != nullptr) {
      // A cast to a reference throws std::bad_cast when the box holds another type, so a wrongly
      // typed box fails the test instead of being read.
      EXPECT_EQ(dynamic_cast<mvl::TypedValueContainer<std::string>&>(*nodeBox).value, seen.nodeTexts.back());
    }
    p.writeNodeValue(binary, mvl::node(id));
    p.writeEdgeValue(binary, mvl::edge(id));
  }
  seen.nodeDefault = p.getNodeDefaultStringValue();
  seen.edgeDefault = p.getEdgeDefaultStringValue();
  seen.nodeCount = p.numberOfNonDefaultValuatedNodes();
  seen.edgeCount = p.numberOfNonDefaultValuatedEdges();
  // The framework's container enumerates a hash in its map's order: compared as sets.
  seen.nodes = sorted(drainIds(p.getNonDefaultValuatedNodes()));
  seen.edges = sorted(drainIds(p.getNonDefaultValuatedEdges()));
  seen.binary = binary.str();
  return seen;
}

// Reduces each event to its type and id in the order received, so a missing, extra or swapped
// notification changes the list.
std::vector<std::pair<int, unsigned int>> events(const RecordingListener& listener) {
  std::vector<std::pair<int, unsigned int>> list;
  for (const mvl::Event& e : listener.events) list.emplace_back(int(e.type), e.id);
  return list;
}

using Operation = std::function<void(mvl::PropertyInterface&)>;

// The name ends up in the test's name, so it must be unique in the suite and use only letters,
// digits or underscores. Each operation starts from what the earlier ones left in the property.
struct OperationCase {
  const char* name;
  std::vector<Operation> operations;
};

std::string bytes(const std::string& text) {
  std::ostringstream out;
  mvl::StringType::writeb(out, text);
  return out.str();
}

const std::string LONG_TEXT(70000, 'k');

class PackedAsString : public ::testing::TestWithParam<OperationCase> {};

TEST_P(PackedAsString, SeesWhatTheStringPropertySees) {
  MembershipGraph graph({0, 1, 2, 3, 50, 70}, {0, 1, 2, 3});
  mvl::StringProperty reference(&graph, "p");
  mvl::PackedStringProperty packed(&graph, "p");
  RecordingListener referenceEvents, packedEvents;
  reference.addListener(&referenceEvents);
  packed.addListener(&packedEvents);
  // Probes ids outside the graph as well: 4, 100 and 4294967294 are in neither list given to it,
  // and 4294967294 is the last id before the invalid one.
  const std::vector<unsigned int> ids = {0, 1, 2, 3, 4, 50, 70, 100, 4294967294u};
  for (const Operation& operation : GetParam().operations) {
    operation(reference);
    operation(packed);
    // Compared after each operation because a later one can hide a difference: in
    // OverwriteAndErase the erase of node 1 would cover up a wrong "third".
    EXPECT_TRUE(see(reference, ids) == see(packed, ids));
  }
  EXPECT_EQ(events(referenceEvents), events(packedEvents));
  for (unsigned int a : ids)
    for (unsigned int b : ids) {
      EXPECT_EQ(reference.compare(mvl::node(a), mvl::node(b)), packed.compare(mvl::node(a), mvl::node(b)));
      EXPECT_EQ(reference.compare(mvl::edge(a), mvl::edge(b)), packed.compare(mvl::edge(a), mvl::edge(b)));
    }
}

// Captures by value because the closure outlives this call: it is stored in an OperationCase and
// run later, once for each of the two properties.
Operation setNode(unsigned int id, std::string text) {
  return [=](mvl::PropertyInterface& p) { EXPECT_TRUE(p.setNodeStringValue(mvl::node(id), text)); };
}
Operation setEdge(unsigned int id, std::string text) {
  return [=](mvl::PropertyInterface& p) { EXPECT_TRUE(p.setEdgeStringValue(mvl::edge(id), text)); };
}

// Node 50 gets its text with an explicit length of 3, since a conversion from the bare literal
// would stop at the NUL and leave "n". In FarIds even the write to the invalid id 4294967295 is
// expected to return true.
INSTANTIATE_TEST_SUITE_P(
    Operations, PackedAsString,
    ::testing::Values(OperationCase{"ShortLongEmptyAndNul",
                                    {setNode(0, "a"), setNode(1, "a text of the arena"), setNode(2, ""),
                                     setNode(3, LONG_TEXT), setNode(50, std::string("n\0l", 3)), setEdge(0, "e"),
                                     setEdge(3, "edge text, long enough")}},
                      OperationCase{"OverwriteAndErase",
                                    {setNode(1, "first"), setNode(1, "second, longer than seven"), setNode(1, "third"),
                                     [](mvl::PropertyInterface& p) { p.erase(mvl::node(1)); }, setEdge(2, "x"),
                                     [](mvl::PropertyInterface& p) { p.erase(mvl::edge(2)); }}},
                      OperationCase{"NewDefaults",
                                    {setNode(0, "kept?"), setNode(4, "dflt"),
                                     [](mvl::PropertyInterface& p) { EXPECT_TRUE(p.setAllNodeStringValue("dflt")); },
                                     setNode(1, ""), setNode(2, "dflt"), setNode(3, "own"),
                                     [](mvl::PropertyInterface& p) { EXPECT_TRUE(p.setAllEdgeStringValue(LONG_TEXT)); },
                                     setEdge(1, LONG_TEXT), setEdge(2, "")}},
                      OperationCase{"FarIds",
                                    {setNode(4294967294u, "last id"), setNode(100, "hundred"),
                                     setEdge(4294967294u, "last edge"), setNode(4294967295u, "invalid id")}},
                      OperationCase{"Boxes",
                                    {[](mvl::PropertyInterface& p) {
                                       // The boxes are locals passed by address and are gone when
                                       // the lambda returns, while see() reads the values
                                       // afterwards, so the property must not depend on the
                                       // pointer.
                                       mvl::TypedValueContainer<std::string> box("boxed");
                                       p.setNodeDataMemValue(mvl::node(2), &box);
                                       p.setEdgeDataMemValue(mvl::edge(1), &box);
                                       mvl::TypedValueContainer<double> other(2.0);
                                       p.setNodeDataMemValue(mvl::node(3), &other);
                                       p.setAllEdgeDataMemValue(nullptr);
                                     },
                                     [](mvl::PropertyInterface& p) {
                                       mvl::TypedValueContainer<std::string> box("all");
                                       p.setAllNodeDataMemValue(&box);
                                     }}},
                      OperationCase{"StreamReaders",
                                    {setNode(1, "before"),
                                     [](mvl::PropertyInterface& p) {
                                       // Three reads share this stream and each goes on where the
                                       // one before stopped, so their order has to match the
                                       // texts. The first two take a whole text each and leave a
                                       // single byte for the third.
                                       std::istringstream in(bytes("read value") + bytes("read default") + "\x05");
                                       EXPECT_TRUE(p.readNodeValue(in, mvl::node(2)));
                                       EXPECT_TRUE(p.readEdgeDefaultValue(in));
                                       // A short read changes nothing.
                                       EXPECT_FALSE(p.readNodeValue(in, mvl::node(1)));
                                     }}},
                      OperationCase{"OneElementCopies",
                                    {setNode(1, "source"), setEdge(2, "edge source"),
                                     [](mvl::PropertyInterface& p) {
                                       EXPECT_TRUE(p.copy(mvl::node(3), mvl::node(1), &p));
                                       // Node 2 is given no value in this case, so it stands at
                                       // the default: with true as the last argument the copy is
                                       // declined, with false it goes through. Edge 2 has a value
                                       // of its own and is copied even with true.
                                       EXPECT_FALSE(p.copy(mvl::node(0), mvl::node(2), &p, true));
                                       EXPECT_TRUE(p.copy(mvl::node(0), mvl::node(2), &p, false));
                                       EXPECT_TRUE(p.copy(mvl::edge(0), mvl::edge(2), &p, true));
                                     }}}),
    [](const ::testing::TestParamInfo<OperationCase>& param) { return std::string(param.param.name); });

// Random sets of node texts of every length, on both properties.
TEST(PackedStringProperty, AgreesWithTheStringPropertyOnRandomTexts) {
  std::mt19937 random(7);
  // Has no elements, yet the values still appear in the enumerations, because a property with a
  // name is not filtered by its own graph.
  MembershipGraph graph;
  mvl::StringProperty reference(&graph, "r");
  mvl::PackedStringProperty packed(&graph, "r");
  std::vector<unsigned int> ids;
  for (unsigned int id = 0; id < 300; ++id) ids.push_back(id);
  for (int step = 0; step < 5000; ++step) {
    const unsigned int id = random() % 300;
    std::string text(random() % 3 == 0 ? 0 : random() % 20, 'a');
    for (char& c : text) c = char('a' + random() % 3);
    reference.setNodeStringValue(mvl::node(id), text);
    packed.setNodeStringValue(mvl::node(id), text);
  }
  EXPECT_TRUE(see(reference, ids) == see(packed, ids));
}

// The filters of the enumeration: a named property is filtered only by another graph,
// one without a name always, by its own graph when given none.
TEST(PackedStringProperty, FiltersItsEnumerationsAsTheFrameworkDoes) {
  // Node 1 is only in own, node 3 only in other and node 2 in both. Filtering by other leaves
  // nodes 2 and 3; the nameless property given no graph falls back on own and leaves 1 and 2; the
  // named one then keeps all three.
  MembershipGraph own({1, 2}, {1});
  MembershipGraph other({2, 3}, {});
  for (const char* name : {"named", ""}) {
    SCOPED_TRACE(name);
    mvl::StringProperty reference(&own, name);
    mvl::PackedStringProperty packed(&own, name);
    for (mvl::PropertyInterface* p :
         {static_cast<mvl::PropertyInterface*>(&reference), static_cast<mvl::PropertyInterface*>(&packed)}) {
      for (unsigned int id : {1u, 2u, 3u}) p->setNodeStringValue(mvl::node(id), "v");
      // Edge 5 is in neither graph, so it comes out only where no filter applies.
      p->setEdgeStringValue(mvl::edge(5), "v");
    }
    for (const mvl::Graph* g : {static_cast<const mvl::Graph*>(nullptr), static_cast<const mvl::Graph*>(&own),
                                static_cast<const mvl::Graph*>(&other)}) {
      EXPECT_EQ(drainIds(reference.getNonDefaultValuatedNodes(g)), drainIds(packed.getNonDefaultValuatedNodes(g)));
      EXPECT_EQ(drainIds(reference.getNonDefaultValuatedEdges(g)), drainIds(packed.getNonDefaultValuatedEdges(g)));
      EXPECT_EQ(reference.numberOfNonDefaultValuatedNodes(g), packed.numberOfNonDefaultValuatedNodes(g));
      EXPECT_EQ(reference.numberOfNonDefaultValuatedEdges(g), packed.numberOfNonDefaultValuatedEdges(g));
    }
  }
}

// A whole property assigned across the two classes, both ways, on one graph and between
// two: what the framework's own assignment leaves.
TEST(PackedStringProperty, AssignsAWholeStringPropertyAsTheFrameworkDoes) {
  MembershipGraph g({0, 1, 2, 3}, {0, 1});
  MembershipGraph h({1, 2}, {1});
  const std::vector<unsigned int> ids = {0, 1, 2, 3, 9};
  for (MembershipGraph* target : {&g, &h}) {
    mvl::StringProperty source(&g, "s");
    source.setAllNodeStringValue("node default");
    source.setNodeStringValue(mvl::node(1), "one");
    source.setNodeStringValue(mvl::node(9), "nine, not in the graphs");
    source.setEdgeStringValue(mvl::edge(1), "edge one");
    mvl::StringProperty expected(target, "t");
    mvl::PackedStringProperty packed(target, "t");
    // Node 2 has no value of its own in the source, so the result shows what becomes of a value
    // the target held before.
    for (mvl::PropertyInterface* p :
         {static_cast<mvl::PropertyInterface*>(&expected), static_cast<mvl::PropertyInterface*>(&packed)})
      p->setNodeStringValue(mvl::node(2), "there before");
    expected.copy(&source);
    packed.copy(&source);
    EXPECT_TRUE(see(expected, ids) == see(packed, ids));
    // And back: a string property takes the packed one's values through the text forms.
    mvl::PackedStringProperty again(&g, "again");
    // Each side now copies within its own class, from the target to a new property on g, and the
    // two results are compared again.
    again.copy(&packed);
    mvl::StringProperty expectedAgain(&g, "again");
    expectedAgain.copy(&expected);
    EXPECT_TRUE(see(expectedAgain, ids) == see(again, ids));
  }
  mvl::PackedStringProperty packed(&g, "p");
  mvl::DoubleProperty numbers(&g, "d");
  EXPECT_FALSE(packed.copy(mvl::node(0), mvl::node(0), &numbers));
}

TEST(PackedStringProperty, IsAFrameworkStringProperty) {
  std::unique_ptr<mvl::Graph> root(mvl::newGraph());
  // The graph holds the property from here on, so the test does not delete it and the pointer is
  // valid only while root lives.
  mvl::PackedStringProperty* p = root->getLocalProperty<mvl::PackedStringProperty>("texts");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getTypename(), "string");
  EXPECT_TRUE(mvl::isFrameworkProperty(p));
  // Sharing the type name "string" is not enough: asked for under the other class, a name that is
  // already taken yields null.
  EXPECT_EQ(root->getLocalProperty<mvl::StringProperty>("texts"), nullptr);
  mvl::PropertyInterface* clone = p->clonePrototype(root.get(), "clone");
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(root->findProperty("clone"), clone);
  EXPECT_TRUE(mvl::isFrameworkProperty(clone));
  // A second clone under a name in use gives null instead of replacing the first.
  EXPECT_EQ(p->clonePrototype(root.get(), "clone"), nullptr);
  EXPECT_EQ(p->nodeValueSize(), 4u);
}

}  // namespace
