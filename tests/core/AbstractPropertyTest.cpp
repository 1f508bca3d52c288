// The typed property template: values and defaults, notifications, the string and boxed
// forms, copying, comparing, the stream forms, meta values, enumeration of non-default
// elements and whole-property assignment. Most cases run on the host's string property;
// the typed cases at the end run the shared paths over every host property class.
#include <marvola/AbstractProperty.h>
#include <marvola/BooleanProperty.h>
#include <marvola/Diagnostics.h>
#include <marvola/DoubleProperty.h>
#include <marvola/IntegerProperty.h>
#include <marvola/StringProperty.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PropertyTestSupport.h"

namespace {

using mvl::edge;
using mvl::EventType;
using mvl::node;
using mvltest::drainIds;
using mvltest::ListIterator;
using mvltest::MembershipGraph;
using mvltest::RecordingListener;

using StringBase = mvl::AbstractProperty<mvl::StringType, mvl::StringType>;

// Drives mvl::StringProperty through its typed, text, boxed and stream setters, its copies and its
// assignments, and checks both the values read back and the events a listener receives. Most tests
// use a fixture that joins one graph, one property and one listener, and clear the listener's
// events after preparing values so that only the step under test is counted. SpyProperty shows
// which virtual setters an operation goes through, and RecordingCalculator shows what is handed on
// for meta values. The typed suite at the end repeats the main paths for four property classes,
// with sample values taken from Samples.
std::set<unsigned int> asSet(const std::vector<unsigned int>& ids) { return {ids.begin(), ids.end()}; }

// The cast gives null both for no box and for a box of another type, so a failed expectation
// prints the marker text instead of crashing. The box stays the caller's to delete.
std::string boxed(const mvl::DataMem* box) {
  const auto* typed = dynamic_cast<const mvl::TypedValueContainer<std::string>*>(box);
  return typed == nullptr ? "<not a string box>" : typed->value;
}

// Records every write that reaches the typed setters, and every completed assignment.
class SpyProperty : public mvl::StringProperty {
 public:
  using mvl::StringProperty::StringProperty;
  using mvl::StringProperty::operator=;

  // The write is noted first and then passed to the base by its qualified name; an unqualified
  // call would come back here without end.
  void setNodeValue(const node n, const std::string& v) override {
    nodeWrites.emplace_back(n.id, v);
    mvl::StringProperty::setNodeValue(n, v);
  }
  void setEdgeValue(const edge e, const std::string& v) override {
    edgeWrites.emplace_back(e.id, v);
    mvl::StringProperty::setEdgeValue(e, v);
  }
  void setAllNodeValue(const std::string& v) override {
    allNodeWrites.push_back(v);
    mvl::StringProperty::setAllNodeValue(v);
  }
  void setAllEdgeValue(const std::string& v) override {
    allEdgeWrites.push_back(v);
    mvl::StringProperty::setAllEdgeValue(v);
  }

  using Writes = std::vector<std::pair<unsigned int, std::string>>;
  // Ids and values in the order of the calls, so a test can check the sequence as well as the
  // content.
  Writes nodeWrites;
  Writes edgeWrites;
  std::vector<std::string> allNodeWrites;
  std::vector<std::string> allEdgeWrites;
  // Addresses of the sources handed to clone_handler, one for each completed assignment. They are
  // only compared, never read through.
  std::vector<const StringBase*> clonedFrom;

 protected:
  void clone_handler(StringBase& prop) override { clonedFrom.push_back(&prop); }
};

class AbstractPropertyTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the listener is in place for each change a
  // test makes but does not see the property being constructed.
  AbstractPropertyTest() { prop.addListener(&listener); }

  // Every event the listener received, as types, in order.
  std::vector<EventType> eventTypes() const {
    std::vector<EventType> types;
    for (const mvl::Event& event : listener.events) types.push_back(event.type);
    return types;
  }

  // Four nodes and three edges. The graph is declared ahead of the property that keeps its
  // address, so it is built first and destroyed last.
  MembershipGraph graph{{0, 1, 2, 3}, {0, 1, 2}};
  RecordingListener listener;
  mvl::StringProperty prop{&graph, "label"};
};

TEST_F(AbstractPropertyTest, NewPropertyReadsTheDefaultEverywhere) {
  EXPECT_EQ(prop.getName(), "label");
  EXPECT_EQ(prop.getGraph(), &graph);
  EXPECT_EQ(prop.getMetaValueCalculator(), nullptr);
  // Id 1000000 is in no graph here: a read does not ask for membership, it falls back to the
  // default.
  for (unsigned int id : {0u, 3u, 1000000u}) {
    EXPECT_EQ(prop.getNodeValue(node(id)), "");
    EXPECT_EQ(prop.getEdgeValue(edge(id)), "");
    // For an element at the default no box is made at all, so there is nothing to delete.
    EXPECT_EQ(prop.getNonDefaultDataMemValue(node(id)), nullptr);
    EXPECT_EQ(prop.getNonDefaultDataMemValue(edge(id)), nullptr);
  }
  EXPECT_EQ(prop.getNodeDefaultStringValue(), "");
  EXPECT_EQ(prop.getEdgeDefaultStringValue(), "");
  EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(prop.numberOfNonDefaultValuatedEdges(), 0u);
  EXPECT_TRUE(drainIds(prop.getNonDefaultValuatedNodes()).empty());
  EXPECT_TRUE(drainIds(prop.getNonDefaultValuatedEdges()).empty());
}

// Three sets give six events. The second set of "x" changes nothing and is still announced before
// and after, so a listener cannot take an event as proof of a change.
TEST_F(AbstractPropertyTest, EverySetIsBracketedEvenWhenNothingChanges) {
  prop.setNodeValue(node(2), "x");
  prop.setNodeValue(node(2), "x");
  prop.setEdgeValue(edge(1), "y");
  EXPECT_EQ(prop.getNodeValue(node(2)), "x");
  EXPECT_EQ(prop.getEdgeValue(edge(1)), "y");
  EXPECT_EQ(prop.getNodeValue(node(1)), "") << "node and edge values are kept apart";

  ASSERT_EQ(listener.events.size(), 6u);
  const std::vector<EventType> expected = {EventType::BEFORE_SET_NODE_VALUE, EventType::AFTER_SET_NODE_VALUE,
                                           EventType::BEFORE_SET_NODE_VALUE, EventType::AFTER_SET_NODE_VALUE,
                                           EventType::BEFORE_SET_EDGE_VALUE, EventType::AFTER_SET_EDGE_VALUE};
  EXPECT_EQ(eventTypes(), expected);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(listener.events[i].id, 2u);
  EXPECT_EQ(listener.events[4].id, 1u);
  for (const mvl::Event& event : listener.events) EXPECT_EQ(event.sender, &prop);
}

// A listener that reads the value while it is told: before the change it must see the
// old value, after it the new one.
class ReadingListener : public mvl::Observable {
 public:
  // Keeps a reference, so the watched property must outlive the listener.
  explicit ReadingListener(const mvl::StringProperty& watched) : prop(watched) {}
  // Looks the event's id up as a node, so this listener fits node events only.
  void treatEvent(const mvl::Event& event) override { seen.push_back(prop.getNodeValue(node(event.id))); }
  const mvl::StringProperty& prop;
  std::vector<std::string> seen;
};

TEST_F(AbstractPropertyTest, BeforeComesAheadOfTheChangeAndAfterBehindIt) {
  // Set before the reader joins, so the reader sees just the second set: "old" at the event before
  // it and "new" at the event after it.
  prop.setNodeValue(node(1), "old");
  ReadingListener reader(prop);
  prop.addListener(&reader);
  prop.setNodeValue(node(1), "new");
  // The reader is a local and ends before the fixture's property does, so it is taken off while it
  // still exists.
  prop.removeListener(&reader);
  EXPECT_EQ(reader.seen, (std::vector<std::string>{"old", "new"}));
}

// Setting all values replaces the default and drops the single values, so the two earlier nodes
// are no longer counted as non-default. Two events cover the whole change, whatever the number of
// elements, and the edges keep their own values and default.
TEST_F(AbstractPropertyTest, SetAllResetsEveryValueWithTwoNotifications) {
  prop.setNodeValue(node(0), "a");
  prop.setNodeValue(node(3), "b");
  prop.setEdgeValue(edge(2), "kept");
  listener.events.clear();

  prop.setAllNodeValue("v");
  EXPECT_EQ(eventTypes(), (std::vector<EventType>{EventType::BEFORE_SET_ALL_NODE_VALUE,
                                                  EventType::AFTER_SET_ALL_NODE_VALUE}));
  // Node 70 is not in the graph and reads the new default like the others.
  for (unsigned int id : {0u, 1u, 3u, 70u}) EXPECT_EQ(prop.getNodeValue(node(id)), "v");
  EXPECT_EQ(prop.getNodeDefaultValue(), "v");
  EXPECT_EQ(prop.getNodeDefaultStringValue(), "v");
  EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(prop.getNonDefaultDataMemValue(node(0)), nullptr);
  EXPECT_EQ(prop.getEdgeValue(edge(2)), "kept");
  EXPECT_EQ(prop.getEdgeDefaultValue(), "");

  listener.events.clear();
  prop.setAllEdgeValue("w");
  EXPECT_EQ(eventTypes(), (std::vector<EventType>{EventType::BEFORE_SET_ALL_EDGE_VALUE,
                                                  EventType::AFTER_SET_ALL_EDGE_VALUE}));
  EXPECT_EQ(prop.getEdgeValue(edge(2)), "w");
  EXPECT_EQ(prop.getNodeValue(node(0)), "v");
}

TEST_F(AbstractPropertyTest, SetAllFromAValueHeldByThePropertyItself) {
  prop.setNodeValue(node(1), "held");
  // The argument comes from the storage this call empties, so the new default has to survive the
  // loss of node 1's own value. Node 5, never set, shows that it did.
  prop.setAllNodeValue(prop.getNodeValue(node(1)));
  EXPECT_EQ(prop.getNodeValue(node(5)), "held");
  EXPECT_EQ(prop.getNodeDefaultValue(), "held");
}

// Erasing is a set to the current default: node 1 goes back to "dn", not to the empty string, and
// each of the two calls sends the usual pair of events, four in all.
TEST_F(AbstractPropertyTest, EraseGoesBackToTheDefaultWithNotifications) {
  prop.setAllNodeValue("dn");
  prop.setNodeValue(node(1), "x");
  prop.setAllEdgeValue("de");
  prop.setEdgeValue(edge(1), "y");
  listener.events.clear();

  prop.erase(node(1));
  prop.erase(edge(1));
  EXPECT_EQ(prop.getNodeValue(node(1)), "dn");
  EXPECT_EQ(prop.getEdgeValue(edge(1)), "de");
  EXPECT_EQ(prop.getNonDefaultDataMemValue(node(1)), nullptr);
  EXPECT_EQ(listener.count(EventType::BEFORE_SET_NODE_VALUE, 1), 1u);
  EXPECT_EQ(listener.count(EventType::AFTER_SET_NODE_VALUE, 1), 1u);
  EXPECT_EQ(listener.count(EventType::BEFORE_SET_EDGE_VALUE, 1), 1u);
  EXPECT_EQ(listener.count(EventType::AFTER_SET_EDGE_VALUE, 1), 1u);
  EXPECT_EQ(listener.events.size(), 4u);
}

TEST_F(AbstractPropertyTest, StringFormsOfAStringAreTheStringItself) {
  // The length is given because the text holds a zero byte; without it the string would end there,
  // after 28 of its 34 bytes.
  const std::string text("with \"quotes\", a tab\t and a \0 byte", 34);
  EXPECT_TRUE(prop.setNodeStringValue(node(1), text));
  EXPECT_TRUE(prop.setEdgeStringValue(edge(1), ""));
  EXPECT_EQ(prop.getNodeStringValue(node(1)), text);
  EXPECT_EQ(prop.getEdgeStringValue(edge(1)), "");
  // The blanks at both ends are kept: text for a string property is not trimmed.
  EXPECT_TRUE(prop.setAllEdgeStringValue(" padded "));
  EXPECT_EQ(prop.getEdgeDefaultStringValue(), " padded ");
}

// Uses integers, since a string property accepts any text. A word, a trailing blank, a fraction
// and an empty text are each refused with false, and the refusal comes before the first event, so
// listeners never see a set that fails.
TEST_F(AbstractPropertyTest, RejectedTextChangesNothingAndTellsNobody) {
  MembershipGraph g;
  mvl::IntegerProperty ints(&g, "count");
  RecordingListener intListener;
  ints.setNodeValue(node(1), 7);
  ints.setEdgeValue(edge(1), 8);
  // Joins after the two starting values are set, so that an empty event list at the end speaks for
  // the refused calls alone.
  ints.addListener(&intListener);
  EXPECT_FALSE(ints.setNodeStringValue(node(1), "seven"));
  EXPECT_FALSE(ints.setEdgeStringValue(edge(1), "8 "));
  EXPECT_FALSE(ints.setAllNodeStringValue("1.5"));
  EXPECT_FALSE(ints.setAllEdgeStringValue(""));
  EXPECT_EQ(ints.getNodeValue(node(1)), 7);
  EXPECT_EQ(ints.getEdgeValue(edge(1)), 8);
  EXPECT_EQ(ints.getNodeDefaultValue(), 0);
  EXPECT_EQ(ints.getEdgeDefaultValue(), 0);
  EXPECT_TRUE(intListener.events.empty());
}

// Every operation built on the typed setters must reach a derived class's override.
TEST_F(AbstractPropertyTest, OperationsReachTheOverriddenSetters) {
  using Writes = SpyProperty::Writes;
  // What the spy must have recorded, in the order of the four lists: single nodes, single edges,
  // then the values given to all nodes and to all edges.
  struct Expected {
    Writes nodes;
    Writes edges;
    std::vector<std::string> allNodes;
    std::vector<std::string> allEdges;
  };
  struct Case {
    const char* name;
    // Gets the spy, a source on the spy's graph and a source on another graph; a case names only
    // those it uses.
    std::function<void(SpyProperty&, mvl::StringProperty& sameGraph, mvl::StringProperty& otherGraph)> act;
    Expected expected;
  };
  const mvl::TypedValueContainer<std::string> box("boxed");
  // Erasing must write the spy's own default through the setter. Copying a whole property on one
  // graph writes both defaults through the set-all setters and then only the source's non-default
  // values, one by one. Between two graphs no default is written, only the elements both graphs
  // hold.
  const std::vector<Case> cases = {
      {"setNodeStringValue",
       [](SpyProperty& p, auto&, auto&) { p.setNodeStringValue(node(1), "t"); },
       {{{1, "t"}}, {}, {}, {}}},
      {"setEdgeStringValue",
       [](SpyProperty& p, auto&, auto&) { p.setEdgeStringValue(edge(2), "t"); },
       {{}, {{2, "t"}}, {}, {}}},
      {"setAllNodeStringValue",
       [](SpyProperty& p, auto&, auto&) { p.setAllNodeStringValue("t"); },
       {{}, {}, {"t"}, {}}},
      {"setAllEdgeStringValue",
       [](SpyProperty& p, auto&, auto&) { p.setAllEdgeStringValue("t"); },
       {{}, {}, {}, {"t"}}},
      {"erase node", [](SpyProperty& p, auto&, auto&) { p.erase(node(3)); }, {{{3, "spy-dn"}}, {}, {}, {}}},
      {"erase edge", [](SpyProperty& p, auto&, auto&) { p.erase(edge(0)); }, {{}, {{0, "spy-de"}}, {}, {}}},
      {"setNodeDataMemValue",
       [&box](SpyProperty& p, auto&, auto&) { p.setNodeDataMemValue(node(2), &box); },
       {{{2, "boxed"}}, {}, {}, {}}},
      {"setEdgeDataMemValue",
       [&box](SpyProperty& p, auto&, auto&) { p.setEdgeDataMemValue(edge(1), &box); },
       {{}, {{1, "boxed"}}, {}, {}}},
      {"setAllNodeDataMemValue",
       [&box](SpyProperty& p, auto&, auto&) { p.setAllNodeDataMemValue(&box); },
       {{}, {}, {"boxed"}, {}}},
      {"setAllEdgeDataMemValue",
       [&box](SpyProperty& p, auto&, auto&) { p.setAllEdgeDataMemValue(&box); },
       {{}, {}, {}, {"boxed"}}},
      {"copy node",
       [](SpyProperty& p, auto& same, auto&) { p.copy(node(0), node(1), &same); },
       {{{0, "n1"}}, {}, {}, {}}},
      {"copy edge",
       [](SpyProperty& p, auto& same, auto&) { p.copy(edge(2), edge(0), &same); },
       {{}, {{2, "e0"}}, {}, {}}},
      {"operator= on one graph",
       [](SpyProperty& p, auto& same, auto&) { p = same; },
       {{{1, "n1"}}, {{0, "e0"}}, {"src-dn"}, {"src-de"}}},
      {"copy of a whole property",
       [](SpyProperty& p, auto& same, auto&) { p.copy(&same); },
       {{{1, "n1"}}, {{0, "e0"}}, {"src-dn"}, {"src-de"}}},
      // The other graph holds node 1 and 3 and edge 0: node 3 takes the source's default.
      {"operator= between graphs",
       [](SpyProperty& p, auto&, auto& other) { p = other; },
       {{{1, "o1"}, {3, "src-dn"}}, {{0, "src-de"}}, {}, {}}},
  };

  // Node 9 and edge 7 are missing from the spy's graph, so the assignment between graphs must not
  // write them.
  MembershipGraph otherGraph({1, 3, 9}, {0, 7});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new spy for each case, so its lists start empty and hold that case's writes only.
    SpyProperty spy(&graph, "spy");
    // The qualified call goes past the override, so preparing the defaults leaves no trace in the
    // lists compared below.
    spy.mvl::StringProperty::setAllNodeValue("spy-dn");
    spy.mvl::StringProperty::setAllEdgeValue("spy-de");
    mvl::StringProperty same(&graph, "same");
    same.setAllNodeValue("src-dn");
    same.setAllEdgeValue("src-de");
    same.setNodeValue(node(1), "n1");
    same.setEdgeValue(edge(0), "e0");
    mvl::StringProperty other(&otherGraph, "other");
    other.setAllNodeValue("src-dn");
    other.setAllEdgeValue("src-de");
    other.setNodeValue(node(1), "o1");

    c.act(spy, same, other);
    EXPECT_EQ(spy.nodeWrites, c.expected.nodes);
    EXPECT_EQ(spy.edgeWrites, c.expected.edges);
    EXPECT_EQ(spy.allNodeWrites, c.expected.allNodes);
    EXPECT_EQ(spy.allEdgeWrites, c.expected.allEdges);
  }
}

// Copying an element at the source's default gives the target that text as a value of its own:
// node 0 reads "source default" while the target's default stays empty. The edge call leaves out
// the last argument and behaves as the node call does with false.
TEST_F(AbstractPropertyTest, CopyTakesTheSourcePropertysDefault) {
  mvl::StringProperty source(&graph, "source");
  source.setAllNodeValue("source default");
  source.setAllEdgeValue("source edge default");
  listener.events.clear();
  EXPECT_TRUE(prop.copy(node(0), node(2), &source, false));
  EXPECT_TRUE(prop.copy(edge(0), edge(2), &source));
  EXPECT_EQ(prop.getNodeValue(node(0)), "source default");
  EXPECT_EQ(prop.getEdgeValue(edge(0)), "source edge default");
  EXPECT_EQ(prop.getNodeDefaultValue(), "");
  // Two copies, each with one event before and one after.
  EXPECT_EQ(listener.events.size(), 4u);
}

// With the last argument true, a source element at its default is skipped: the call returns false,
// the target keeps "mine" and no event is sent. The same call goes through as soon as the source
// element has a value of its own.
TEST_F(AbstractPropertyTest, CopyIfNotDefaultSkipsElementsAtTheDefault) {
  mvl::StringProperty source(&graph, "source");
  source.setNodeValue(node(1), "own");
  source.setEdgeValue(edge(1), "own edge");
  prop.setNodeValue(node(0), "mine");
  prop.setEdgeValue(edge(0), "mine");
  listener.events.clear();

  EXPECT_FALSE(prop.copy(node(0), node(2), &source, true));
  EXPECT_FALSE(prop.copy(edge(0), edge(2), &source, true));
  EXPECT_EQ(prop.getNodeValue(node(0)), "mine");
  EXPECT_EQ(prop.getEdgeValue(edge(0)), "mine");
  EXPECT_TRUE(listener.events.empty());

  EXPECT_TRUE(prop.copy(node(0), node(1), &source, true));
  EXPECT_TRUE(prop.copy(edge(0), edge(1), &source, true));
  EXPECT_EQ(prop.getNodeValue(node(0)), "own");
  EXPECT_EQ(prop.getEdgeValue(edge(0)), "own edge");
}

TEST_F(AbstractPropertyTest, CopyFromNoPropertyOrOneOfAnotherClassIsRefused) {
  MembershipGraph g;
  mvl::DoubleProperty doubles(&g, "weights");
  doubles.setNodeValue(node(1), 2.5);
  doubles.setEdgeValue(edge(1), 2.5);
  mvl::IntegerProperty ints(&g, "counts");
  prop.setNodeValue(node(0), "mine");
  prop.setEdgeValue(edge(0), "mine");
  listener.events.clear();

  // One source is absent, one holds values of another type and one of another type is wholly at
  // its default, so the refusal must rest on the class and not on what is stored. Both settings of
  // the flag are tried for each.
  for (mvl::PropertyInterface* source : std::vector<mvl::PropertyInterface*>{nullptr, &doubles, &ints}) {
    for (bool ifNotDefault : {false, true}) {
      EXPECT_FALSE(prop.copy(node(0), node(1), source, ifNotDefault));
      EXPECT_FALSE(prop.copy(edge(0), edge(1), source, ifNotDefault));
    }
    // The copy of a whole property from the same sources must leave values and events alone too.
    prop.copy(source);
  }
  EXPECT_EQ(prop.getNodeValue(node(0)), "mine");
  EXPECT_EQ(prop.getEdgeValue(edge(0)), "mine");
  EXPECT_TRUE(listener.events.empty());
}

// The value copied lives in the very container the copy writes to.
TEST_F(AbstractPropertyTest, CopyWithinOneProperty) {
  // A hundred characters are more than a string usually keeps inside itself, so the value has its
  // own memory and a copy from storage that was already overwritten would show.
  prop.setNodeValue(node(1), std::string(100, 'n'));
  prop.setEdgeValue(edge(1), std::string(100, 'e'));
  EXPECT_TRUE(prop.copy(node(1), node(1), &prop));
  EXPECT_TRUE(prop.copy(edge(1), edge(1), &prop, true));
  EXPECT_EQ(prop.getNodeValue(node(1)), std::string(100, 'n'));
  EXPECT_EQ(prop.getEdgeValue(edge(1)), std::string(100, 'e'));
  EXPECT_TRUE(prop.copy(node(2), node(1), &prop));
  EXPECT_EQ(prop.getNodeValue(node(2)), std::string(100, 'n'));
  // Node 3 was never set, so this copy puts node 1 back at the default. Node 2 took its value from
  // node 1 earlier and keeps it, because copies are independent.
  EXPECT_TRUE(prop.copy(node(1), node(3), &prop));
  EXPECT_EQ(prop.getNodeValue(node(1)), "");
  EXPECT_EQ(prop.getNodeValue(node(2)), std::string(100, 'n'));
}

TEST_F(AbstractPropertyTest, CompareOrdersBytesAsUnsigned) {
  struct Case {
    std::string first;
    std::string second;
    int expected;
  };
  // Bytes count as 0 to 255: "\xC3" is 195 and comes after "z", 122, though as a signed char it
  // would be negative and come first. A text that is the beginning of another comes before it, and
  // the first differing byte decides over length, as "\xFF" against "\xFE\xFF" shows. The result
  // is exactly -1, 0 or 1.
  const std::vector<Case> cases = {
      {"a", "b", -1},   {"b", "a", 1},         {"ab", "ab", 0},      {"ab", "abc", -1},
      {"abc", "ab", 1}, {"", "x", -1},         {"x", "", 1},         {"", "", 0},
      {"\xC3", "z", 1}, {"z", "\xC3\xA9", -1}, {"\x7F", "\x80", -1}, {"\xFF", "\xFE\xFF", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.first + "\" against \"" + c.second + "\"");
    prop.setNodeValue(node(0), c.first);
    prop.setNodeValue(node(1), c.second);
    prop.setEdgeValue(edge(0), c.first);
    prop.setEdgeValue(edge(1), c.second);
    EXPECT_EQ(prop.compare(node(0), node(1)), c.expected);
    EXPECT_EQ(prop.compare(edge(0), edge(1)), c.expected);
    EXPECT_EQ(prop.compare(node(0), node(0)), 0);
    EXPECT_EQ(prop.compare(edge(1), edge(1)), 0);
  }
}

TEST_F(AbstractPropertyTest, BoxesHoldCopiesOfValuesAndDefaults) {
  prop.setAllNodeValue("dn");
  prop.setAllEdgeValue("de");
  prop.setNodeValue(node(0), "zero");
  prop.setNodeValue(node(2), "two");
  prop.setNodeValue(node(3), "three");
  prop.setEdgeValue(edge(1), "one");
  EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 3u);

  // Each getter hands a new box to the caller, who must delete it; the unique_ptr does so here.
  const std::unique_ptr<mvl::DataMem> nodeDefault(prop.getNodeDefaultDataMemValue());
  const std::unique_ptr<mvl::DataMem> edgeDefault(prop.getEdgeDefaultDataMemValue());
  // For an element never set, the plain getter boxes the default, while the non-default getter
  // below returns null.
  const std::unique_ptr<mvl::DataMem> unset(prop.getNodeDataMemValue(node(1)));
  const std::unique_ptr<mvl::DataMem> set(prop.getNodeDataMemValue(node(2)));
  const std::unique_ptr<mvl::DataMem> edgeSet(prop.getEdgeDataMemValue(edge(1)));
  const std::unique_ptr<mvl::DataMem> own(prop.getNonDefaultDataMemValue(node(3)));
  const std::unique_ptr<mvl::DataMem> ownEdge(prop.getNonDefaultDataMemValue(edge(1)));
  EXPECT_EQ(boxed(nodeDefault.get()), "dn");
  EXPECT_EQ(boxed(edgeDefault.get()), "de");
  EXPECT_EQ(boxed(unset.get()), "dn");
  EXPECT_EQ(boxed(set.get()), "two");
  EXPECT_EQ(boxed(edgeSet.get()), "one");
  EXPECT_EQ(boxed(own.get()), "three");
  EXPECT_EQ(boxed(ownEdge.get()), "one");
  EXPECT_EQ(prop.getNonDefaultDataMemValue(node(1)), nullptr);
  EXPECT_EQ(prop.getNonDefaultDataMemValue(edge(0)), nullptr);

  // A box is a copy: later changes do not reach it.
  prop.setNodeValue(node(2), "changed");
  EXPECT_EQ(boxed(set.get()), "two");
}

TEST_F(AbstractPropertyTest, BoxedSettersIgnoreNoBoxAndBoxesOfAnotherType) {
  prop.setNodeValue(node(1), "kept");
  prop.setEdgeValue(edge(1), "kept");
  listener.events.clear();
  const mvl::TypedValueContainer<int> intBox(5);
  const mvl::TypedValueContainer<double> doubleBox(5.0);
  const mvl::DataMem plainBox;
  // No box, two boxes of other value types and a box of the bare base class: each must be ignored
  // by all four setters, without a value changed or an event sent.
  for (const mvl::DataMem* bad : std::vector<const mvl::DataMem*>{nullptr, &intBox, &doubleBox, &plainBox}) {
    prop.setNodeDataMemValue(node(1), bad);
    prop.setEdgeDataMemValue(edge(1), bad);
    prop.setAllNodeDataMemValue(bad);
    prop.setAllEdgeDataMemValue(bad);
  }
  EXPECT_EQ(prop.getNodeValue(node(1)), "kept");
  EXPECT_EQ(prop.getEdgeValue(edge(1)), "kept");
  EXPECT_EQ(prop.getNodeDefaultValue(), "");
  EXPECT_EQ(prop.getEdgeDefaultValue(), "");
  EXPECT_TRUE(listener.events.empty());

  const mvl::TypedValueContainer<std::string> good("boxed");
  prop.setNodeDataMemValue(node(1), &good);
  // Setting all edges drops the "kept" of edge 1, so that edge reads "boxed" through the default.
  // This call and the node set before it make the four events.
  prop.setAllEdgeDataMemValue(&good);
  EXPECT_EQ(prop.getNodeValue(node(1)), "boxed");
  EXPECT_EQ(prop.getEdgeValue(edge(1)), "boxed");
  EXPECT_EQ(listener.events.size(), 4u);
}

// The size reported does not follow the text: it is 4 for an empty default as well as for a
// default of 1000 characters or an edge value of 5000.
TEST_F(AbstractPropertyTest, ValueSizeIsAlwaysFour) {
  EXPECT_EQ(prop.nodeValueSize(), 4u);
  EXPECT_EQ(prop.edgeValueSize(), 4u);
  prop.setAllNodeValue(std::string(1000, 'x'));
  prop.setEdgeValue(edge(1), std::string(5000, 'y'));
  EXPECT_EQ(prop.nodeValueSize(), 4u);
  EXPECT_EQ(prop.edgeValueSize(), 4u);
}

TEST_F(AbstractPropertyTest, StreamRoundTripWithoutNotification) {
  mvl::StringProperty source(&graph, "source");
  source.setAllNodeValue("node default");
  // The 12 counts the zero byte between "edge" and "default"; without it the text would stop at
  // "edge".
  source.setAllEdgeValue(std::string("edge\0default", 12));
  source.setNodeValue(node(1), "n\xC3\xA9");
  // An empty text differs from this edge default, so it is a value of its own and must come back
  // as empty, not as the default.
  source.setEdgeValue(edge(2), "");

  // The stream holds values only, without ids or marks for nodes and edges, so the reads below
  // must follow the order of the writes. The caller picks the element: what node 3 wrote is read
  // into node 2.
  std::stringstream stream;
  source.writeNodeDefaultValue(stream);
  source.writeNodeValue(stream, node(1));
  source.writeNodeValue(stream, node(3));
  source.writeEdgeDefaultValue(stream);
  source.writeEdgeValue(stream, edge(2));
  source.writeEdgeValue(stream, edge(0));

  prop.setNodeValue(node(0), "dropped by the new default");
  listener.events.clear();
  ASSERT_TRUE(prop.readNodeDefaultValue(stream));
  // Reading a default drops the values set so far, so a default has to be read before the values
  // that belong to it, or they would be lost.
  EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(prop.getNodeValue(node(0)), "node default");
  ASSERT_TRUE(prop.readNodeValue(stream, node(1)));
  ASSERT_TRUE(prop.readNodeValue(stream, node(2)));
  ASSERT_TRUE(prop.readEdgeDefaultValue(stream));
  ASSERT_TRUE(prop.readEdgeValue(stream, edge(2)));
  ASSERT_TRUE(prop.readEdgeValue(stream, edge(1)));
  // Each read took exactly the bytes its write had produced, and nothing is left over.
  EXPECT_EQ(stream.peek(), std::char_traits<char>::eof());

  EXPECT_EQ(prop.getNodeDefaultValue(), "node default");
  EXPECT_EQ(prop.getNodeValue(node(1)), "n\xC3\xA9");
  EXPECT_EQ(prop.getNodeValue(node(2)), "node default") << "node 3 of the source held the default";
  EXPECT_EQ(prop.getEdgeDefaultValue(), std::string("edge\0default", 12));
  EXPECT_EQ(prop.getEdgeValue(edge(2)), "");
  EXPECT_EQ(prop.getEdgeValue(edge(1)), std::string("edge\0default", 12));
  EXPECT_EQ(prop.getEdgeValue(edge(0)), std::string("edge\0default", 12));
  EXPECT_TRUE(listener.events.empty());
}

std::string lengthPrefix(unsigned int length) {
  std::string bytes;
  // Lowest byte first: 70000 is 0x11170 and gives the bytes 70 11 01 00.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  return bytes;
}

TEST_F(AbstractPropertyTest, FailedReadsChangeNothing) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The prefixes promise more than the stream has. The largest claims 4294967295 bytes where 10
  // follow, and the last claims 70000 where 65536 follow, so a reader that has already taken in a
  // good part must still drop it when the rest is missing.
  const std::vector<Case> cases = {
      {"empty stream", ""},
      {"half a length prefix", std::string("\x03\x00", 2)},
      {"length past the end", lengthPrefix(10) + "abc"},
      {"largest length on a tiny stream", lengthPrefix(0xFFFFFFFFu) + "0123456789"},
      {"a chunk and a bit past the end", lengthPrefix(70000) + std::string(65536, 'x')},
  };
  prop.setAllNodeValue("dn");
  prop.setAllEdgeValue("de");
  prop.setNodeValue(node(1), "n1");
  prop.setEdgeValue(edge(1), "e1");
  listener.events.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    using Reader = std::function<bool(std::istream&)>;
    // Both defaults, a node and an edge with values of their own, and node 2, which is at the
    // default and must stay there.
    const std::vector<Reader> readers = {
        [this](std::istream& in) { return prop.readNodeDefaultValue(in); },
        [this](std::istream& in) { return prop.readEdgeDefaultValue(in); },
        [this](std::istream& in) { return prop.readNodeValue(in, node(1)); },
        [this](std::istream& in) { return prop.readNodeValue(in, node(2)); },
        [this](std::istream& in) { return prop.readEdgeValue(in, edge(1)); },
    };
    for (const Reader& read : readers) {
      // Each reader gets a fresh stream, since a failed read uses up bytes and leaves the stream
      // in a failed state.
      std::istringstream in(c.bytes);
      EXPECT_FALSE(read(in));
    }
    EXPECT_EQ(prop.getNodeDefaultValue(), "dn");
    EXPECT_EQ(prop.getEdgeDefaultValue(), "de");
    EXPECT_EQ(prop.getNodeValue(node(1)), "n1");
    EXPECT_EQ(prop.getNodeValue(node(2)), "dn");
    EXPECT_EQ(prop.getEdgeValue(edge(1)), "e1");
    // Still one node: the failed read into node 2 left no entry behind.
    EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 1u);
    EXPECT_EQ(prop.numberOfNonDefaultValuatedEdges(), 1u);
  }
  EXPECT_TRUE(listener.events.empty());
}

// A named property is filtered only by a graph other than its own; a property without a
// name is always filtered, by its own graph when given none. Counting without a graph
// reads the container's count whatever the name.
TEST_F(AbstractPropertyTest, EnumerationFilterDependsOnTheNameAndTheGraph) {
  MembershipGraph own({0, 1}, {0, 1});
  MembershipGraph other({1, 2}, {1, 2});
  struct Case {
    const char* name;
    std::string propertyName;
    const MembershipGraph* asked;
    std::set<unsigned int> yielded;
    // Kept apart from the set above because the two differ in one case: without a name and without
    // a graph, enumeration yields the 2 nodes of the property's own graph while the count is 4.
    unsigned int counted;
  };
  const std::vector<Case> cases = {
      {"named, no graph", "named", nullptr, {0, 1, 2, 3}, 4},
      {"named, own graph", "named", &own, {0, 1, 2, 3}, 4},
      {"named, other graph", "named", &other, {1, 2}, 2},
      {"unnamed, no graph", "", nullptr, {0, 1}, 4},
      {"unnamed, own graph", "", &own, {0, 1}, 2},
      {"unnamed, other graph", "", &other, {1, 2}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mvl::StringProperty p(&own, c.propertyName);
    // Values are set for ids 0 to 3 although the property's graph holds only 0 and 1; setting does
    // not ask for membership. The surplus ids show whether a filter is at work.
    for (unsigned int id : {0u, 1u, 2u, 3u}) {
      p.setNodeValue(node(id), "v");
      p.setEdgeValue(edge(id), "v");
    }
    EXPECT_EQ(asSet(drainIds(p.getNonDefaultValuatedNodes(c.asked))), c.yielded);
    EXPECT_EQ(asSet(drainIds(p.getNonDefaultValuatedEdges(c.asked))), c.yielded);
    EXPECT_EQ(p.numberOfNonDefaultValuatedNodes(c.asked), c.counted);
    EXPECT_EQ(p.numberOfNonDefaultValuatedEdges(c.asked), c.counted);
  }
}

TEST_F(AbstractPropertyTest, UnnamedPropertyWithoutAGraphYieldsEverything) {
  // There is neither a graph to ask for nor one of its own, so the missing name brings no filter
  // and ids 4 and 9 both come back.
  mvl::StringProperty p(nullptr, "");
  p.setNodeValue(node(4), "v");
  p.setNodeValue(node(9), "w");
  p.setEdgeValue(edge(4), "v");
  EXPECT_EQ(asSet(drainIds(p.getNonDefaultValuatedNodes())), (std::set<unsigned int>{4, 9}));
  EXPECT_EQ(asSet(drainIds(p.getNonDefaultValuatedEdges())), (std::set<unsigned int>{4}));
}

TEST_F(AbstractPropertyTest, ElementsBackAtTheDefaultAreNotEnumerated) {
  prop.setNodeValue(node(1), "v");
  prop.setNodeValue(node(2), "w");
  // Setting the default by value takes the element out of the non-default ones, just as erasing
  // does, so only node 2 remains.
  prop.setNodeValue(node(1), "");
  EXPECT_EQ(drainIds(prop.getNonDefaultValuatedNodes()), (std::vector<unsigned int>{2}));
  EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 1u);
}

TEST_F(AbstractPropertyTest, CountingWithoutAGraphAsksNoGraph) {
  mvl::StringProperty unnamed(&graph, "");
  unnamed.setNodeValue(node(1), "v");
  unnamed.setNodeValue(node(7), "v");
  // Cleared after the sets, so that only questions asked by the counting below are seen.
  graph.containsNodeCalls = 0;
  EXPECT_EQ(unnamed.numberOfNonDefaultValuatedNodes(nullptr), 2u);
  EXPECT_EQ(graph.containsNodeCalls, 0);
  EXPECT_EQ(unnamed.numberOfNonDefaultValuatedNodes(&graph), 1u);
  // One question for each stored value, nodes 1 and 7. Node 7 is not in the graph, which is why
  // the count above is 1. A count with a graph therefore takes time in step with the number of
  // non-default values.
  EXPECT_EQ(graph.containsNodeCalls, 2);
}

class RecordingCalculator : public StringBase::MetaValueCalculator {
 public:
  explicit RecordingCalculator(int* deletionCounter = nullptr) : deletions(deletionCounter) {}
  // Counts its own destruction, which lets a test notice a property that deletes a calculator it
  // was only lent.
  ~RecordingCalculator() override {
    if (deletions != nullptr) ++*deletions;
  }
  void computeMetaValue(StringBase* property, node n, mvl::Graph* sg, mvl::Graph* mg) override {
    nodeCalls.push_back({property, n.id, sg, mg, nullptr});
  }
  // The iterator is stored, not advanced; the test relies on that when it checks that nobody has
  // moved it.
  void computeMetaValue(StringBase* property, edge e, mvl::Iterator<edge>* itE, mvl::Graph* mg) override {
    edgeCalls.push_back({property, e.id, nullptr, mg, itE});
  }
  // Serves both kinds of call: itE is null for a node and sg is null for an edge.
  struct Call {
    StringBase* property;
    unsigned int id;
    mvl::Graph* sg;
    mvl::Graph* mg;
    mvl::Iterator<edge>* itE;
  };
  std::vector<Call> nodeCalls;
  std::vector<Call> edgeCalls;

 private:
  int* deletions;
};

// The property adds itself as the first argument and passes the rest on as it came, the same
// pointers and not copies.
TEST_F(AbstractPropertyTest, MetaValuesGoToTheCalculatorAsGiven) {
  MembershipGraph sg;
  MembershipGraph mg;
  int deletions = 0;
  RecordingCalculator calculator(&deletions);
  prop.setMetaValueCalculator(&calculator);
  EXPECT_EQ(prop.getMetaValueCalculator(), &calculator);

  prop.computeMetaValue(node(5), &sg, &mg);
  ListIterator<edge> itE({edge(1), edge(2)});
  prop.computeMetaValue(edge(6), &itE, &mg);

  ASSERT_EQ(calculator.nodeCalls.size(), 1u);
  EXPECT_EQ(calculator.nodeCalls[0].property, &prop);
  EXPECT_EQ(calculator.nodeCalls[0].id, 5u);
  EXPECT_EQ(calculator.nodeCalls[0].sg, &sg);
  EXPECT_EQ(calculator.nodeCalls[0].mg, &mg);
  ASSERT_EQ(calculator.edgeCalls.size(), 1u);
  EXPECT_EQ(calculator.edgeCalls[0].property, &prop);
  EXPECT_EQ(calculator.edgeCalls[0].id, 6u);
  EXPECT_EQ(calculator.edgeCalls[0].itE, &itE);
  EXPECT_EQ(calculator.edgeCalls[0].mg, &mg);
  // Both counters have to be 0 for the sum to be 0.
  EXPECT_EQ(itE.hasNextCalls + itE.nextCalls, 0) << "the iterator is passed on untouched";

  // Replacing or clearing the calculator neither deletes nor tells the one set before.
  RecordingCalculator second;
  prop.setMetaValueCalculator(&second);
  prop.setMetaValueCalculator(nullptr);
  EXPECT_EQ(prop.getMetaValueCalculator(), nullptr);
  // With the calculator cleared these calls do nothing, so the first calculator still has one node
  // call and the second has none.
  prop.computeMetaValue(node(5), &sg, &mg);
  prop.computeMetaValue(edge(6), &itE, &mg);
  EXPECT_EQ(calculator.nodeCalls.size(), 1u);
  EXPECT_TRUE(second.nodeCalls.empty());
  EXPECT_TRUE(second.edgeCalls.empty());
  // The property does not own its calculator. This one is a local variable, so whoever sets a
  // calculator must keep it alive while it is in use.
  EXPECT_EQ(deletions, 0);
}

// Without a calculator the call returns before it looks at its arguments, so even a null iterator
// is accepted; no value is set and no event is sent.
TEST_F(AbstractPropertyTest, NoCalculatorNoMetaValue) {
  prop.setMetaValueCalculator(nullptr);
  prop.computeMetaValue(node(1), &graph, &graph);
  prop.computeMetaValue(edge(1), nullptr, &graph);
  EXPECT_EQ(prop.getNodeValue(node(1)), "");
  EXPECT_TRUE(listener.events.empty());
}

// Derives from the general calculator class but not from the typed one, so the property accepts it
// as an argument and then fails to convert it.
class ForeignCalculator : public mvl::PropertyInterface::MetaValueCalculator {};

// Puts a backslash before each character with a meaning in a regular expression, so that "*)"
// becomes "\*\)" and the expected text is matched letter for letter.
std::string literalRegex(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern.push_back('\\');
    pattern.push_back(c);
  }
  return pattern;
}

TEST(AbstractPropertyDeathTest, ForeignCalculatorEndsTheProcessWithOneWarningLine) {
  // The names that begin with PN3mvl are mangled type names, so this text depends on the
  // platform's C++ ABI. It is compared to the letter, including the missing blank before "into".
  const std::string line =
      "Warning : void mvl::AbstractProperty<Tnode, Tedge, Tprop>::setMetaValueCalculator("
      "mvl::PropertyInterface::MetaValueCalculator*) [with Tnode = mvl::StringType; Tedge = mvl::StringType; "
      "Tprop = mvl::PropertyInterface] ... invalid conversion of "
      "PN3mvl17PropertyInterface19MetaValueCalculatorE"
      "into PN3mvl16AbstractPropertyINS_10StringTypeES1_NS_17PropertyInterfaceEE19MetaValueCalculatorE\n";
  // The block runs in a child process, so neither the abort nor the changed warning stream reaches
  // the other tests. The match is against what the child writes to its standard error, and the
  // anchors at both ends allow nothing besides this one line.
  EXPECT_EXIT(
      {
        mvl::setWarningStream(nullptr);
        mvl::StringProperty p(nullptr, "p");
        ForeignCalculator foreign;
        p.setMetaValueCalculator(&foreign);
      },
      ::testing::KilledBySignal(SIGABRT), "^" + literalRegex(line) + "$");
}

// The other host properties name their own instantiation in the same line.
TEST(AbstractPropertyDeathTest, ForeignCalculatorWarningNamesTheInstantiation) {
  // Looser than the test above: the signature may be anything, and only the template arguments and
  // the two type names must be exact.
  EXPECT_EXIT(
      {
        mvl::setWarningStream(nullptr);
        mvl::DoubleProperty p(nullptr, "p");
        ForeignCalculator foreign;
        p.setMetaValueCalculator(&foreign);
      },
      ::testing::KilledBySignal(SIGABRT),
      "^Warning : .*setMetaValueCalculator.*" +
          literalRegex(
              "[with Tnode = mvl::DoubleType; Tedge = mvl::DoubleType; Tprop = mvl::PropertyInterface]") +
          " \\.\\.\\. invalid conversion of PN3mvl17PropertyInterface19MetaValueCalculatorEinto "
          "PN3mvl16AbstractPropertyINS_10DoubleTypeES1_NS_17PropertyInterfaceEE19MetaValueCalculatorE\n$");
}

TEST_F(AbstractPropertyTest, AssigningToItselfDoesNothing) {
  SpyProperty spy(&graph, "spy");
  spy.setNodeValue(node(1), "v");
  RecordingListener spyListener;
  spy.addListener(&spyListener);
  // Drops the record of the set above, so that a write made by the self-assignment would stand
  // out.
  spy.nodeWrites.clear();
  // The assignment goes through a reference, so that compilers do not warn of a plain
  // self-assignment; the operator has to notice it by address.
  SpyProperty& itself = spy;
  spy = itself;
  spy.copy(&spy);
  EXPECT_EQ(spy.getNodeValue(node(1)), "v");
  EXPECT_TRUE(spyListener.events.empty());
  EXPECT_TRUE(spy.nodeWrites.empty());
  // Not even clone_handler is called: the check for the same object ends the work before any step
  // is taken.
  EXPECT_TRUE(spy.clonedFrom.empty());
}

// A target without a graph takes over the source's graph and is then treated as on one graph: the
// defaults come over, its own values go, and the source's values follow.
TEST_F(AbstractPropertyTest, AssigningToAPropertyWithoutAGraphAdoptsTheSourceGraph) {
  mvl::StringProperty source(&graph, "source");
  source.setAllNodeValue("dn");
  source.setAllEdgeValue("de");
  source.setNodeValue(node(2), "two");
  source.setEdgeValue(edge(0), "zero");
  SpyProperty target(nullptr, "target");
  target.setNodeValue(node(3), "dropped");
  RecordingListener targetListener;
  target.addListener(&targetListener);

  target = source;
  EXPECT_EQ(target.getGraph(), &graph);
  EXPECT_EQ(target.getNodeDefaultValue(), "dn");
  EXPECT_EQ(target.getEdgeDefaultValue(), "de");
  EXPECT_EQ(target.getNodeValue(node(2)), "two");
  EXPECT_EQ(target.getNodeValue(node(3)), "dn");
  EXPECT_EQ(target.getEdgeValue(edge(0)), "zero");
  EXPECT_EQ(target.numberOfNonDefaultValuatedNodes(), 1u);
  std::vector<EventType> types;
  for (const mvl::Event& event : targetListener.events) types.push_back(event.type);
  // The order is part of the behaviour. Both defaults come before the single values, since setting
  // all afterwards would wipe the values just copied.
  EXPECT_EQ(types,
            (std::vector<EventType>{EventType::BEFORE_SET_ALL_NODE_VALUE, EventType::AFTER_SET_ALL_NODE_VALUE,
                                    EventType::BEFORE_SET_ALL_EDGE_VALUE, EventType::AFTER_SET_ALL_EDGE_VALUE,
                                    EventType::BEFORE_SET_NODE_VALUE, EventType::AFTER_SET_NODE_VALUE,
                                    EventType::BEFORE_SET_EDGE_VALUE, EventType::AFTER_SET_EDGE_VALUE}));
  // The handler of the derived class is called once, with the source itself.
  EXPECT_EQ(target.clonedFrom, (std::vector<const StringBase*>{&source}));
}

// Between two graphs the target's defaults are left as they are, and only nodes 1 and 2 and edge
// 1, which both graphs hold, are written. A shared element at the source's default gets that
// default as a value of its own, so node 1 turns from "t1" to "sdn".
TEST_F(AbstractPropertyTest, AssigningBetweenGraphsKeepsTheDefaultsAndCopiesSharedElements) {
  MembershipGraph targetGraph({0, 1, 2}, {0, 1});
  MembershipGraph sourceGraph({1, 2, 3}, {1, 5});
  SpyProperty target(&targetGraph, "target");
  target.setAllNodeValue("tdn");
  target.setAllEdgeValue("tde");
  target.setNodeValue(node(0), "t0");
  target.setNodeValue(node(1), "t1");
  target.setEdgeValue(edge(0), "te0");
  mvl::StringProperty source(&sourceGraph, "source");
  source.setAllNodeValue("sdn");
  source.setAllEdgeValue("sde");
  source.setNodeValue(node(2), "s2");
  source.setNodeValue(node(3), "s3");
  source.setEdgeValue(edge(1), "se1");

  target = source;
  EXPECT_EQ(target.getGraph(), &targetGraph);
  EXPECT_EQ(target.getNodeDefaultValue(), "tdn");
  EXPECT_EQ(target.getEdgeDefaultValue(), "tde");
  EXPECT_EQ(target.getNodeValue(node(0)), "t0") << "only in the target's graph";
  EXPECT_EQ(target.getNodeValue(node(1)), "sdn") << "shared, at the source's default";
  EXPECT_EQ(target.getNodeValue(node(2)), "s2");
  EXPECT_EQ(target.getNodeValue(node(3)), "tdn") << "only in the source's graph";
  EXPECT_EQ(target.getEdgeValue(edge(0)), "te0");
  EXPECT_EQ(target.getEdgeValue(edge(1)), "se1");
  EXPECT_EQ(target.getEdgeValue(edge(5)), "tde");
  EXPECT_EQ(target.clonedFrom, (std::vector<const StringBase*>{&source}));
}

// A source without a graph has no membership to ask: its defaults and values are taken
// as on one graph, and the target keeps its own graph.
TEST_F(AbstractPropertyTest, AssigningFromAPropertyWithoutAGraph) {
  mvl::StringProperty source(nullptr, "source");
  source.setAllNodeValue("sdn");
  source.setNodeValue(node(2), "s2");
  source.setEdgeValue(edge(1), "se1");
  // This value is lost: the source's default is set for all nodes, and node 0 then reads "sdn".
  prop.setNodeValue(node(0), "mine");

  prop = source;
  EXPECT_EQ(prop.getGraph(), &graph);
  EXPECT_EQ(prop.getNodeDefaultValue(), "sdn");
  EXPECT_EQ(prop.getNodeValue(node(0)), "sdn");
  EXPECT_EQ(prop.getNodeValue(node(2)), "s2");
  EXPECT_EQ(prop.getEdgeValue(edge(1)), "se1");
}

// An unnamed source on one graph lends only the values of the elements its graph holds.
TEST_F(AbstractPropertyTest, AssigningFromAnUnnamedSourceOnTheSameGraph) {
  // Enumeration over a property without a name is filtered by its graph, so node 8, which the
  // graph does not hold, is never offered for copying.
  mvl::StringProperty source(&graph, "");
  source.setNodeValue(node(1), "inside");
  source.setNodeValue(node(8), "outside");
  prop = source;
  EXPECT_EQ(prop.getNodeValue(node(1)), "inside");
  EXPECT_EQ(prop.getNodeValue(node(8)), "");
}

// The shared template paths, run over every host property class.
template <typename Property>
struct Samples;
// For each class, two different values and the text of the first. a() must differ from the type's
// own default, because tests below count on it being stored as non-default.
template <>
struct Samples<mvl::StringProperty> {
  static std::string a() { return "alpha"; }
  static std::string b() { return "beta"; }
  static std::string aText() { return "alpha"; }
};
template <>
struct Samples<mvl::DoubleProperty> {
  // 0.1 has no exact binary form, so the text must be the short one that reads back to the same
  // double.
  static double a() { return 0.1; }
  static double b() { return -2.5e300; }
  static std::string aText() { return "0.1"; }
};
template <>
struct Samples<mvl::IntegerProperty> {
  // The least int is written as a subtraction because 2147483648 on its own does not fit an int.
  static int a() { return -2147483647 - 1; }
  static int b() { return 42; }
  static std::string aText() { return "-2147483648"; }
};
template <>
struct Samples<mvl::BooleanProperty> {
  // b() is false, which is also the type's default, so it counts as non-default only after a() has
  // been set for all elements.
  static bool a() { return true; }
  static bool b() { return false; }
  static std::string aText() { return "true"; }
};

// The fixture is a template, so the test bodies must reach its members through this->; a bare name
// would not be looked up in the base class.
template <typename Property>
class PropertyClassTest : public ::testing::Test {
 protected:
  using ValueType = typename Property::NodeValue;
  using SampleValues = Samples<Property>;
  PropertyClassTest() { prop.addListener(&listener); }

  MembershipGraph graph{{0, 1, 2}, {0, 1, 2}};
  RecordingListener listener;
  Property prop{&graph, "p"};
};

using PropertyClasses =
    ::testing::Types<mvl::StringProperty, mvl::DoubleProperty, mvl::IntegerProperty, mvl::BooleanProperty>;
TYPED_TEST_SUITE(PropertyClassTest, PropertyClasses);

TYPED_TEST(PropertyClassTest, StartsAtTheTraitsDefault) {
  using Value = typename TestFixture::ValueType;
  // Value-initialized: an empty string, 0.0, 0 or false, depending on the class.
  const Value zero{};
  EXPECT_EQ(this->prop.getNodeValue(node(1)), zero);
  EXPECT_EQ(this->prop.getEdgeValue(edge(1)), zero);
  EXPECT_EQ(this->prop.getNodeDefaultValue(), zero);
  EXPECT_EQ(this->prop.getNodeDefaultStringValue(), this->prop.getNodeStringValue(node(1)));
  EXPECT_EQ(this->prop.numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(this->prop.numberOfNonDefaultValuatedEdges(), 0u);
}

TYPED_TEST(PropertyClassTest, TextRoundTripThroughTheTypedValue) {
  using S = typename TestFixture::SampleValues;
  ASSERT_TRUE(this->prop.setNodeStringValue(node(1), S::aText()));
  ASSERT_TRUE(this->prop.setEdgeStringValue(edge(2), S::aText()));
  EXPECT_EQ(this->prop.getNodeValue(node(1)), S::a());
  EXPECT_EQ(this->prop.getEdgeValue(edge(2)), S::a());
  EXPECT_EQ(this->prop.getNodeStringValue(node(1)), S::aText());
  ASSERT_TRUE(this->prop.setAllNodeStringValue(S::aText()));
  EXPECT_EQ(this->prop.getNodeDefaultStringValue(), S::aText());
  // Three sets of two events each; reading values and texts sends none.
  EXPECT_EQ(this->listener.events.size(), 6u);
}

TYPED_TEST(PropertyClassTest, SetAllThenOneValueThenErase) {
  using S = typename TestFixture::SampleValues;
  // Gives node 0 a value that the next line makes the default, to show that setting all also drops
  // values equal to the new default.
  this->prop.setNodeValue(node(0), S::a());
  this->prop.setAllNodeValue(S::a());
  EXPECT_EQ(this->prop.numberOfNonDefaultValuatedNodes(), 0u);
  this->prop.setNodeValue(node(2), S::b());
  EXPECT_EQ(this->prop.getNodeValue(node(0)), S::a());
  EXPECT_EQ(this->prop.getNodeValue(node(2)), S::b());
  EXPECT_EQ(drainIds(this->prop.getNonDefaultValuatedNodes()), (std::vector<unsigned int>{2}));
  // The expected sign is taken from the samples themselves: -1 for "alpha" before "beta" and for
  // the least int before 42, but 1 for 0.1 against -2.5e300 and for true against false.
  EXPECT_EQ(this->prop.compare(node(0), node(2)), S::a() < S::b() ? -1 : 1);
  this->prop.erase(node(2));
  // The erased node goes back to a(), the default set above, not to the default of the type.
  EXPECT_EQ(this->prop.getNodeValue(node(2)), S::a());
  EXPECT_EQ(this->prop.numberOfNonDefaultValuatedNodes(), 0u);
}

TYPED_TEST(PropertyClassTest, StreamRoundTrip) {
  using S = typename TestFixture::SampleValues;
  this->prop.setAllEdgeValue(S::a());
  this->prop.setNodeValue(node(1), S::a());
  this->prop.setEdgeValue(edge(1), S::b());
  std::stringstream stream;
  this->prop.writeNodeValue(stream, node(1));
  // Node 0 was never set, so what is written is the default: the stream always gets a full value
  // and no mark for a missing one.
  this->prop.writeNodeValue(stream, node(0));
  this->prop.writeEdgeDefaultValue(stream);
  this->prop.writeEdgeValue(stream, edge(1));

  TypeParam copy(&this->graph, "copy");
  RecordingListener copyListener;
  copy.addListener(&copyListener);
  ASSERT_TRUE(copy.readNodeValue(stream, node(1)));
  ASSERT_TRUE(copy.readNodeValue(stream, node(0)));
  ASSERT_TRUE(copy.readEdgeDefaultValue(stream));
  ASSERT_TRUE(copy.readEdgeValue(stream, edge(1)));
  EXPECT_EQ(copy.getNodeValue(node(1)), S::a());
  EXPECT_EQ(copy.getNodeValue(node(0)), this->prop.getNodeDefaultValue());
  EXPECT_EQ(copy.getEdgeDefaultValue(), S::a());
  EXPECT_EQ(copy.getEdgeValue(edge(1)), S::b());
  // The stream is used up by now, so this read must fail, and node 2 stays at its default.
  EXPECT_FALSE(copy.readNodeValue(stream, node(2))) << "nothing left to read";
  EXPECT_EQ(copy.getNodeValue(node(2)), this->prop.getNodeDefaultValue());
  EXPECT_TRUE(copyListener.events.empty());
}

TYPED_TEST(PropertyClassTest, BoxesOfTheValueTypeOnly) {
  using S = typename TestFixture::SampleValues;
  using Value = typename TestFixture::ValueType;
  using Foreign = typename std::conditional<std::is_same<Value, std::string>::value, int, std::string>::type;
  // A box of int for the string property and of std::string for the other three, so the type is
  // wrong whichever class is under test.
  const mvl::TypedValueContainer<Foreign> foreign{};
  this->prop.setNodeDataMemValue(node(1), &foreign);
  this->prop.setAllEdgeDataMemValue(&foreign);
  EXPECT_TRUE(this->listener.events.empty());

  const mvl::TypedValueContainer<Value> box(S::a());
  this->prop.setNodeDataMemValue(node(1), &box);
  // Not null only because a() differs from the default of the class; the box is the caller's to
  // delete.
  const std::unique_ptr<mvl::DataMem> out(this->prop.getNonDefaultDataMemValue(node(1)));
  const auto* typed = dynamic_cast<const mvl::TypedValueContainer<Value>*>(out.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->value, S::a());
  EXPECT_EQ(this->prop.getNonDefaultDataMemValue(node(0)), nullptr);
}

TYPED_TEST(PropertyClassTest, CopyAndAssignWithinTheClass) {
  using S = typename TestFixture::SampleValues;
  TypeParam source(&this->graph, "source");
  source.setNodeValue(node(2), S::a());
  source.setEdgeValue(edge(0), S::a());
  EXPECT_TRUE(this->prop.copy(node(0), node(2), &source, true));
  EXPECT_EQ(this->prop.getNodeValue(node(0)), S::a());

  // Replaces everything: node 0 got a value from the copy above and loses it again, since the
  // source holds node 0 at its default.
  this->prop.copy(&source);
  EXPECT_EQ(this->prop.getNodeValue(node(0)), this->prop.getNodeDefaultValue());
  EXPECT_EQ(this->prop.getNodeValue(node(2)), S::a());
  EXPECT_EQ(this->prop.getEdgeValue(edge(0)), S::a());
  // Node 2 alone is left as non-default, counted here with the property's own graph.
  EXPECT_EQ(this->prop.numberOfNonDefaultValuatedNodes(&this->graph), 1u);
}

}  // namespace
