// The columns' types, settled once: what each column is read as, and where a cell that
// does not read is named.
#include "input/ColumnTyping.h"

#include "CommandTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using dyadform::ColumnType;
using dyadform::CsvTable;
using dyadform::testing::readText;

TEST(ColumnTyping, InfersUnderTheStrictRulesAndHandsTextsOver) {
  CsvTable table;
  std::string message;
  ASSERT_TRUE(readText("i,d,b,s,z\n1,0.5,true,x,02134\n-3,2e3,false,y,7\n", table, message)) << message;
  dyadform::Table typed;
  ASSERT_TRUE(dyadform::typeColumns(table, std::vector<std::optional<ColumnType>>(5), {}, typed, message)) << message;
  ASSERT_EQ(typed.columns.size(), 5u);
  const ColumnType types[] = {ColumnType::INTEGER, ColumnType::DOUBLE, ColumnType::BOOLEAN, ColumnType::STRING,
                              ColumnType::STRING};
  for (std::size_t c = 0; c < 5; ++c) EXPECT_EQ(typed.columns[c].type(), types[c]) << typed.columns[c].name;
  EXPECT_EQ(typed.columns[0].integer(1), -3);
  EXPECT_EQ(typed.columns[1].real(1), 2000.0);
  EXPECT_FALSE(typed.columns[2].boolean(1));
  // A postal code keeps its leading zero: the column stays text.
  EXPECT_EQ(typed.columns[4].string(0), "02134");
  EXPECT_EQ(typed.rowCount, 2u);
  EXPECT_EQ(table.columns[3].size(), 0u);  // the texts moved
}

TEST(ColumnTyping, GivenTypesReadLeniently) {
  EXPECT_EQ(dyadform::testing::typedColumn("n", {"007", "+3"}, ColumnType::INTEGER).integer(0), 7);
  EXPECT_TRUE(dyadform::testing::typedColumn("f", {"yes", "NO"}, ColumnType::BOOLEAN).boolean(0));
  EXPECT_EQ(dyadform::testing::typedColumn("s", {"1", "2"}, ColumnType::STRING).type(), ColumnType::STRING);
}

// A cell that does not read as its column's given type is named at its place.
TEST(CsvTableTest, TypingNamesTheCellThatDoesNotRead) {
  CsvTable table;
  std::string message;
  ASSERT_TRUE(readText("p;q;n\n\"x\";\"y\";1\n\"x\";\"y\";\"bad\"\n", table, message, ';')) << message;
  dyadform::Table typed;
  std::vector<std::optional<dyadform::ColumnType>> forced = {std::nullopt, std::nullopt, dyadform::ColumnType::INTEGER};
  EXPECT_FALSE(dyadform::typeColumns(table, forced, {}, typed, message));
  EXPECT_EQ(message,
            "t.csv:3:9: \"bad\" does not read as integer, the type of column \"n\"; correct the cell or give the "
            "column another type with --type");
}

// A whole number past 32 bits is named as such, with the types that hold it.
TEST(CsvTableTest, TypingTellsAnIntegerOutOfRange) {
  for (const char* cell : {"2147483648", "-2147483649", "+99999999999", "0002147483648"}) {
    CsvTable table;
    std::string message;
    ASSERT_TRUE(readText(std::string("p;q;n\nx;y;") + cell + "\n", table, message, ';')) << message;
    dyadform::Table typed;
    std::vector<std::optional<dyadform::ColumnType>> forced = {std::nullopt, std::nullopt,
                                                               dyadform::ColumnType::INTEGER};
    EXPECT_FALSE(dyadform::typeColumns(table, forced, {}, typed, message));
    EXPECT_EQ(message, std::string("t.csv:2:5: \"") + cell +
                           "\" is out of the range of integer, the type of column \"n\" (32 bits: -2147483648 to "
                           "2147483647); read the column with --type \"n=double\" (whole numbers exact up to "
                           "9007199254740992) or --type \"n=string\" (the digits kept as written)");
  }
  // The bounds themselves read.
  CsvTable table;
  std::string message;
  ASSERT_TRUE(readText("p;q;n\nx;y;2147483647\nx;y;-2147483648\n", table, message, ';')) << message;
  dyadform::Table typed;
  EXPECT_TRUE(
      dyadform::typeColumns(table, {std::nullopt, std::nullopt, dyadform::ColumnType::INTEGER}, {}, typed, message))
      << message;
}

// An empty cell of a typed column is a missing value; the column keeps its type.
struct MissingCase {
  const char* name;
  const char* csv;
  std::optional<ColumnType> given;
  ColumnType type;
  // Which rows have a value; empty when all do.
  std::vector<unsigned char> present;
};

class MissingValues : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingValues, EmptyCellsOfATypedColumnHaveNoValue) {
  const MissingCase& c = GetParam();
  CsvTable table;
  std::string message;
  ASSERT_TRUE(readText(c.csv, table, message)) << message;
  dyadform::Table typed;
  ASSERT_TRUE(dyadform::typeColumns(table, {std::nullopt, std::nullopt, c.given}, {}, typed, message)) << message;
  const dyadform::ValueColumn& column = typed.columns[2];
  EXPECT_EQ(column.type(), c.type);
  EXPECT_EQ(column.present, c.present);
  EXPECT_EQ(column.size(), typed.rowCount);
}

const MissingCase MISSING_CASES[] = {
    // One empty cell in 4 (the polls' samplesize) no longer makes text of the column.
    {"Integer", "p,q,n\na,x,600\nb,y,\nc,z,1000\nd,x,42\n", std::nullopt, ColumnType::INTEGER, {1, 0, 1, 1}},
    {"Double", "p,q,n\na,x,\nb,y,0.5\n", std::nullopt, ColumnType::DOUBLE, {0, 1}},
    {"Boolean", "p,q,n\na,x,true\nb,y,\n", std::nullopt, ColumnType::BOOLEAN, {1, 0}},
    // The type given for it accepts the column too.
    {"GivenDouble", "p,q,n\na,x,600\nb,y,\n", ColumnType::DOUBLE, ColumnType::DOUBLE, {1, 0}},
    {"GivenBoolean", "p,q,n\na,x,yes\nb,y,\n", ColumnType::BOOLEAN, ColumnType::BOOLEAN, {1, 0}},
    // Nothing to show a type: a column of empty cells is text, every cell a value.
    {"OnlyEmptyCells", "p,q,n\na,x,\nb,y,\n", std::nullopt, ColumnType::STRING, {}},
    {"Full", "p,q,n\na,x,1\nb,y,2\n", std::nullopt, ColumnType::INTEGER, {}},
    // Another text still makes text of the column, the empty cell an empty text.
    {"Text", "p,q,n\na,x,1\nb,y,\nc,z,many\n", std::nullopt, ColumnType::STRING, {}},
};

INSTANTIATE_TEST_SUITE_P(ColumnTyping, MissingValues, ::testing::ValuesIn(MISSING_CASES),
                         [](const ::testing::TestParamInfo<MissingCase>& param) { return std::string(param.param.name); });

// In a part column every text is a node's, the empty one too: the column stays text as
// it always was, and a type given for it refuses the empty cell as it refuses any other.
TEST(ColumnTyping, APartColumnTakesAnEmptyCellAsAText) {
  const std::string csv = "p,q,n\n1,x,5\n,y,6\n";
  CsvTable table;
  std::string message;
  ASSERT_TRUE(readText(csv, table, message)) << message;
  dyadform::Table typed;
  ASSERT_TRUE(dyadform::typeColumns(table, {}, {true, true}, typed, message)) << message;
  EXPECT_EQ(typed.columns[0].type(), ColumnType::STRING);
  EXPECT_EQ(typed.columns[0].string(1), "");
  EXPECT_TRUE(typed.columns[0].present.empty());

  ASSERT_TRUE(readText(csv, table, message)) << message;
  EXPECT_FALSE(dyadform::typeColumns(table, {ColumnType::INTEGER}, {true, true}, typed, message));
  EXPECT_EQ(message,
            "t.csv:3:1: \"\" does not read as integer, the type of column \"p\"; correct the cell or give the column "
            "another type with --type");
}

}  // namespace
