// The rules that type a column: strict ones that keep every value as written, lenient
// ones for a type the user forces.
#include "input/CellReading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace dyadform;

struct Case {
  const char* text;
  bool integer, dbl, boolean;
};

TEST(ColumnTypeTest, StrictRulesKeepTheWrittenValue) {
  const std::vector<Case> cases = {
      {"0", true, true, false},
      {"-17", true, true, false},
      {"2147483647", true, true, false},
      {"2147483648", false, true, false},  // beyond 32 bits: a double
      {"-2147483648", true, true, false},
      {"02134", false, false, false},  // a postal code stays text
      {"+5", false, false, false},
      {"-0", false, true, false},
      {"1.50", false, true, false},
      {"-2e-3", false, true, false},
      {".5", false, true, false},
      {"5.", false, false, false},
      {"123456789012345", false, true, false},       // 15 digits: exact
      {"1234567890123456", false, false, false},     // 16 digits: a double would change it
      {"0.000123456789012345", false, true, false},  // leading zeros are not significant
      {"1e400", false, false, false},
      {"nan", false, false, false},
      {"inf", false, false, false},
      {" 1", false, false, false},
      {"", false, false, false},
      {"true", false, false, true},
      {"True", false, false, false},
      {"1", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int i = 99;
    double d = 99;
    bool b = false;
    EXPECT_EQ(readsAsInteger(c.text, i), c.integer);
    EXPECT_EQ(readsAsDouble(c.text, d), c.dbl);
    EXPECT_EQ(readsAsBoolean(c.text, b), c.boolean);
  }
  int i = 0;
  ASSERT_TRUE(readsAsInteger("-2147483648", i));
  EXPECT_EQ(i, -2147483647 - 1);
  double d = 0;
  ASSERT_TRUE(readsAsDouble("1234.125", d));
  EXPECT_EQ(d, 1234.125);
}

// Decimals without an exponent are read by a shorter path: it must give the very double
// the full conversion gives, to the last bit and the sign of zero, for every count of
// digits on either side of the point that the strict rule takes.
TEST(ColumnTypeTest, DecimalsReadAsTheFullConversionReadsThem) {
  std::mt19937_64 random(7);
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "0.0",
                                    "-0.000",
                                    "0.1",
                                    "0.3",
                                    "2.675",
                                    "9007199254740.993",
                                    "0.0000000000000000000001",
                                    "0.00000000000000000000001",
                                    "999999999999999",
                                    "-.5",
                                    "123456789.012345",
                                    "1.0000000000000000000000"};
  for (int round = 0; round < 20000; ++round) {
    const std::size_t whole = random() % 16, fraction = random() % 24;
    std::string text = random() % 2 == 0 ? "-" : "";
    text += whole == 0 ? (random() % 2 == 0 ? "0" : "") : std::to_string(1 + random() % 9);
    for (std::size_t k = 1; k < whole; ++k) text += char('0' + random() % 10);
    if (fraction > 0 || whole == 0) {
      text += '.';
      for (std::size_t k = 0; k < std::max<std::size_t>(fraction, 1); ++k) text += char('0' + random() % 10);
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    double fast = 99, full = 99;
    const bool read = readsAsDouble(text, fast);
    const bool parsed = parseDouble(text, full);
    ASSERT_TRUE(parsed) << text;
    if (!read) continue;  // more significant digits than the strict rule keeps
    ASSERT_EQ(std::memcmp(&fast, &full, sizeof fast), 0) << text << ": " << fast << " against " << full;
  }
}

TEST(ColumnTypeTest, ForcedRulesAreLenient) {
  int i = 0;
  EXPECT_TRUE(parseInteger("+0042", i));
  EXPECT_EQ(i, 42);
  EXPECT_TRUE(parseInteger("-0000000000000000007", i));
  EXPECT_EQ(i, -7);
  EXPECT_FALSE(parseInteger("2147483648", i));
  EXPECT_FALSE(parseInteger("1.0", i));
  EXPECT_FALSE(parseInteger("+", i));
  double d = 0;
  EXPECT_TRUE(parseDouble("+1e3", d));
  EXPECT_EQ(d, 1000);
  EXPECT_TRUE(parseDouble("inf", d));
  EXPECT_FALSE(parseDouble("+-1", d));
  EXPECT_FALSE(parseDouble("1,5", d));
  bool b = false;
  for (const char* yes : {"TRUE", "Yes", "1"}) {
    EXPECT_TRUE(parseBoolean(yes, b) && b) << yes;
  }
  for (const char* no : {"False", "NO", "0"}) {
    EXPECT_TRUE(parseBoolean(no, b) && !b) << no;
  }
  EXPECT_FALSE(parseBoolean("maybe", b));
}

TEST(ColumnTypeTest, TypeNames) {
  ColumnType type;
  for (auto [name, expected] : std::vector<std::pair<const char*, ColumnType>>{{"int", ColumnType::INTEGER},
                                                                               {"integer", ColumnType::INTEGER},
                                                                               {"float", ColumnType::DOUBLE},
                                                                               {"bool", ColumnType::BOOLEAN},
                                                                               {"str", ColumnType::STRING}}) {
    ASSERT_TRUE(parseColumnType(name, type)) << name;
    EXPECT_EQ(type, expected);
  }
  EXPECT_FALSE(parseColumnType("date", type));
}

}  // namespace
