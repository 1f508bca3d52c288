#include "TextNodeMap.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using dyadform_plugin::TextNodeMap;

// Texts that differ only in ways a careless key comparison misses: the empty text, a
// prefix of another, an embedded NUL, case.
const std::string kTrickyTexts[] = {
    "", "a", std::string("a\0", 2), "A", "ab", std::string(16, 'x'), std::string(17, 'x'), std::string(40, 'x')};

TEST(TextNodeMap, FindsEveryEnteredTextAcrossGrowthAndNothingElse) {
  TextNodeMap map;
  std::map<std::string, mvl::node> model;
  EXPECT_EQ(map.find("a"), nullptr);
  for (const std::string& text : kTrickyTexts) {
    map.emplace(text, mvl::node(static_cast<unsigned int>(model.size())));
    model.emplace(text, mvl::node(static_cast<unsigned int>(model.size())));
  }
  // Enough texts to double the slots many times over.
  for (unsigned int i = 0; i < 20000; ++i) {
    const std::string text = "t" + std::to_string(i * 7919u);
    ASSERT_EQ(map.find(text), nullptr) << text;
    map.emplace(text, mvl::node(static_cast<unsigned int>(model.size())));
    model.emplace(text, mvl::node(static_cast<unsigned int>(model.size())));
  }
  ASSERT_EQ(map.size(), model.size());
  for (const auto& [text, n] : model) {
    const mvl::node* found = map.find(text);
    ASSERT_NE(found, nullptr) << text;
    EXPECT_EQ(*found, n) << text;
  }
  for (const char* absent : {"b", "t1", "t7918", "aa", "x"}) EXPECT_EQ(map.find(absent), nullptr) << absent;
  EXPECT_EQ(map.find(std::string("\0", 1)), nullptr);
}

}  // namespace
