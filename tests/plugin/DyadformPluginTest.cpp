// The plugin as the framework sees it once its library is loaded: one registered factory,
// the metadata and parameter declarations of the objects it makes, and how an object
// takes (or refuses) the context it is made with.
#include "DyadformLibrary.h"

#include <marvola/Algorithm.h>
#include <marvola/DataSet.h>
#include <marvola/Diagnostics.h>
#include <marvola/Graph.h>
#include <marvola/PluginContext.h>
#include <marvola/PluginLister.h>
#include <marvola/PluginProgress.h>
#include <marvola/PropertyInterface.h>
#include <marvola/StringProperty.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The help document every property parameter carries, written out piece by piece.
const std::string kHelpHead =
    std::string("<!DOCTYPE html><html><head><style type=\"text/css\">") +
    ".body { font-family: \"Segoe UI\", Candara, \"Bitstream Vera Sans\", \"DejaVu Sans\", "
    "\"Bitstream Vera Sans\", \"Trebuchet MS\", Verdana, \"Verdana Ref\", sans-serif; }" +
    "    " + ".paramtable { width: 100%; border: 0px; border-bottom: 1px solid #C9C9C9; padding: 5px; }" + "    " +
    ".help { font-style: italic; font-size: 90%; }" + "</style></head><body>" +
    "<table border=\"0\" class=\"paramtable\"><tr><td><b>type</b><td>PropertyInterface*</td>"
    "</tr></table>" +
    "<p class=\"help\">";
// Counted with the head into every helpLength below: 481 characters of head and 18 of tail frame
// the sentence.
const std::string kHelpTail = "</p></body></html>";

// One row per declared parameter. The tests compare row i with the plugin's declaration i, so the
// order of the rows is part of what is checked.
struct ExpectedParameter {
  std::string name;
  std::string sentence;
  // Size of the whole document, not of the sentence: the first sentence has 57 characters, and 481
  // + 57 + 18 gives 556. Rewording a sentence means changing this number with it.
  std::size_t helpLength;
};

const std::vector<ExpectedParameter> kParameters = {
    {"Node property 1", "Specify the property that will be used for the first part", 556},
    {"Node property 2", "Specify the property that will be used for the second part", 557},
    {"Edge property", "Specify the property that will be used on the created edges", 558},
};

// Reports and counts every call; the plugin must never call it.
class RecordingProgress : public mvl::PluginProgress {
 public:
  // Answers continue, so a stray call shows up in the counter rather than as a request to stop.
  mvl::ProgressState progress(int, int) override {
    ++calls;
    return mvl::MVL_CONTINUE;
  }
  void setComment(const std::string&) override { ++calls; }
  int calls = 0;
};

// Shaped like an AlgorithmContext but of another class: reading it as one would pick up
// its graph.
class LookalikeContext : public mvl::PluginContext {
 public:
  // Stores the caller's pointers without owning them; the graph and the data set must outlive the
  // context.
  LookalikeContext(mvl::Graph* g, mvl::DataSet* d) : graph(g), dataSet(d), pluginProgress(nullptr) {}
  mvl::Graph* graph;
  mvl::DataSet* dataSet;
  mvl::PluginProgress* pluginProgress;
};

// Loads the library before each test, so a test can run alone or in any order. Within one process
// this means repeated loading, which the first test checks has no effect on the registry.
class DyadformPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string errorMessage;
    // A fatal failure here makes the test framework skip the test body, so no test goes on to ask
    // for a plugin that was not loaded.
    ASSERT_TRUE(dyadform_test::loadDyadform(errorMessage)) << errorMessage;
  }

  // Asks the registry for an object by name and hands it to the caller, who owns it. The result is
  // empty when the object is no Algorithm, so callers assert on it before use.
  static std::unique_ptr<mvl::Algorithm> make(mvl::PluginContext* context) {
    mvl::Plugin* plugin = mvl::PluginLister::getPluginObject("Dyadform", context);
    mvl::Algorithm* algorithm = dynamic_cast<mvl::Algorithm*>(plugin);
    // After a failed cast the raw pointer is the last hold on the object, so it is freed here. If
    // the registry gave null, the delete does nothing.
    if (algorithm == nullptr) delete plugin;
    return std::unique_ptr<mvl::Algorithm>(algorithm);
  }
};

TEST_F(DyadformPluginTest, LoadingRegistersOneFactoryNamedDyadform) {
  // Counts entries instead of asking whether the name exists, because a name registered twice
  // would satisfy pluginExists just as well.
  const auto countDyadform = [] {
    const std::vector<std::string> names = mvl::PluginLister::availablePlugins();
    return std::count(names.begin(), names.end(), "Dyadform");
  };
  EXPECT_EQ(countDyadform(), 1);
  EXPECT_TRUE(mvl::PluginLister::pluginExists("Dyadform"));
  const std::string library = mvl::PluginLister::pluginLibrary("Dyadform");
  const std::string fileName = "libdyadform-4.8.0.so";
  // Guards the subtraction below: with a shorter path the unsigned difference would wrap and
  // substr would throw. Only the end is compared, so the library may lie in any directory.
  ASSERT_GE(library.size(), fileName.size());
  EXPECT_EQ(library.substr(library.size() - fileName.size()), fileName);

  std::string errorMessage;
  // SetUp has already loaded the library, so this is at least the second load. It must succeed and
  // still leave one entry of that name.
  ASSERT_TRUE(dyadform_test::loadDyadform(errorMessage)) << errorMessage;
  EXPECT_EQ(countDyadform(), 1);
}

TEST_F(DyadformPluginTest, ObjectsAndInformationAnswerTheMetadata) {
  using Accessor = std::function<std::string(const mvl::Plugin&)>;
  // Pairs a label for failure messages with an accessor and the text it must return. The version
  // halves are separate answers: "4.8" goes with "4" and "8", and "1.0" with "1" and "0".
  const std::vector<std::pair<const char*, std::pair<Accessor, std::string>>> table = {
      {"icon", {[](const mvl::Plugin& p) { return p.icon(); }, ":/marvola/gui/icons/32/plugin_algorithm.png"}},
      {"category", {[](const mvl::Plugin& p) { return p.category(); }, "Algorithm"}},
      {"name", {[](const mvl::Plugin& p) { return p.name(); }, "Dyadform"}},
      {"group", {[](const mvl::Plugin& p) { return p.group(); }, "General"}},
      {"author", {[](const mvl::Plugin& p) { return p.author(); }, "Dyadform developers"}},
      {"date", {[](const mvl::Plugin& p) { return p.date(); }, "26/03/2010"}},
      {"info", {[](const mvl::Plugin& p) { return p.info(); }, "Beta"}},
      {"release", {[](const mvl::Plugin& p) { return p.release(); }, "1.0"}},
      {"marvolaRelease", {[](const mvl::Plugin& p) { return p.marvolaRelease(); }, "4.8"}},
      {"major", {[](const mvl::Plugin& p) { return p.major(); }, "1"}},
      {"minor", {[](const mvl::Plugin& p) { return p.minor(); }, "0"}},
      {"marvolaMajor", {[](const mvl::Plugin& p) { return p.marvolaMajor(); }, "4"}},
      {"marvolaMinor", {[](const mvl::Plugin& p) { return p.marvolaMinor(); }, "8"}},
      {"programmingLanguage", {[](const mvl::Plugin& p) { return p.programmingLanguage(); }, "C++"}},
  };

  const std::unique_ptr<mvl::Algorithm> object = make(nullptr);
  ASSERT_NE(object, nullptr);
  const mvl::Plugin* information = mvl::PluginLister::pluginInformation("Dyadform");
  ASSERT_NE(information, nullptr);
  // Made objects and the registry's own information object must agree. The cast gives both list
  // elements one type, which a braced list in a range-for needs.
  for (const mvl::Plugin* plugin : {static_cast<const mvl::Plugin*>(object.get()), information}) {
    for (const auto& row : table) {
      EXPECT_EQ(row.second.first(*plugin), row.second.second) << row.first;
    }
    // Kept out of the table because it is a number and the accessors there return strings.
    EXPECT_EQ(plugin->id(), 0);
  }
}

TEST_F(DyadformPluginTest, DeclaresThreePropertyParametersInOrder) {
  const std::unique_ptr<mvl::Algorithm> object = make(nullptr);
  ASSERT_NE(object, nullptr);
  const mvl::Plugin* information = mvl::PluginLister::pluginInformation("Dyadform");
  ASSERT_NE(information, nullptr);
  for (const mvl::Plugin* plugin : {static_cast<const mvl::Plugin*>(object.get()), information}) {
    const std::vector<mvl::ParameterDescription>& declared = plugin->getParameters().getParameters();
    // Fatal, since the loop indexes both lists by the same i.
    ASSERT_EQ(declared.size(), kParameters.size());
    for (std::size_t i = 0; i < kParameters.size(); ++i) {
      SCOPED_TRACE(kParameters[i].name);
      EXPECT_EQ(declared[i].getName(), kParameters[i].name);
      // This is a mangled type name of the Itanium C++ ABI: P for pointer, N to E around a nested
      // name, and the lengths 3 and 17 before mvl and PropertyInterface. A compiler with another
      // mangling would yield other text.
      EXPECT_EQ(declared[i].getTypeName(), "PN3mvl17PropertyInterfaceE");
      EXPECT_EQ(declared[i].getDefaultValue(), "viewMetric");
      EXPECT_TRUE(declared[i].isMandatory());
      EXPECT_EQ(declared[i].getDirection(), mvl::IN_PARAM);
    }
    EXPECT_TRUE(plugin->dependencies().empty());
  }
}

TEST_F(DyadformPluginTest, HelpDocumentsAreExactByteForByte) {
  // Checks the text written out in this test first, so a slip made here is told apart from a
  // difference in the plugin.
  ASSERT_EQ(kHelpHead.size(), 481u);
  ASSERT_EQ(kHelpTail.size(), 18u);
  const std::unique_ptr<mvl::Algorithm> object = make(nullptr);
  ASSERT_NE(object, nullptr);
  const std::vector<mvl::ParameterDescription>& declared = object->getParameters().getParameters();
  ASSERT_EQ(declared.size(), kParameters.size());
  for (std::size_t i = 0; i < kParameters.size(); ++i) {
    SCOPED_TRACE(kParameters[i].name);
    const std::string expected = kHelpHead + kParameters[i].sentence + kHelpTail;
    // Tests the table against the pieces; the next line tests the plugin against the table. A
    // length mismatch is also easier to read than two long documents that differ in one byte.
    EXPECT_EQ(expected.size(), kParameters[i].helpLength);
    EXPECT_EQ(declared[i].getHelp().size(), kParameters[i].helpLength);
    EXPECT_EQ(declared[i].getHelp(), expected);
  }
}

TEST_F(DyadformPluginTest, CheckAcceptsAndLeavesTheMessage) {
  const std::unique_ptr<mvl::Algorithm> object = make(nullptr);
  ASSERT_NE(object, nullptr);
  // The non-empty start catches a check that clears or replaces the text it is given.
  for (const std::string original : {"", "an earlier refusal"}) {
    std::string message = original;
    EXPECT_TRUE(object->check(message));
    EXPECT_EQ(message, original);
  }
}

TEST_F(DyadformPluginTest, ObjectsAreIndependentOfOneAnother) {
  std::unique_ptr<mvl::Algorithm> first = make(nullptr);
  std::unique_ptr<mvl::Algorithm> second = make(nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), second.get());
  // Comparing addresses shows that the parameter lists are separate objects; lists with equal
  // contents could still be one shared list.
  EXPECT_NE(&first->getParameters(), &second->getParameters());

  // Destroying one object must not take the parameters of the other with it, nor the registered
  // factory, from which a further object is then made.
  first.reset();
  EXPECT_EQ(second->name(), "Dyadform");
  EXPECT_EQ(second->getParameters().size(), 3u);
  EXPECT_TRUE(mvl::PluginLister::pluginExists("Dyadform"));
  EXPECT_NE(make(nullptr), nullptr);
}

// The mended cases below make nothing and say nothing: the diagnostic streams stay empty.
class DyadformContextTest : public DyadformPluginTest {
 protected:
  // Loading comes before the streams are attached, so anything printed while loading is not held
  // against the case.
  void SetUp() override {
    DyadformPluginTest::SetUp();
    mvl::setErrorStream(&errors);
    mvl::setWarningStream(&warnings);
  }
  void TearDown() override {
    // Both streams are members and die with the fixture, so the framework is given null in place
    // of their addresses first. The texts are compared here, which applies the silence rule to
    // each test of this fixture.
    mvl::setErrorStream(nullptr);
    mvl::setWarningStream(nullptr);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(warnings.str(), "");
  }
  std::ostringstream errors;
  std::ostringstream warnings;
};

TEST_F(DyadformContextTest, WithoutContextRunAnswersFalse) {
  const std::unique_ptr<mvl::Algorithm> object = make(nullptr);
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(object->run());
}

TEST_F(DyadformContextTest, ContextOfAnotherClassCountsAsNone) {
  const std::unique_ptr<mvl::Graph> root(mvl::newGraph());
  root->createNode();
  mvl::DataSet dataSet;
  LookalikeContext context(root.get(), &dataSet);
  const std::unique_ptr<mvl::Algorithm> object = make(&context);
  ASSERT_NE(object, nullptr);

  // The root has a node, so a run that did read the graph out of this context would have had
  // material for a subgraph. The counts show that it made neither subgraph nor node.
  EXPECT_FALSE(object->run());
  EXPECT_EQ(root->numberOfSubGraphs(), 0u);
  EXPECT_EQ(root->numberOfNodes(), 1u);
}

TEST_F(DyadformContextTest, ContextWithoutGraphMakesNothing) {
  const std::unique_ptr<mvl::Graph> root(mvl::newGraph());
  root->createNode();
  mvl::DataSet dataSet;
  // All three parameters get a real property, which leaves the null graph as the one thing
  // missing. The property belongs to root, so a run that worked on that graph instead would change
  // the counts below.
  mvl::PropertyInterface* viewMetric = root->findProperty("viewMetric");
  for (const char* parameter : {"Node property 1", "Node property 2", "Edge property"})
    dataSet.set(parameter, viewMetric);
  mvl::AlgorithmContext context(nullptr, &dataSet, nullptr);
  const std::unique_ptr<mvl::Algorithm> object = make(&context);
  ASSERT_NE(object, nullptr);

  EXPECT_FALSE(object->run());
  EXPECT_EQ(root->numberOfSubGraphs(), 0u);
  EXPECT_EQ(root->numberOfNodes(), 1u);
}

// The graph and the parameter set of the context are the ones the run works with (the
// two classes keep the three pointers in different orders), and the progress reporter is
// carried but never called.
TEST_F(DyadformPluginTest, RunWorksWithTheContextsGraphAndParameters) {
  const std::unique_ptr<mvl::Graph> root(mvl::newGraph());
  mvl::StringProperty* first = root->getProperty<mvl::StringProperty>("first");
  ASSERT_NE(first, nullptr);
  first->setNodeStringValue(root->createNode(), "a");
  mvl::DataSet dataSet;
  // Setting one parameter of three lets the subgraph's name prove both sources: "first" can only
  // come from this set, and "viewMetric" is the fallback for the second part.
  dataSet.set("Node property 1", static_cast<mvl::PropertyInterface*>(first));
  RecordingProgress progress;
  mvl::AlgorithmContext context(root.get(), &dataSet, &progress);
  // Declared after the context, the data set and the reporter, and so destroyed before them.
  const std::unique_ptr<mvl::Algorithm> object = make(&context);
  ASSERT_NE(object, nullptr);

  EXPECT_TRUE(object->run());
  EXPECT_NE(root->getSubGraph("first-> viewMetric"), nullptr);
  EXPECT_EQ(progress.calls, 0);
}

}  // namespace
