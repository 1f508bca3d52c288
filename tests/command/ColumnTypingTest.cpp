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
  ASSERT_TRUE(dyadform::typeColumns(table, std::vector<std::optional<ColumnType>>(5), typed, message)) << message;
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
  EXPECT_FALSE(dyadform::typeColumns(table, forced, typed, message));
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
    EXPECT_FALSE(dyadform::typeColumns(table, forced, typed, message));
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
  EXPECT_TRUE(dyadform::typeColumns(table, {std::nullopt, std::nullopt, dyadform::ColumnType::INTEGER}, typed, message))
      << message;
}

}  // namespace
