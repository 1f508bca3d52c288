/*
 * Exercises splitting at three levels: one cell's text, a COLUMN=SEPARATOR argument, and a whole
 * table expanded into records. The table cases build a CsvTable in memory, hand it to splitTable
 * and flatten the result into nested vectors to compare it. That flattening carries texts alone,
 * so names, source, line numbers and cell columns are checked separately.
 */
#include "input/Split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dyadform {
namespace {

// Each row needs at least one cell per name, because the inner loop indexes the row by column
// without a check. lineJumps and quoted stay as CsvTable starts them, so a test that depends on
// either sets it afterwards.
CsvTable makeTable(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& rows) {
  CsvTable table;
  table.source = "t.csv";
  for (const std::string& name : names) {
    table.columns.emplace_back();
    table.columns.back().name = name;
  }
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < names.size(); ++c) table.columns[c].append(row[c].data(), row[c].size());
    ++table.rowCount;
  }
  return table;
}

// The result owns copies of the texts, so it stays valid whatever later happens to the table.
std::vector<std::vector<std::string>> rowsOf(const CsvTable& table) {
  std::vector<std::vector<std::string>> rows(table.rowCount);
  for (std::size_t r = 0; r < table.rowCount; ++r)
    for (const TextColumn& column : table.columns) rows[r].emplace_back(column.cell(r));
  return rows;
}

struct CellCase {
  std::string cell, separator;
  bool trim;
  std::vector<std::string> values;
};

TEST(SplitCell, ValuesKeepTheirTextUnlessTrimmed) {
  // A cell with n separators gives n + 1 values: "a;;b;" has three and gives four, two of them
  // empty, and an empty cell still gives one. A longer separator matches only as a whole, so the
  // lone bar in "x||y|z" stays text.
  const CellCase cases[] = {
      {"Smith; Jones", ";", false, {"Smith", " Jones"}},
      {"Smith; Jones", ";", true, {"Smith", "Jones"}},
      {"Smith; Jones", "; ", false, {"Smith", "Jones"}},
      {"a;;b;", ";", false, {"a", "", "b", ""}},
      {"", ";", false, {""}},
      {"alone", ";", false, {"alone"}},
      {" \t a b \r\n", ";", true, {"a b"}},
      // Only ASCII white space goes: a no-break space is text.
      {"\xc2\xa0x", ";", true, {"\xc2\xa0x"}},
      {"a==b", "==", false, {"a", "b"}},
      {"x||y|z", "||", false, {"x", "y|z"}},
  };
  for (const CellCase& c : cases) {
    std::vector<std::string_view> values;
    splitCell(c.cell, c.separator, c.trim, values);
    // Views and strings are different element types, and vectors of them do not compare with ==,
    // hence the copy.
    std::vector<std::string> got(values.begin(), values.end());
    EXPECT_EQ(got, c.values) << "cell \"" << c.cell << "\" separator \"" << c.separator << "\"";
  }
}

TEST(SplitRule, ColumnIsBeforeTheFirstEquals) {
  SplitRule rule;
  std::string message;
  ASSERT_TRUE(parseSplitRule("author=; ", rule, message));
  EXPECT_EQ(rule.column, "author");
  EXPECT_EQ(rule.separator, "; ");
  // The first equals sign ends the column name and what follows is the separator, so a separator
  // may itself be "=".
  ASSERT_TRUE(parseSplitRule("tags==", rule, message));
  EXPECT_EQ(rule.column, "tags");
  EXPECT_EQ(rule.separator, "=");
  // In turn: no equals sign, no column, no separator, nothing at all.
  for (const char* bad : {"author", "=;", "author=", ""}) {
    EXPECT_FALSE(parseSplitRule(bad, rule, message)) << bad;
    EXPECT_NE(message.find("--split needs COLUMN=SEPARATOR"), std::string::npos) << message;
  }
}

TEST(SplitTable, BothPartsSplitGiveTheCrossProductAndCopyTheRest) {
  CsvTable table = makeTable({"author", "paper", "year"}, {{"A;B", "p1;p2", "2001"}, {"C", "p3", "2002"}});
  CsvTable records;
  std::string message;
  ASSERT_TRUE(splitTable(table, {{"paper", ";"}, {"author", ";"}}, false, records, message)) << message;
  // The first row gives 2 x 2 records and the second gives one. The rules name paper before
  // author, yet author varies slowest: the order of the table's columns decides, not that of the
  // rules.
  std::vector<std::vector<std::string>> expected = {
      {"A", "p1", "2001"}, {"A", "p2", "2001"}, {"B", "p1", "2001"}, {"B", "p2", "2001"}, {"C", "p3", "2002"}};
  EXPECT_EQ(rowsOf(records), expected);
  EXPECT_EQ(records.columns[2].name, "year");
  EXPECT_EQ(records.source, "t.csv");
}

TEST(SplitTable, RecordsKeepTheLineOfTheirRow) {
  CsvTable table = makeTable({"a", "b"}, {{"x;y;z", "1"}, {"w", "2"}, {"u;v", "3"}});
  // The third row starts two lines further down (a quoted line break in the second).
  table.lineJumps = {{0, 2}, {2, 5}};
  CsvTable records;
  std::string message;
  ASSERT_TRUE(splitTable(table, {{"a", ";"}}, false, records, message)) << message;
  ASSERT_EQ(records.rowCount, 6u);
  const std::uint64_t lines[] = {2, 2, 2, 3, 5, 5};
  for (std::size_t r = 0; r < records.rowCount; ++r) EXPECT_EQ(records.rowLine(r), lines[r]) << "record " << r;
}

TEST(SplitTable, RecordsKeepThePlacesOfTheirCells) {
  // a;b,"x;y",bad: the cell after the split ones starts at column 11 whatever record.
  CsvTable table = makeTable({"p", "q", "n"}, {{"a;b", "x;y", "bad"}});
  // One list per column, one flag per row. The quotes count towards the place: a;b fills columns 1
  // to 3, "x;y" with its quotes 5 to 9, so bad starts at 11.
  table.quoted = {{false}, {true}, {false}};
  CsvTable records;
  std::string message;
  ASSERT_TRUE(splitTable(table, {{"p", ";"}, {"q", ";"}}, false, records, message)) << message;
  ASSERT_EQ(records.rowCount, 4u);
  for (std::size_t r = 0; r < records.rowCount; ++r) {
    EXPECT_EQ(records.cellPosition(r, 1).column, 5u) << "record " << r;
    EXPECT_EQ(records.cellPosition(r, 2).column, 11u) << "record " << r;
  }
}

TEST(SplitTable, EmptyCellsAndHeaderAloneKeepTheirRecords) {
  // The lone separator splits into two empty values, so its row gives two records, while the empty
  // cell gives one.
  CsvTable table = makeTable({"a", "b"}, {{"", "1"}, {";", "2"}});
  CsvTable records;
  std::string message;
  ASSERT_TRUE(splitTable(table, {{"a", ";"}}, true, records, message)) << message;
  std::vector<std::vector<std::string>> expected = {{"", "1"}, {"", "2"}, {"", "2"}};
  EXPECT_EQ(rowsOf(records), expected);

  CsvTable header = makeTable({"a", "b"}, {});
  // records still holds the three records from above, so this also checks that a new split
  // replaces earlier content.
  ASSERT_TRUE(splitTable(header, {{"a", ";"}}, false, records, message)) << message;
  EXPECT_EQ(records.rowCount, 0u);
  EXPECT_EQ(records.columns.size(), 2u);
}

TEST(SplitTable, RefusesUnknownAndRepeatedColumns) {
  CsvTable table = makeTable({"a", "b"}, {{"x", "y"}});
  CsvTable records;
  std::string message;
  EXPECT_FALSE(splitTable(table, {{"c", ";"}}, false, records, message));
  EXPECT_EQ(message, "t.csv:1: no column is named \"c\" (--split); the columns are a, b");
  // The repeat is refused even though the two separators differ.
  EXPECT_FALSE(splitTable(table, {{"a", ";"}, {"a", ","}}, false, records, message));
  EXPECT_EQ(message, "--split gives the column \"a\" twice; give one separator per column");
}

}  // namespace
}  // namespace dyadform
