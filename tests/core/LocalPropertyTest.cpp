// Finding or making a typed property of a graph: getLocalProperty looks only at what the
// graph owns itself, getProperty at what it sees through its ancestors.
#include <marvola/DoubleProperty.h>
#include <marvola/Graph.h>
#include <marvola/IntegerProperty.h>
#include <marvola/StringProperty.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PropertyTestSupport.h"

namespace {

using mvl::DoubleProperty;
using mvl::StringProperty;
using mvltest::MembershipGraph;

// A root graph with two nodes and an edge, and a subgraph that holds only node a. Tests compare
// what root and sub each own under the same name.
class LocalPropertyTest : public ::testing::Test {
 protected:
  LocalPropertyTest() : root(mvl::newGraph()) {
    a = root->createNode();
    b = root->createNode();
    ab = root->createEdge(a, b);
    sub = root->addSubGraph("sub");
    sub->addNode(a);
  }

  std::unique_ptr<mvl::Graph> root;
  // A plain pointer to the graph that addSubGraph returned; the fixture never deletes it itself.
  mvl::Graph* sub;
  mvl::node a;
  mvl::node b;
  mvl::edge ab;
};

TEST_F(LocalPropertyTest, MakesAndRegistersAStringPropertyAtTheDefault) {
  // A new graph already owns properties, viewMetric among them, so the test compares with the
  // number before the call instead of expecting exactly one.
  const std::vector<std::string> before = root->getLocalPropertyNames();
  StringProperty* label = root->getLocalProperty<StringProperty>("label");
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(root->hasLocalProperty("label"));
  EXPECT_EQ(root->findProperty("label"), label);
  EXPECT_EQ(root->getLocalPropertyNames().size(), before.size() + 1);
  EXPECT_EQ(label->getName(), "label");
  EXPECT_EQ(label->getGraph(), root.get());
  EXPECT_EQ(label->getNodeValue(a), "");
  EXPECT_EQ(label->getNodeValue(b), "");
  EXPECT_EQ(label->getEdgeValue(ab), "");
  EXPECT_EQ(label->numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(label->numberOfNonDefaultValuatedEdges(), 0u);
}

TEST_F(LocalPropertyTest, ASecondCallFindsTheSameObject) {
  StringProperty* first = root->getLocalProperty<StringProperty>("label");
  // The value marks the object: a fresh property under the same name would answer "" instead of
  // "kept".
  first->setNodeValue(a, "kept");
  const std::size_t owned = root->getLocalPropertyNames().size();
  StringProperty* second = root->getLocalProperty<StringProperty>("label");
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->getNodeValue(a), "kept");
  EXPECT_EQ(root->getLocalPropertyNames().size(), owned);
}

TEST_F(LocalPropertyTest, AnAncestorsPropertyDoesNotCount) {
  // Both graphs end up with their own "label". The one on sub hides the one on root for lookups
  // through sub, while root goes on finding its own.
  StringProperty* above = root->getLocalProperty<StringProperty>("label");
  above->setNodeValue(a, "above");
  EXPECT_FALSE(sub->hasLocalProperty("label"));

  StringProperty* local = sub->getLocalProperty<StringProperty>("label");
  ASSERT_NE(local, nullptr);
  EXPECT_NE(local, above);
  EXPECT_EQ(local->getGraph(), sub);
  EXPECT_TRUE(sub->hasLocalProperty("label"));
  EXPECT_EQ(sub->findProperty("label"), local);
  // Node a is in both graphs, so the empty text shows that the new property starts at its default
  // and takes no value from the one above.
  EXPECT_EQ(local->getNodeValue(a), "");
  EXPECT_EQ(root->findProperty("label"), above);
  EXPECT_EQ(above->getNodeValue(a), "above");
}

TEST_F(LocalPropertyTest, APropertyOfAnotherClassGivesNull) {
  // The new graph already has viewMetric, and the last line of this test shows that it is a
  // DoubleProperty.
  mvl::PropertyInterface* metric = root->findProperty("viewMetric");
  ASSERT_NE(metric, nullptr);
  // The names are compared as a whole list, so a failed request may neither add a property nor
  // drop or replace the one that has the name.
  const std::vector<std::string> before = root->getLocalPropertyNames();
  EXPECT_EQ(root->getLocalProperty<StringProperty>("viewMetric"), nullptr);
  EXPECT_EQ(root->getLocalProperty<mvl::IntegerProperty>("viewMetric"), nullptr);
  EXPECT_EQ(root->getLocalPropertyNames(), before);
  EXPECT_EQ(root->findProperty("viewMetric"), metric);
  // The right class gets the existing object, so the nulls above came from the class asked for and
  // not from the name.
  EXPECT_EQ(root->getLocalProperty<DoubleProperty>("viewMetric"), metric);
}

// The assignment operator that the language declares for this class would hide the inherited ones,
// so they are brought back by name, as are the constructors.
class DerivedStringProperty : public StringProperty {
 public:
  using StringProperty::StringProperty;
  using StringProperty::operator=;
};

TEST(LocalPropertyLookupTest, AClassDerivedFromTheRequestedOneIsFound) {
  MembershipGraph g;
  auto* derived = new DerivedStringProperty(&g, "derived");
  ASSERT_TRUE(g.registerLocalProperty("derived", derived));
  // The match is by inheritance, not by exact class. The count below stays at the one registration
  // made by hand, so the lookup made no second property.
  EXPECT_EQ(g.getLocalProperty<StringProperty>("derived"), derived);
  EXPECT_EQ(g.registered.size(), 1u);
}

TEST(LocalPropertyLookupTest, AnOwnedNameThatFindsNothingGivesNull) {
  MembershipGraph g;
  // The graph claims the name as its own but has no object to give for it. The lookup must return
  // null and must not register a new property under a name already taken.
  g.ghostProperty = "ghost";
  EXPECT_EQ(g.getLocalProperty<StringProperty>("ghost"), nullptr);
  EXPECT_TRUE(g.registered.empty());
}

TEST(LocalPropertyLookupTest, RegistersACompletePropertyUnderTheLookedUpName) {
  MembershipGraph g;
  StringProperty* made = g.getLocalProperty<StringProperty>("label");
  ASSERT_EQ(g.registered.size(), 1u);
  EXPECT_EQ(g.registered[0].first, "label");
  EXPECT_EQ(g.registered[0].second, made);
  // The typename noted at registration is that of a string property, and name and graph are set on
  // the same object that the caller receives.
  EXPECT_EQ(g.registeredTypenames, (std::vector<std::string>{"string"}));
  EXPECT_EQ(made->getName(), "label");
  EXPECT_EQ(made->getGraph(), &g);
}

TEST_F(LocalPropertyTest, GetPropertySeesTheAncestorsProperty) {
  StringProperty* above = root->getLocalProperty<StringProperty>("label");
  EXPECT_EQ(sub->getProperty<StringProperty>("label"), above);
  // Finding the property through the ancestor must not leave a copy on sub, or later values set on
  // root would no longer be seen there.
  EXPECT_FALSE(sub->hasLocalProperty("label"));
  EXPECT_EQ(sub->getProperty<DoubleProperty>("viewMetric"), root->findProperty("viewMetric"));
}

TEST_F(LocalPropertyTest, GetPropertyMakesOneOnThisGraphWhenNoneIsSeen) {
  // The property is made on the graph that was asked, not on the root, so root must not know the
  // name afterwards.
  StringProperty* fresh = sub->getProperty<StringProperty>("fresh");
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(sub->hasLocalProperty("fresh"));
  EXPECT_FALSE(root->existProperty("fresh"));
  EXPECT_EQ(fresh->getGraph(), sub);
  EXPECT_EQ(sub->getProperty<StringProperty>("fresh"), fresh);
}

TEST_F(LocalPropertyTest, GetPropertyOfAnotherClassGivesNullAndMakesNothing) {
  const std::vector<std::string> before = sub->getLocalPropertyNames();
  // viewMetric is seen through root with another class. The answer is null; a new string property
  // on sub would hide the inherited one.
  EXPECT_EQ(sub->getProperty<StringProperty>("viewMetric"), nullptr);
  EXPECT_EQ(sub->getLocalPropertyNames(), before);
  EXPECT_FALSE(sub->hasLocalProperty("viewMetric"));
}

}  // namespace
