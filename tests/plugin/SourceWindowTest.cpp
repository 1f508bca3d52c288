// The run's read-ahead window: it hands out every source node with its texts in the
// iterator's order, and a read that fails ahead is reported where the steps' order
// would meet it.
#include "SourceWindow.h"
#include "TextNodeMap.h"

#include <marvola/Graph.h>
#include <marvola/StringProperty.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using dyadform_plugin::SourceWindow;
using dyadform_plugin::TextNodeMap;

// A string property whose read throws at one node.
class FailingProperty : public mvl::StringProperty {
 public:
  FailingProperty(mvl::Graph* g, const std::string& n) : mvl::StringProperty(g, n) {}
  using mvl::StringProperty::operator=;
  std::string getNodeStringValue(const mvl::node n) const override {
    if (n.id == failAt) throw std::runtime_error("refused");
    return mvl::StringProperty::getNodeStringValue(n);
  }
  unsigned int failAt = mvl::INVALID_ID;
};

struct WindowCase {
  const char* name;
  unsigned nodes;
  // The node whose first (or else second) text fails to read; none when past the end.
  unsigned failAt;
  bool second;
};

class SourceWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(SourceWindowTest, HandsOutEveryNodeUpToTheFailingReadInOrder) {
  const WindowCase& c = GetParam();
  std::unique_ptr<mvl::Graph> graph(mvl::newGraph());
  auto* first = graph->getProperty<FailingProperty>("first");
  auto* second = graph->getProperty<FailingProperty>("second");
  for (unsigned i = 0; i < c.nodes; ++i) {
    const mvl::node n = graph->createNode();
    first->setNodeStringValue(n, "a" + std::to_string(i));
    second->setNodeStringValue(n, std::string(20, 'b') + std::to_string(i));
  }
  (c.second ? second : first)->failAt = c.failAt;

  TextNodeMap map1, map2;
  std::unique_ptr<mvl::Iterator<mvl::node>> nodes(graph->getNodeIterator());
  std::vector<unsigned> handedOut;
  bool thrown = false;
  try {
    SourceWindow window(*nodes, *first, *second, map1, map2);
    while (const SourceWindow::Source* source = window.next()) {
      const unsigned i = source->node.id;
      EXPECT_EQ(source->text1, "a" + std::to_string(i));
      EXPECT_EQ(source->hash1, TextNodeMap::hashOf(source->text1));
      handedOut.push_back(i);
      const std::string_view text2 = window.secondText(*source);
      EXPECT_EQ(text2, std::string(20, 'b') + std::to_string(i));
      EXPECT_EQ(source->hash2, TextNodeMap::hashOf(text2));
    }
  } catch (const std::runtime_error&) {
    thrown = true;
  }
  const bool fails = c.failAt < c.nodes;
  EXPECT_EQ(thrown, fails);
  // A failing first text stops before its node; a failing second text after its first.
  const unsigned expected = !fails ? c.nodes : c.second ? c.failAt + 1 : c.failAt;
  ASSERT_EQ(handedOut.size(), expected);
  for (unsigned i = 0; i < expected; ++i) EXPECT_EQ(handedOut[i], i);
}

INSTANTIATE_TEST_SUITE_P(Windows, SourceWindowTest,
                         ::testing::Values(WindowCase{"Empty", 0, mvl::INVALID_ID, false},
                                           WindowCase{"ShorterThanTheWindow", 3, mvl::INVALID_ID, false},
                                           WindowCase{"LongerThanTheWindow", 30, mvl::INVALID_ID, false},
                                           WindowCase{"FirstTextOfTheFirstNode", 30, 0, false},
                                           WindowCase{"FirstTextFarAhead", 30, 20, false},
                                           WindowCase{"SecondTextOfTheFirstNode", 30, 0, true},
                                           WindowCase{"SecondTextOfTheLastNode", 30, 29, true}),
                         [](const ::testing::TestParamInfo<WindowCase>& param) { return param.param.name; });

}  // namespace
