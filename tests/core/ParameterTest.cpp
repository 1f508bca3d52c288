// Declaring a plugin's parameters and reading their values back from a parameter set.
#include <marvola/DataSet.h>
#include <marvola/DoubleProperty.h>
#include <marvola/Graph.h>
#include <marvola/PropertyInterface.h>
#include <marvola/StringProperty.h>
#include <marvola/WithParameter.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks both ends of handing parameters to a plugin: the list of descriptions filled by
// declarations, and the DataSet that answers typed lookups by key. The first tests declare
// parameters and read each description back. The DataSetGetTest fixture supplies a graph with two
// string properties, and its tests store pointers or values and ask for them under the same or
// another type. A lookup that misses must return false and leave its out-argument alone, so those
// arguments start from a known value.
TEST(ParameterDescriptionListTest, KeepsDeclarationOrderWithTypeDirectionAndFlag) {
  mvl::WithParameter plugin;
  plugin.addInParameter<mvl::PropertyInterface*>("Node property 1", "help 1", "viewMetric", true);
  plugin.addInParameter<mvl::PropertyInterface*>("Node property 2", "help 2", "viewMetric", false);
  plugin.addInParameter<mvl::PropertyInterface*>("Edge property", "help 3", "other", true);

  const std::vector<mvl::ParameterDescription>& declared = plugin.getParameters().getParameters();
  ASSERT_EQ(declared.size(), 3u);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"Node property 1", true}, {"Node property 2", false}, {"Edge property", true}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(declared[i].getName(), expected[i].first);
    // Type names are the ones typeid gives. Under the Itanium C++ ABI, which GCC and Clang follow,
    // this is mvl::PropertyInterface*: P for the pointer, 3 and 17 for the lengths of the two
    // names. Another ABI would spell it differently.
    EXPECT_EQ(declared[i].getTypeName(), "PN3mvl17PropertyInterfaceE");
    EXPECT_EQ(declared[i].getHelp(), "help " + std::to_string(i + 1));
    EXPECT_EQ(declared[i].isMandatory(), expected[i].second);
    EXPECT_EQ(declared[i].getDirection(), mvl::IN_PARAM);
  }
  EXPECT_EQ(declared[1].getDefaultValue(), "viewMetric");
  EXPECT_EQ(declared[2].getDefaultValue(), "other");
}

TEST(ParameterDescriptionListTest, TypeNameAndDirectionFollowTheDeclaration) {
  mvl::ParameterDescriptionList list;
  list.add<int>("count", "", "0", false, mvl::OUT_PARAM);
  list.add<std::string>("label", "", "", true, mvl::INOUT_PARAM);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.getParameters()[0].getTypeName(), "i");
  EXPECT_EQ(list.getParameters()[0].getDirection(), mvl::OUT_PARAM);
  // Compared with typeid because the name of std::string differs between standard libraries, while
  // int is "i" throughout that ABI.
  EXPECT_EQ(list.getParameters()[1].getTypeName(), typeid(std::string).name());
  EXPECT_EQ(list.getParameters()[1].getDirection(), mvl::INOUT_PARAM);
}

TEST(ParameterDescriptionListTest, RepeatedDeclarationIsIgnoredSilently) {
  mvl::ParameterDescriptionList list;
  // The name alone decides: the later declarations differ in help, default, flag, direction and,
  // in the third, type, and yet nothing of them is merged into the first.
  list.add<mvl::PropertyInterface*>("Edge property", "first help", "viewMetric", true, mvl::IN_PARAM);
  list.add<mvl::PropertyInterface*>("Edge property", "second help", "other", false, mvl::OUT_PARAM);
  list.add<int>("Edge property", "third help", "3", false, mvl::INOUT_PARAM);

  ASSERT_EQ(list.size(), 1u);
  const mvl::ParameterDescription& kept = list.getParameters()[0];
  EXPECT_EQ(kept.getTypeName(), "PN3mvl17PropertyInterfaceE");
  EXPECT_EQ(kept.getHelp(), "first help");
  EXPECT_EQ(kept.getDefaultValue(), "viewMetric");
  EXPECT_TRUE(kept.isMandatory());
  EXPECT_EQ(kept.getDirection(), mvl::IN_PARAM);
}

TEST(ParameterDescriptionListTest, NamesAreComparedByteForByte) {
  // The last pair has an embedded NUL, hence the explicit length 3; a comparison as C strings
  // would stop there and take both names for "a".
  const std::vector<std::pair<std::string, std::string>> distinctPairs = {
      {"Node property 1", "node property 1"},  {"Node property 1", "Node property 1 "},
      {"Node property 1", " Node property 1"}, {"Node property", "Node property 1"},
      {std::string("a\0b", 3), "a"},
  };
  for (const auto& names : distinctPairs) {
    SCOPED_TRACE("'" + names.first + "' / '" + names.second + "'");
    mvl::ParameterDescriptionList list;
    list.add<int>(names.first, "first", "1");
    list.add<int>(names.second, "second", "2");
    ASSERT_EQ(list.size(), 2u);
    // ASSERT rather than EXPECT, since the checks below dereference the result.
    ASSERT_NE(list.find(names.first), nullptr);
    ASSERT_NE(list.find(names.second), nullptr);
    EXPECT_EQ(list.find(names.first)->getHelp(), "first");
    EXPECT_EQ(list.find(names.second)->getHelp(), "second");
  }
}

TEST(ParameterDescriptionTest, SettersReplaceTheirField) {
  mvl::ParameterDescription description("p", "i", "help", "1", true, mvl::IN_PARAM);
  description.setDefaultValue("2");
  description.setDirection(mvl::INOUT_PARAM);
  EXPECT_EQ(description.getDefaultValue(), "2");
  EXPECT_EQ(description.getDirection(), mvl::INOUT_PARAM);
  // The fields that no setter was called for must come through unchanged.
  EXPECT_EQ(description.getName(), "p");
  EXPECT_EQ(description.getHelp(), "help");
}

class DataSetGetTest : public ::testing::Test {
 protected:
  DataSetGetTest()
      : graph(mvl::newGraph()),
        first(graph->getProperty<mvl::StringProperty>("first")),
        second(graph->getProperty<mvl::StringProperty>("second")) {}

  // What an out-argument holds before a lookup that must leave it alone.
  mvl::PropertyInterface* untouched() { return graph->findProperty("viewMetric"); }

  // Declared ahead of the two pointers because members are initialised in declaration order and
  // both are fetched through the graph. They are borrowed from it and stay valid only while it
  // lives.
  std::unique_ptr<mvl::Graph> graph;
  mvl::PropertyInterface* first;
  mvl::PropertyInterface* second;
};

TEST_F(DataSetGetTest, EmptySetAnswersFalseAndLeavesTheValue) {
  const mvl::DataSet empty;
  mvl::PropertyInterface* value = untouched();
  EXPECT_FALSE(empty.get("Node property 1", value));
  EXPECT_EQ(value, untouched());
}

TEST_F(DataSetGetTest, FindsTheStoredPointerWithoutCopyingTheProperty) {
  mvl::DataSet set;
  set.set("Node property 1", first);
  set.set("Node property 2", second);
  mvl::PropertyInterface* value = nullptr;
  // Asked for in the reverse order of storing, so an answer that ignored the key would fail.
  EXPECT_TRUE(set.get("Node property 2", value));
  EXPECT_EQ(value, second);
  EXPECT_TRUE(set.get("Node property 1", value));
  EXPECT_EQ(value, first);
}

TEST_F(DataSetGetTest, KeysDifferingByCaseOrSpacesAreNotFound) {
  mvl::DataSet set;
  set.set("Node property 1", first);
  // Besides case and spaces, the list has a prefix of the stored key, a longer key that begins
  // with it, and the empty key.
  for (const char* key : {"node property 1", "NODE PROPERTY 1", "Node property 1 ", " Node property 1", "Node property",
                          "Node property 10", ""}) {
    SCOPED_TRACE(key);
    mvl::PropertyInterface* value = untouched();
    EXPECT_FALSE(set.get(key, value));
    EXPECT_EQ(value, untouched());
  }
}

TEST_F(DataSetGetTest, StoredNullIsFoundAsNull) {
  mvl::DataSet set;
  set.set("Edge property", static_cast<mvl::PropertyInterface*>(nullptr));
  mvl::PropertyInterface* value = untouched();
  // True means that the key was found, not that the pointer can be used: a caller has to check for
  // null as well.
  EXPECT_TRUE(set.get("Edge property", value));
  EXPECT_EQ(value, nullptr);
}

// A value is answered only under the type it was stored with: reading the bytes of an
// int or a string as a pointer would hand the caller a wild pointer.
TEST_F(DataSetGetTest, ValueStoredUnderAnotherTypeIsNotFound) {
  mvl::DataSet set;
  set.set("an int", 42);
  set.set("a text", std::string("first"));
  // A null pointer of another class is refused too, so it is the stored type that decides, not the
  // value.
  set.set("a graph", static_cast<mvl::Graph*>(nullptr));
  for (const char* key : {"an int", "a text", "a graph"}) {
    SCOPED_TRACE(key);
    mvl::PropertyInterface* value = untouched();
    EXPECT_FALSE(set.get(key, value));
    EXPECT_EQ(value, untouched());
  }
  // Not even a widening from int to long is done; the value is answered only for exactly int.
  long wider = 7;
  EXPECT_FALSE(set.get("an int", wider));
  EXPECT_EQ(wider, 7);
  int exact = 0;
  EXPECT_TRUE(set.get("an int", exact));
  EXPECT_EQ(exact, 42);
}

// A host that stores a pointer to a property class as it has it, without a cast, gets
// that property back as PropertyInterface* (what plugins ask for), and under its own
// type too; copies of the set keep it so.
TEST_F(DataSetGetTest, PointerToAPropertyClassAlsoReadsAsPropertyInterface) {
  // A class the library cannot know by name, so its reading as PropertyInterface* has to follow
  // from its base class. The second using is needed because the assignment operator that the
  // compiler declares for the class would hide the inherited ones.
  class HostProperty : public mvl::StringProperty {
   public:
    using mvl::StringProperty::StringProperty;
    using mvl::StringProperty::operator=;
  };
  auto* strings = graph->getProperty<mvl::StringProperty>("strings");
  auto* doubles = graph->getProperty<mvl::DoubleProperty>("doubles");
  auto* own = graph->getProperty<HostProperty>("own");
  mvl::DataSet set;
  set.set("strings", strings);
  set.set("doubles", doubles);
  set.set("own", own);
  set.set("none", static_cast<mvl::StringProperty*>(nullptr));
  // A pointer to a const property would let a plugin write through it: it is kept apart.
  set.set("read only", static_cast<const mvl::StringProperty*>(strings));
  // Copied after the last set, so that both hold the same entries; the loop then puts each through
  // the same checks.
  const mvl::DataSet copy(set);
  for (const mvl::DataSet* from : {static_cast<const mvl::DataSet*>(&set), &copy}) {
    // The array converts each pointer to PropertyInterface*, so get must return the address of
    // that base part; a bare reinterpretation of the stored pointer would fail wherever the two
    // addresses differ.
    const std::pair<const char*, mvl::PropertyInterface*> expected[] = {
        {"strings", strings}, {"doubles", doubles}, {"own", own}, {"none", nullptr}};
    for (const auto& entry : expected) {
      SCOPED_TRACE(entry.first);
      mvl::PropertyInterface* value = untouched();
      EXPECT_TRUE(from->get(entry.first, value));
      EXPECT_EQ(value, entry.second);
    }
    mvl::StringProperty* asStored = nullptr;
    EXPECT_TRUE(from->get("strings", asStored));
    EXPECT_EQ(asStored, strings);
    HostProperty* asOwn = nullptr;
    EXPECT_TRUE(from->get("own", asOwn));
    EXPECT_EQ(asOwn, own);
    mvl::PropertyInterface* readOnly = untouched();
    EXPECT_FALSE(from->get("read only", readOnly));
    EXPECT_EQ(readOnly, untouched());
    // Only PropertyInterface* is the common reading: not another property class.
    mvl::DoubleProperty* wrongClass = nullptr;
    EXPECT_FALSE(from->get("strings", wrongClass));
    EXPECT_EQ(wrongClass, nullptr);
  }
}

TEST_F(DataSetGetTest, SetReplacesTheValueOfAnExistingKey) {
  mvl::DataSet set;
  set.set("Node property 1", first);
  set.set("Node property 1", second);
  EXPECT_EQ(set.size(), 1u);
  mvl::PropertyInterface* value = nullptr;
  EXPECT_TRUE(set.get("Node property 1", value));
  EXPECT_EQ(value, second);

  // Replacing with another type: the key now answers only under the new one.
  set.set("Node property 1", std::string("first"));
  EXPECT_EQ(set.size(), 1u);
  // Reset first, because value still holds second from the lookup above and the next check needs a
  // known start.
  value = untouched();
  EXPECT_FALSE(set.get("Node property 1", value));
  EXPECT_EQ(value, untouched());
}

}  // namespace
