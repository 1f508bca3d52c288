// The typed value column: the texts of its values (as the framework writes them, which
// every format but XML's and JSON's doubles shows), a selection of its elements with
// their presence, texts held elsewhere standing for a column of strings, and the fields
// the columns declare.
#include "model/ValueColumn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dyadform {
namespace {

struct TextCase {
  ValueColumn column;
  std::vector<std::string> texts;
};

Texts textsOf(const std::vector<std::string>& values) {
  Texts texts;
  for (const std::string& value : values) texts.append(value);
  return texts;
}

TEST(ValueColumnTest, TheTextOfEachValue) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<TextCase> cases = {
      {ValueColumn("i", Integers{0, -7, INT64_MAX, INT64_MIN}),
       {"0", "-7", "9223372036854775807", "-9223372036854775808"}},
      // The shortest text that reads back to the same double.
      {ValueColumn("d", Doubles{0.1, 1.0 / 3, 1e300, -0.0, 2.5, inf, -inf, std::nan("")}),
       {"0.1", "0.3333333333333333", "1e+300", "-0", "2.5", "inf", "-inf", "nan"}},
      {ValueColumn("b", Booleans{1, 0}), {"true", "false"}},
      {ValueColumn("s", textsOf({"", "a b", "\xE6\x9D\xB1"})), {"", "a b", "\xE6\x9D\xB1"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.column.name);
    ASSERT_EQ(c.column.size(), c.texts.size());
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(c.column.text(i), c.texts[i]);
      std::string appended = "x";
      c.column.appendText(appended, i);
      EXPECT_EQ(appended, "x" + c.texts[i]);
    }
  }
}

// Texts held elsewhere are a column of strings like any other, and a selection of them
// holds its own copies.
TEST(ValueColumnTest, TextsHeldElsewhere) {
  std::vector<std::string> held = {"x->u", "y->v", "z->w"};
  ValueColumn labels("label", ValueColumn::Values(TextRefs{&held[0], &held[1], &held[2]}));
  EXPECT_EQ(labels.type(), ColumnType::STRING);
  EXPECT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels.string(1), "y->v");
  EXPECT_EQ(labels.text(2), "z->w");
  ValueColumn chosen = labels.select({2, 0});
  held = {"gone", "gone", "gone"};
  EXPECT_EQ(chosen.type(), ColumnType::STRING);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen.string(0), "z->w");
  EXPECT_EQ(chosen.string(1), "x->u");
}

TEST(ValueColumnTest, ASelectionKeepsTheOrderThePresenceAndTheWidth) {
  ValueColumn ages("age", ValueColumn::Values(Integers{30, 0, 41, 0}));
  ages.wide = false;
  ages.present = {1, 0, 1, 0};
  ValueColumn chosen = ages.select({3, 2, 2, 0});
  EXPECT_EQ(chosen.name, "age");
  EXPECT_FALSE(chosen.wide);
  ASSERT_EQ(chosen.size(), 4u);
  const bool has[] = {false, true, true, true};
  const std::int64_t values[] = {0, 41, 41, 30};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(chosen.has(i), has[i]) << i;
    EXPECT_EQ(chosen.integer(i), values[i]) << i;
  }
  // A column whose every element has a value says so with no presence at all.
  ValueColumn all = ValueColumn("n", ValueColumn::Values(Doubles{1.5, 2.5})).select({1});
  EXPECT_TRUE(all.present.empty());
  EXPECT_EQ(all.real(0), 2.5);
}

TEST(ValueColumnTest, ReleasingKeepsTheNameAndTheType) {
  for (ValueColumn column : {ValueColumn("s", textsOf({"a"})), ValueColumn("i", Integers{1}),
                             ValueColumn("d", Doubles{1}), ValueColumn("b", Booleans{1})}) {
    const ColumnType type = column.type();
    column.release();
    EXPECT_EQ(column.size(), 0u);
    EXPECT_EQ(column.type(), type);
  }
}

// The fields of the columns: their names, types and widths, of the data, with the ids
// their place gives them in both formats that declare ids.
TEST(ValueColumnTest, TheFieldsOfTheColumns) {
  std::vector<ValueColumn> columns;
  columns.emplace_back("city", ColumnType::STRING);
  columns.emplace_back("day", ColumnType::INTEGER);
  columns.back().wide = false;
  columns.emplace_back("count", ColumnType::INTEGER);
  const Schema schema = schemaOf(columns, 'b');
  ASSERT_EQ(schema.size(), 3u);
  const IntegerWidth widths[] = {IntegerWidth::WIDE, IntegerWidth::NARROW, IntegerWidth::WIDE};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(columns[k].name);
    EXPECT_EQ(schema[k].name, columns[k].name);
    EXPECT_EQ(schema[k].type, columns[k].type());
    EXPECT_EQ(schema[k].width, widths[k]);
    EXPECT_EQ(schema[k].role, FieldRole::DATA);
    EXPECT_EQ(schema[k].graphmlKey, "b" + std::to_string(k));
    EXPECT_EQ(schema[k].gexfKey, "b" + std::to_string(k));
  }
}

}  // namespace
}  // namespace dyadform
