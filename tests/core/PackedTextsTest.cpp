// The packed text container: every kind of text it keeps (in the slot, in the arena, in a
// string of its own) reads back byte for byte through overwrites, copies, a new default,
// the move between the dense range and the side map, and the arena's compaction; and a
// random sequence of operations gives what a plain std::map model gives.
#include <marvola/Elements.h>
#include <marvola/PackedTexts.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using mvl::PackedTexts;

// Every id holding a text of its own, through nextValue, with its text.
std::map<unsigned int, std::string> contents(const PackedTexts& texts) {
  std::map<unsigned int, std::string> seen;
  for (unsigned int id = texts.nextValue(0); id != mvl::INVALID_ID; id = texts.nextValue(id + 1))
    seen.emplace(id, std::string(texts.get(id)));
  return seen;
}

void expectHolds(const PackedTexts& texts, const std::map<unsigned int, std::string>& model,
                 const std::string& defaultText) {
  EXPECT_EQ(texts.defaultValue(), defaultText);
  EXPECT_EQ(contents(texts), model);
  EXPECT_EQ(texts.numberOfValues(), model.size());
  for (const auto& [id, text] : model) {
    EXPECT_TRUE(texts.hasValue(id)) << id;
    EXPECT_EQ(texts.get(id), text) << id;
  }
}

std::string withNul(const char* a, const char* b) { return std::string(a) + std::string(1, '\0') + b; }

struct TextCase {
  const char* name;
  std::string text;
};

class PackedTextKinds : public ::testing::TestWithParam<TextCase> {};

// Each kind of text, at a low id and at a far one (the side map), beside neighbours of
// the other kinds, then overwritten by each other kind and returned to the default.
TEST_P(PackedTextKinds, ReadsBackThroughOverwritesAndReturnToDefault) {
  const std::string& text = GetParam().text;
  const std::vector<std::string> others = {"", "x", "seven77", "eight888", std::string(70000, 'L'), withNul("a", "b")};
  for (unsigned int id : {0u, 5u, 4000000000u}) {
    SCOPED_TRACE(id);
    PackedTexts texts;
    std::map<unsigned int, std::string> model;
    texts.set(id + 1, "neighbour after");
    model[id + 1] = "neighbour after";
    texts.set(id, text);
    if (!text.empty()) model[id] = text;
    expectHolds(texts, model, "");
    for (const std::string& other : others) {
      texts.set(id, other);
      if (other.empty())
        model.erase(id);
      else
        model[id] = other;
      expectHolds(texts, model, "");
    }
    texts.set(id, text);
    texts.set(id, "");
    model.erase(id);
    expectHolds(texts, model, "");
    EXPECT_FALSE(texts.hasValue(id));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PackedTextKinds,
    ::testing::Values(TextCase{"Empty", ""}, TextCase{"OneByte", "a"}, TextCase{"SevenBytes", "abcdefg"},
                      TextCase{"EightBytes", "abcdefgh"}, TextCase{"NulInside", withNul("ab", "cd")},
                      TextCase{"NulsOnly", std::string(3, '\0')}, TextCase{"LongNul", withNul("0123456789", "xyz")},
                      TextCase{"HighBytes", "\xc3\xa9\xff\x80"}, TextCase{"ArenaLimit", std::string(65536, 'm')},
                      TextCase{"OwnString", std::string(65537, 'o')}),
    [](const ::testing::TestParamInfo<TextCase>& param) { return std::string(param.param.name); });

// A default other than the empty text: the empty text is then a value of its own, and
// a text equal to the new default is none.
TEST(PackedTexts, KeepsTheEmptyTextAsAValueUnderAnotherDefault) {
  PackedTexts texts;
  texts.set(1, "before");
  texts.setAll("dflt");
  expectHolds(texts, {}, "dflt");
  EXPECT_EQ(texts.get(1), "dflt");
  texts.set(2, "");
  texts.set(3, "dflt");
  texts.set(4, "other text");
  expectHolds(texts, {{2, ""}, {4, "other text"}}, "dflt");
}

// setAll may be given a text that lives in the container itself.
TEST(PackedTexts, TakesANewDefaultFromItsOwnValue) {
  for (const std::string& text : {std::string("short"), std::string("a text of the arena"), std::string(70000, 'z')}) {
    PackedTexts texts;
    texts.set(7, text);
    texts.setAll(texts.get(7));
    expectHolds(texts, {}, text);
  }
}

// A value read from the container and written back to another id, for every kind (the
// inline one is viewed in its slot, which a growing dense range moves).
TEST(PackedTexts, CopiesItsOwnValueToAnId) {
  for (const std::string& text : {std::string("inline"), std::string("arena text 1234"), std::string(70000, 'q')}) {
    PackedTexts texts;
    texts.set(0, text);
    texts.set(100000, texts.get(0));
    texts.set(0, texts.get(0));
    expectHolds(texts, {{0, text}, {100000, text}}, "");
  }
}

// Ids far past the dense range live in the side map until the range reaches them.
TEST(PackedTexts, MovesSideEntriesIntoTheDenseRangeAsItGrows) {
  PackedTexts texts;
  std::map<unsigned int, std::string> model;
  const std::vector<unsigned int> far = {300000, 200000, 4294967294u};
  for (unsigned int id : far) model[id] = "far " + std::to_string(id);
  for (unsigned int id : far) texts.set(id, model[id]);
  const std::size_t sparseOnly = texts.memoryUsed();
  // A few entries, not slots up to the largest id.
  EXPECT_LT(sparseOnly, std::size_t(1) << 16);
  for (unsigned int id = 0; id < 250000; id += 1) {
    const std::string text = id % 3 == 0 ? "t" + std::to_string(id) : "a longer text " + std::to_string(id);
    texts.set(id, text);
    model[id] = text;
  }
  expectHolds(texts, model, "");
  // The id just below the invalid one stays in the side map and is still found.
  EXPECT_EQ(texts.get(4294967294u), "far 4294967294");
  EXPECT_EQ(texts.nextValue(250000), 300000u);
  texts.set(mvl::INVALID_ID, "ignored");
  EXPECT_FALSE(texts.hasValue(mvl::INVALID_ID));
  expectHolds(texts, model, "");
}

// Overwriting long texts again and again compacts the arena: memory stays bounded and
// every live text survives the moves.
TEST(PackedTexts, CompactsOverwrittenTextsAndKeepsTheLiveOnes) {
  PackedTexts texts;
  std::map<unsigned int, std::string> model;
  for (unsigned int round = 0; round < 200; ++round) {
    for (unsigned int id = 0; id < 1000; ++id) {
      std::string text = "round " + std::to_string(round) + " id " + std::to_string(id) + std::string(40, '.');
      if (id % 10 == 0) text = "s" + std::to_string(id % 7);
      texts.set(id, text);
      model[id] = text;
    }
  }
  expectHolds(texts, model, "");
  // Live: about 60 bytes a text; 200 rounds would be 12 MB without compaction.
  EXPECT_LT(texts.memoryUsed(), std::size_t(4) << 20);
}

TEST(PackedTexts, CopyIsDeepAndEqual) {
  PackedTexts original;
  original.setAll("d");
  std::map<unsigned int, std::string> model = {
      {0, "a"}, {3, "an arena text"}, {9, std::string(70000, 'w')}, {1u << 30, "far"}, {4, ""}};
  for (const auto& [id, text] : model) original.set(id, text);
  PackedTexts copy(original);
  expectHolds(copy, model, "d");
  original.set(3, "changed after the copy");
  original.setAll("");
  expectHolds(copy, model, "d");
  PackedTexts assigned;
  assigned.set(1, "to be replaced");
  assigned = copy;
  expectHolds(assigned, model, "d");
}

// Random operations against a std::map model, with ids dense and sparse and texts of
// every kind.
TEST(PackedTexts, AgreesWithAMapModelUnderRandomOperations) {
  std::mt19937 random(20240517);
  for (int trial = 0; trial < 20; ++trial) {
    PackedTexts texts;
    std::map<unsigned int, std::string> model;
    std::string defaultText;
    const auto randomText = [&]() {
      const int kind = int(random() % 6);
      if (kind == 0) return std::string();
      if (kind == 1) return defaultText;
      const std::size_t length = kind == 2 ? random() % 8 : kind == 5 ? 65530 + random() % 12 : 8 + random() % 40;
      std::string text(length, '\0');
      for (char& c : text) c = char(random() % 4 == 0 ? 0 : 'a' + random() % 3);
      return text;
    };
    for (int step = 0; step < 3000; ++step) {
      const int op = int(random() % 100);
      const unsigned int id = random() % 4 == 0 ? unsigned(random()) % 4294967295u : unsigned(random() % 5000);
      if (op < 2) {
        defaultText = randomText();
        texts.setAll(defaultText);
        model.clear();
      } else if (op < 10 && !model.empty()) {
        // A value of the container, to another id.
        auto it = model.begin();
        std::advance(it, random() % model.size());
        const std::string text = it->second;
        texts.set(id, texts.get(it->first));
        if (text == defaultText)
          model.erase(id);
        else
          model[id] = text;
      } else {
        const std::string text = randomText();
        texts.set(id, text);
        if (text == defaultText)
          model.erase(id);
        else
          model[id] = text;
      }
    }
    SCOPED_TRACE(trial);
    expectHolds(texts, model, defaultText);
    EXPECT_EQ(texts.get(4294967294u), model.count(4294967294u) ? model[4294967294u] : defaultText);
  }
}

}  // namespace
