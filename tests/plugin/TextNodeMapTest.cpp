#include "TextNodeMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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

// Texts that share a hash are told apart by their bytes alone, wherever they differ: in
// the first or last byte, the middle, around the word boundaries, in their length. All
// of them are entered under one hash, the worst case of a collision, in one run of slots.
TEST(TextNodeMap, TextsOfOneHashAreToldApartByEveryByte) {
  constexpr std::uint64_t kSharedHash = 12345;
  std::vector<std::string> texts;
  for (const std::size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 24u}) {
    const std::string base(length, 'q');
    texts.push_back(base);
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = base;
      changed[at] = 'r';
      texts.push_back(changed);
    }
  }
  TextNodeMap map;
  // Every other text is entered; the others, each one byte or one length away from an
  // entered one, must not be found.
  for (std::size_t i = 0; i < texts.size(); i += 2)
    map.emplace(texts[i], mvl::node(static_cast<unsigned>(i)), kSharedHash);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE("\"" + texts[i] + "\"");
    const mvl::node* found = map.find(texts[i], kSharedHash);
    if (i % 2 == 0) {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->id, i);
    } else {
      EXPECT_EQ(found, nullptr);
    }
  }
}

}  // namespace
