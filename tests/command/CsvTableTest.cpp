// The table reader: what reaches the cells, and where its messages point.
#include "input/CsvTable.h"

#include "CommandTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dyadform::CsvOptions;
using dyadform::CsvTable;

using dyadform::testing::readText;

// The table keeps its cells by column; this turns them into rows of owned strings, to compare with
// rows written out in a test. The header is not among them, so a table of a header alone gives an
// empty list.
std::vector<std::vector<std::string>> rowsOf(const CsvTable& table) {
  std::vector<std::vector<std::string>> rows(table.rowCount);
  for (std::size_t r = 0; r < table.rowCount; ++r)
    for (const auto& column : table.columns) rows[r].emplace_back(column.cell(r));
  return rows;
}

// `text` is a std::string, not a C string, because one case holds a NUL byte inside a cell and has
// to give its length.
struct GoodCase {
  const char* name;
  std::string text;
  char delimiter;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

TEST(CsvTableTest, ReadsCellsExactly) {
  // The byte-order mark is a literal of its own because a hex escape takes every hex digit that
  // follows, and the "a" of the header would be one. The last case gives its length, 14 bytes, so
  // that the text does not end at its NUL.
  const std::vector<GoodCase> cases = {
      {"plain, no final line break", "a,b\nx,y\nz,w", ',', {"a", "b"}, {{"x", "y"}, {"z", "w"}}},
      {"CRLF and blank lines skipped", "a,b\r\n\r\nx,y\r\n\r\n", ',', {"a", "b"}, {{"x", "y"}}},
      {"quoted delimiter, quote and line breaks",
       "a,b\n\"1,2\",\"say \"\"hi\"\"\"\n\"l1\nl2\",\"c\r\nd\"\n",
       ',',
       {"a", "b"},
       {{"1,2", "say \"hi\""}, {"l1\nl2", "c\r\nd"}}},
      {"spaces kept, empty cells", "a,b\n  x , \n,\"\"\n", ',', {"a", "b"}, {{"  x ", " "}, {"", ""}}},
      {"byte-order mark skipped",
       "\xEF\xBB\xBF"
       "a,b\nx,y\n",
       ',',
       {"a", "b"},
       {{"x", "y"}}},
      {"tab delimiter keeps commas", "a\tb\n1,5\tq\n", '\t', {"a", "b"}, {{"1,5", "q"}}},
      {"header alone", "a,b\n", ',', {"a", "b"}, {}},
      {"UTF-8 and bytes libcsv could mistake",
       std::string("a,b\n\xE6\x9D\xB1,nul\0x\n", 14),
       ',',
       {"a", "b"},
       {{"\xE6\x9D\xB1", std::string("nul\0x", 5)}}},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    CsvTable table;
    std::string message;
    // A table that was not read has nothing worth comparing, so the first failure ends the test.
    ASSERT_TRUE(readText(c.text, table, message, c.delimiter)) << message;
    std::vector<std::string> header;
    for (const auto& column : table.columns) header.push_back(column.name);
    EXPECT_EQ(header, c.header);
    EXPECT_EQ(rowsOf(table), c.rows);
  }
}

// `message` is only the beginning of what is expected, enough to fix the place and the kind of
// error.
struct BadCase {
  const char* name;
  std::string text;
  std::string message;
};

TEST(CsvTableTest, RefusesWithPlace) {
  const std::vector<BadCase> cases = {
      {"empty", "", "t.csv:1:1: the input is empty"},
      {"ragged after blank lines", "a,b\n\n\nx\n", "t.csv:4:2: this row has 1 cells but the header has 2"},
      {"too many, after CRLF rows", "a,b\r\nx,y\r\nx,y,z\r\n", "t.csv:3:5: this row has 3 cells"},
      {"column counts characters, not bytes", "a,b\n\xC3\xA9\xC3\xA9,y,z\n", "t.csv:2:6: this row has 3"},
      {"unclosed quote", "a,b\nx,\"y\nz\n", "t.csv:2:3: a quote opened here is never closed"},
      {"bad UTF-8 after a multi-line cell", "a,b\n\"x\ny\",z\xFF\n", "t.csv:3:5: this is not UTF-8 text"},
      {"overlong form", "a,b\nx,\xC0\xAF\n", "t.csv:2:3: this is not UTF-8 text"},
      {"duplicate header", "k,k\n", "t.csv:1:3: the column name \"k\" is used by columns 1 and 2"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CsvTable table;
    std::string message;
    ASSERT_FALSE(readText(c.text, table, message));
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
  }
}

TEST(CsvTableTest, CellPositionsFollowLinesAndQuotes) {
  CsvTable table;
  std::string message;
  ASSERT_TRUE(readText("a,b,c\n\n\"x,1\",y,z\n\"m\nn\",o,p\nq,r,s\n", table, message)) << message;
  EXPECT_EQ(table.rowLine(0), 3u);
  EXPECT_EQ(table.rowLine(1), 4u);
  EXPECT_EQ(table.rowLine(2), 6u);
  auto at = [&](std::size_t r, std::size_t c) {
    dyadform::SourcePosition p = table.cellPosition(r, c);
    return std::to_string(p.line) + ":" + std::to_string(p.column);
  };
  // The cell "x,1" takes 5 columns with its quotes and the comma a sixth, so y is at 7.
  EXPECT_EQ(at(0, 1), "3:7");
  EXPECT_EQ(at(1, 1), "5:4");
  EXPECT_EQ(at(1, 2), "5:6");
  EXPECT_EQ(at(2, 2), "6:5");
}

// `row` and `column` count from 0 without the header; `place` counts both line and column from 1.
struct PlaceCase {
  const char* name;
  std::string text;
  char delimiter;
  std::size_t row, column;
  std::string place;  // line:column
};

// Places count what was written: the quotes of a cell that did not need them, doubled
// quotes, characters rather than bytes, whatever the delimiter. The input arrives in
// blocks of 5 bytes, so cells and their quotes straddle blocks.
TEST(CsvTableTest, CellPositionsAreThoseOfTheWrittenCells) {
  // A quoted cell is placed at its opening quote: "x" and "y" with their commas fill columns 1 to
  // 8, so "bad" is at 9. In the doubled-quote case the first cell is 12 characters as written and
  // the comma the 13th, so the next cell is at 14. A lone CR ends a line as LF does, and CRLF
  // counts as one break, not two: all three forms give 3:8.
  const std::vector<PlaceCase> cases = {
      {"needless quotes", "a,b,c\n\"x\",\"y\",\"bad\"\n", ',', 0, 2, "2:9"},
      {"semicolon", "a;b;c\nx;y;bad\n", ';', 0, 2, "2:5"},
      {"semicolon inside quotes", "a;b;c\n\"x;1\";y;bad\n", ';', 0, 2, "2:9"},
      {"comma is text under bars", "a|b|c\nx,1|y|bad\n", '|', 0, 2, "2:7"},
      {"quoted bar", "a|b|c\n\"x|1\"|\"y\"|bad\n", '|', 0, 2, "2:11"},
      {"tab inside quotes under commas", "a,b,c\n\"x\t1\",y,bad\n", ',', 0, 2, "2:9"},
      {"doubled quote counts two", "a,b\n\"say \"\"hi\"\"\",bad\n", ',', 0, 1, "2:14"},
      {"quoted empty cell", "a,b,c\n\"\",\"\",bad\n", ',', 0, 2, "2:7"},
      {"characters, not bytes", "a,b\n\"\xC3\xA9t\xC3\xA9\",bad\n", ',', 0, 1, "2:7"},
      {"after a quoted line break", "a,b,c\n\"m\nn\",\"o\",bad\n", ',', 0, 2, "3:8"},
      {"after a quoted CR in a CR-only table", "a,b,c\r\"m\rn\",\"o\",bad\r", ',', 0, 2, "3:8"},
      {"after a quoted CRLF", "a,b,c\r\n\"m\r\nn\",\"o\",bad\r\n", ',', 0, 2, "3:8"},
      {"the row after a quoted CR", "a,b\r\"m\rn\",o\rx,bad\r", ',', 1, 1, "4:3"},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    CsvTable table;
    std::string message;
    ASSERT_TRUE(readText(c.text, table, message, c.delimiter)) << message;
    EXPECT_EQ(table.delimiter, c.delimiter);
    dyadform::SourcePosition p = table.cellPosition(c.row, c.column);
    EXPECT_EQ(std::to_string(p.line) + ":" + std::to_string(p.column), c.place);
  }
}

TEST(CsvTableTest, ReadingErrorsCountNeedlessQuotesToo) {
  // Errors met while reading must agree with cellPosition(). The two quoted cells and their
  // separators fill 8 columns, which puts the surplus z at 9; the short row is 7 characters long,
  // so its missing cell is at 8. A repeated quoted name is placed at its opening quote, column 5.
  const std::vector<BadCase> cases = {
      {"too many cells", "a;b\n\"x\";\"y\";z\n", "t.csv:2:9: this row has 3 cells but the header has 2"},
      {"too few cells", "a|b|c\n\"x\"|\"y\"\n", "t.csv:2:8: this row has 2 cells but the header has 3"},
      {"not UTF-8 after quoted cells", "a,b\n\"x\",\"y\xFF\"\n", "t.csv:2:7: this is not UTF-8 text"},
      {"duplicate quoted header", "\"k\",\"k\"\n", "t.csv:1:5: the column name \"k\" is used by columns 1 and 2"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CsvTable table;
    std::string message;
    // The delimiter is taken from the text's second character, which works because an unquoted
    // header here starts with a one-letter name. The quoted header has its k there and falls
    // through to the comma, as it should.
    char delimiter = c.text[1] == ';' ? ';' : c.text[1] == '|' ? '|' : ',';
    ASSERT_FALSE(readText(c.text, table, message, delimiter));
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
  }
}

// A file that is no table is named by its first bytes, though they come in pieces, and
// a table that merely starts like a text-like sign is read.
TEST(CsvTableTest, AFileThatIsNoTableIsNamedByItsFirstBytes) {
  // Big-endian UTF-16 past the first bytes looked at, which end inside a pair of
  // surrogates (U+1F600 at units 254 and 255).
  std::string utf16("\xfe\xff");
  // The length is given because these pieces start with a NUL, at which a plain C string would
  // end. With the mark, 127 rounds of 4 bytes make 510 bytes.
  for (int k = 0; k < 127; ++k) utf16 += std::string(k % 2 == 0 ? "\0a\0," : "\0b\0\n", 4);
  utf16 += "\xd8\x3d\xde\x00";
  for (int k = 0; k < 100; ++k) utf16 += std::string("\0x\0,\0y\0\n", 8);
  // The sign lies far behind the file name at the start and takes bytes 257 to 262, its closing
  // NUL included, so the reader has to gather at least 263 bytes before it can tell.
  std::string tar(600, '\0');
  tar.replace(0, 9, "table.csv");
  tar.replace(257, 6, std::string("ustar\0", 6));
  // These messages name the file without a line or column, since no place in it is at fault. The
  // PDF's first line is plain text that could be a header; it is called a PDF only because the
  // bytes of its second line are not UTF-8.
  const std::vector<BadCase> cases = {
      {"ELF program",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       "t.csv: this is an ELF program"},
      {"UTF-16 with its mark",
       std::string("\xff\xfe"
                   "a\0,\0b\0\n\0",
                   10),
       "t.csv: this is UTF-16 text (little-endian)"},
      {"UTF-16 with its mark, big-endian, past the first bytes looked at", utf16,
       "t.csv: this is UTF-16 text (big-endian)"},
      {"UTF-16 without a mark", std::string("a\0,\0b\0\n\0x\0,\0y\0\n\0", 16),
       "t.csv: this is UTF-16 text (little-endian, without a byte-order mark), not a CSV table; convert it to UTF-8 "
       "first (iconv -f UTF-16LE -t UTF-8 FILE > table.csv)"},
      {"tar archive, its sign at 257", tar, "t.csv: this is a tar archive"},
      {"PDF, once it fails as text", "%PDF-1.4\n\xe2\xe3\xcf\xd3\n", "t.csv: this is a PDF document"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CsvTable table;
    std::string message;
    ASSERT_FALSE(readText(c.text, table, message));
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
  }
  // Latin-1 text that starts as the mark of UTF-16 does ("ÿþ", "þÿ") is no UTF-16 text:
  // what it is told is what text that is not UTF-8 is told.
  for (const char* text : {"\xff\xfe\xfa,b\nx,y\n", "\xff\xfe\xfa,b\nx,yz\n", "\xfe\xff,b\nx,y\n"}) {
    CsvTable table;
    std::string message;
    ASSERT_FALSE(readText(text, table, message));
    // The whole message is compared here, not just its beginning, so a hint at UTF-16 anywhere in
    // it would fail. The place is 1:1 because the very first byte is already not UTF-8.
    EXPECT_EQ(message,
              "t.csv:1:1: this is not UTF-8 text; convert the file to UTF-8 (for example with iconv -f latin1 "
              "-t utf-8)");
  }
  for (const char* text : {"PAR1,b\nx,y\n", "%PDF-x,b\nx,y\n", "GIF8,b\nx,y\n"}) {
    CsvTable table;
    std::string message;
    // These signs are printable, so they may just as well begin a column name. As the rest reads
    // as a two-column table, the sign must not get it refused; compare the PDF case above, where
    // the text itself fails.
    EXPECT_TRUE(readText(text, table, message)) << text << ": " << message;
  }
}

}  // namespace
