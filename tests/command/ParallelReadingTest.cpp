// Reading and typing on several threads: the input cut at record boundaries and parsed
// in pieces, the columns read in ranges. Whatever the pieces, the table, every place and
// the first message are those of one pass; tiny pieces put every cut where it is hardest
// (inside quoted line breaks, between CR and LF, in blank lines, at the header's end).
#include "input/ByteSource.h"
#include "input/ColumnTyping.h"
#include "input/CsvTable.h"
#include "input/RecordCuts.h"
#include "parallel/WorkPool.h"

#include "CommandTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using dyadform::ColumnType;
using dyadform::CsvOptions;
using dyadform::CsvTable;
using dyadform::MemorySource;
using dyadform::WorkPool;

// Everything a reading gives that later steps or messages use, as one text.
std::string describe(bool ok, const CsvTable& table, const std::string& message) {
  if (!ok) return "refused: " + message;
  std::string out = "rows " + std::to_string(table.rowCount) + "\n";
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const dyadform::SourcePosition at = table.headerPositions[c];
    out +=
        "column " + table.columns[c].name + " at " + std::to_string(at.line) + ":" + std::to_string(at.column) + "\n";
  }
  for (std::size_t r = 0; r < table.rowCount; ++r) {
    out += "row " + std::to_string(r) + " line " + std::to_string(table.rowLine(r)) + ":";
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const dyadform::SourcePosition at = table.cellPosition(r, c);
      out += " [" + std::string(table.columns[c].cell(r)) + "]" + (table.wasQuoted(r, c) ? "q" : "") + "@" +
             std::to_string(at.line) + ":" + std::to_string(at.column);
    }
    out += "\n";
  }
  return out;
}

std::string readWith(const std::string& text, char delimiter, WorkPool* pool, std::size_t chunkBytes,
                     std::size_t block = ~std::size_t(0)) {
  MemorySource source(text, "t.csv", block);
  CsvOptions options;
  options.delimiter = delimiter;
  options.pool = pool;
  options.chunkBytes = chunkBytes;
  CsvTable table;
  std::string message;
  const bool ok = dyadform::readCsv(source, options, table, message);
  return describe(ok, table, message);
}

// The one-pass reading, in blocks of 5 bytes as from a pipe, against pieces of every
// size up to `largest` bytes and the size the reader picks itself; and against one
// thread, which reads all after the header's piece as one.
void expectSameInPieces(const std::string& text, char delimiter, WorkPool& pool, std::size_t largest = 24) {
  static WorkPool one(1);
  const std::string once = readWith(text, delimiter, nullptr, 0, 5);
  for (std::size_t chunk = 1; chunk <= largest + 1; ++chunk) {
    const std::size_t asked = chunk > largest ? 0 : chunk;
    ASSERT_EQ(readWith(text, delimiter, &pool, asked), once) << "pieces of " << asked << " bytes";
    ASSERT_EQ(readWith(text, delimiter, &one, asked), once) << "one thread, a first piece of " << asked << " bytes";
  }
}

struct CutCase {
  const char* name;
  std::string text;
  std::size_t first, chunk;
  std::vector<std::size_t> cuts;
};

TEST(RecordCutsTest, CutsOnlyAtLineBreaksOutsideQuotes) {
  const std::vector<CutCase> cases = {
      {"every record", "a,b\nc,d\ne,f\n", 1, 1, {4, 8}},
      {"not inside a quoted line break", "a,b\n\"x\ny\",z\nq,r\n", 1, 1, {4, 12}},
      {"doubled quotes keep the count even", "h\n\"a\"\"\nb\"\nc\n", 1, 1, {2, 10}},
      {"CRLF cut after its LF, a lone CR cut after it", "a\r\nb\rc\r\nd", 1, 1, {3, 5, 8}},
      {"one cut a piece, from the piece's start", "a\nb\nc\nd\ne\nf\n", 3, 4, {4, 8}},
      {"a quote left open keeps the rest whole", "a\n\"b\nc\nd\ne\n", 1, 1, {2}},
      {"nothing at the very end", "a\nb\n", 3, 1, {}},
      {"a quoted line break within one piece", "h,\"x\ny\"\nz\n", 2, 100, {8}},
      {"a piece that starts inside quotes", "h,\"x\ny\nw\"\nz\n", 4, 100, {10}},
  };
  WorkPool pool(3);
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dyadform::recordCuts(c.text, c.first, c.chunk, pool), c.cuts);
  }
}

struct PieceCase {
  const char* name;
  std::string text;
  char delimiter;
};

TEST(ParallelReadingTest, PiecesGiveWhatOnePassGives) {
  const std::vector<PieceCase> cases = {
      {"plain", "a,b\nx,y\nz,w\n", ','},
      {"quoted line breaks of every kind", "a,b\n\"l1\nl2\",\"c\r\nd\"\n\"e\rf\",g\n\"\n\n\",\"\"\"\n\"\n", ','},
      {"CRLF, blank lines between rows", "a,b\r\n\r\nx,y\r\n\r\n\r\nz,\"w\r\n\"\r\n\r\n", ','},
      {"CR only", "a,b\r\rx,\"1\r2\"\ry,z\r", ','},
      {"blank lines before the header, a byte-order mark", "\xEF\xBB\xBF\n\r\n\na;b\n1;2\n", ';'},
      {"a header cell over several lines", "\"a\nb\",c\n1,2\n3,4\n", ','},
      {"no final line break, a delimiter last", "a,b\nx,y\nz,", ','},
      {"characters, doubled quotes and needless quotes",
       "a|b\n\"\xC3\xA9t\xC3\xA9\"|\"say \"\"hi\"\"\"\n\"x\"|\xE6\x9D\xB1\n", '|'},
      {"header alone", "a,b\n", ','},
      {"blank lines alone", "\n\r\n\n", ','},
      {"empty", "", ','},
      {"a quote opened late never closes", "a,b\nx,y\nz,w\nq,\"r\ns,t\n", ','},
      {"a quote inside an unquoted cell late", "a,b\nx,y\nz,w\nq,r\"s\n", ','},
      {"text after a closing quote late", "a,b\nx,y\n\"z\"w,v\n", ','},
      {"too many cells after a multi-line cell", "a,b\n\"x\ny\",z\n1,2,3\n", ','},
      {"too few cells in the last row without a line break", "a,b\nx,y\nz", ','},
      {"not UTF-8 after quoted line breaks", "a,b\n\"x\r\ny\",z\n\"p\nq\",r\xFF\n", ','},
      {"two faults: the first is told", "a,b\nx,y\n1,2,3\nq\"r,s\n\"open\n", ','},
      {"a fault in the header", "a,a\nx,y\n", ','},
      {"binary past the text's start", std::string("a,b\nx,y\n\x01\x02\x03\xFF\x00\x00\x01\x02", 16), ','},
  };
  WorkPool pool(4);
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectSameInPieces(c.text, c.delimiter, pool);
  }
}

// Cells of every troublesome kind, quoted when they must be and now and then when they
// need not; now and then a byte changed, so that faults land anywhere.
std::string randomTable(std::mt19937& random, char delimiter, bool damage) {
  static const std::vector<std::string> parts = {"a",  "b7",   "",  " ", "\xC3\xA9", "\"",   "\n",
                                                 "\r", "\r\n", ",", ";", "0",        "-1.5", "true"};
  static const std::vector<std::string> lineEnds = {"\n", "\r\n", "\r"};
  auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
  const std::size_t columns = 1 + pick(4), rows = pick(12);
  const std::string& lineEnd = lineEnds[pick(3)];
  std::string text = pick(8) == 0 ? "\xEF\xBB\xBF" : "";
  for (std::size_t r = 0; r <= rows; ++r) {
    if (pick(6) == 0) text += lineEnd;  // a blank line
    for (std::size_t c = 0; c < columns; ++c) {
      if (c > 0) text += delimiter;
      std::string cell = r == 0 ? "h" + std::to_string(c) : "";
      for (std::size_t k = pick(4); k > 0 && r > 0; --k) cell += parts[pick(parts.size())];
      const bool must = cell.find_first_of(std::string("\"\r\n") + delimiter) != std::string::npos;
      if (must || pick(4) == 0) {
        std::string quoted = "\"";
        for (char ch : cell) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        cell = quoted + "\"";
      }
      text += cell;
    }
    if (r < rows || pick(2) == 0) text += lineEnd;
  }
  if (damage && !text.empty()) {
    static const char bytes[] = {'"', '\n', '\r', ',', 'x', '\xFF'};
    text[pick(text.size())] = bytes[pick(sizeof bytes)];
  }
  return text;
}

TEST(ParallelReadingTest, RandomTablesReadAlikeInPieces) {
  std::mt19937 random(20261225);
  WorkPool pool(4);
  for (int round = 0; round < 400; ++round) {
    const char delimiter = round % 3 == 0 ? ';' : ',';
    const std::string text = randomTable(random, delimiter, round % 2 == 1);
    SCOPED_TRACE(::testing::PrintToString(text));
    expectSameInPieces(text, delimiter, pool, 9);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The direct reader looks at its piece 64 bytes at a time from the piece's start: every
// byte it must stop at (delimiter, quote, CR, LF, a character's bytes) is put at each
// place around the edges of those blocks and of their 16-byte parts, and at the piece's
// last bytes. A first row of 64 KiB fills the first piece, which is read alone; the
// rows under test make the piece after it.
TEST(ParallelReadingTest, EveryStopReadsAlikeAtTheEdgesOfTheScan) {
  const std::vector<std::pair<const char*, std::string>> tails = {
      {"a delimiter", ",y\ne,f\n"},
      {"a line break", "\ny,z\n"},
      {"CRLF", "\r\ny,z\r\n"},
      {"a character of two bytes", "\xC3\xA9,y\n"},
      {"a character of four bytes", "\xF0\x9F\x98\x80,y\n"},
      {"a character cut short", "\xC3,y\n"},
      {"a quote inside", "\"y,z\n"},
      {"the piece's last bytes a character", ",\xE6\x9D\xB1"},
      {"the piece's last bytes a character cut short", ",\xE6\x9D"},
  };
  const std::string head = "h1,h2\np," + std::string(65536 - 11, 'p') + "\ns,s\n";
  WorkPool one(1), several(3);
  for (const auto& [name, tail] : tails) {
    for (std::size_t pad = 0; pad <= 140; ++pad) {
      SCOPED_TRACE(std::string(name) + " after " + std::to_string(pad) + " bytes");
      const std::string x(pad, 'x');
      for (const std::string& rows :
           {x + tail, "\"" + x + "\"\"" + tail.substr(0, 1) + "\"," + "y\n", "q,\"" + x + "\r\n" + tail + "\"\n"}) {
        const std::string text = head + rows;
        const std::string once = readWith(text, ',', nullptr, 0, 5);
        ASSERT_EQ(readWith(text, ',', &one, 0), once);
        ASSERT_EQ(readWith(text, ',', &several, 0), once);
      }
    }
  }
}

// A scratch folder of the test's own, removed with the files named in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    char name[] = "/tmp/dyadform-parallel-reading-XXXXXX";
    path = mkdtemp(name) != nullptr ? name : "";
  }
  ~ScratchFolder() {
    for (const std::string& file : files) std::remove(file.c_str());
    if (!path.empty()) rmdir(path.c_str());
  }
  std::string file(const std::string& name) {
    files.push_back(path + "/" + name);
    return files.back();
  }
  std::string path;

 private:
  std::vector<std::string> files;
};

// Only a source that knows its size is read in one piece; streams come as they come.
TEST(ParallelReadingTest, OnlyFilesAndMemoryTellTheirWholeSize) {
  ScratchFolder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::string text = "a,b\nx,y\n";
  const std::string plain = folder.file("t.csv"), packed = folder.file("t.csv.gz");
  std::ofstream(plain, std::ios::binary) << text;
  gzFile gz = gzopen(packed.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  gzwrite(gz, text.data(), unsigned(text.size()));
  gzclose(gz);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], text.data(), text.size()), ssize_t(text.size()));
  close(ends[1]);

  std::string message;
  std::unique_ptr<dyadform::ByteSource> file = dyadform::openSource(plain, message);
  std::unique_ptr<dyadform::ByteSource> gzipped = dyadform::openSource(packed, message);
  ASSERT_TRUE(file && gzipped) << message;
  dyadform::DescriptorSource piped(ends[0], "<stdin>");
  MemorySource memory(text, "m.csv");
  EXPECT_EQ(file->wholeSize(), std::optional<std::uint64_t>(text.size()));
  EXPECT_EQ(memory.wholeSize(), std::optional<std::uint64_t>(text.size()));
  EXPECT_EQ(gzipped->wholeSize(), std::nullopt);
  EXPECT_EQ(piped.wholeSize(), std::nullopt);

  // Each read on four threads gives the table.
  for (dyadform::ByteSource* source : {file.get(), gzipped.get(), static_cast<dyadform::ByteSource*>(&piped)}) {
    WorkPool pool(4);
    CsvOptions options;
    options.pool = &pool;
    options.chunkBytes = 1;
    CsvTable table;
    ASSERT_TRUE(dyadform::readCsv(*source, options, table, message)) << message;
    EXPECT_EQ(describe(true, table, ""), readWith(text, ',', nullptr, 0)) << source->name();
  }
  close(ends[0]);
}

// Columns long enough to be read in ranges, each with its twist far from the start.
struct TypingCase {
  const char* name;
  std::optional<ColumnType> given;
  bool emptyIsText;
  // The cell at row r.
  std::string (*cell)(std::size_t r);
};

constexpr std::size_t TYPING_ROWS = 300007;

TEST(ParallelReadingTest, ColumnsTypeAlikeInRanges) {
  const std::vector<TypingCase> cases = {
      {"integers", std::nullopt, false, [](std::size_t r) { return std::to_string(int(r) - 1000); }},
      {"integers, then one double near the end", std::nullopt, false,
       [](std::size_t r) { return r == TYPING_ROWS - 5 ? std::string("2.5") : std::to_string(r); }},
      {"doubles with empty cells here and there", std::nullopt, false,
       [](std::size_t r) { return r % 7919 == 3 ? std::string() : std::to_string(r) + ".25"; }},
      {"empty cells in a part column make it text", std::nullopt, true,
       [](std::size_t r) { return r == 200000 ? std::string() : std::to_string(r); }},
      {"booleans, then one text", std::nullopt, false,
       [](std::size_t r) { return r == 150001 ? std::string("maybe") : std::string(r % 2 ? "true" : "false"); }},
      {"given integers: of two refusals the first is named", ColumnType::INTEGER, false,
       [](std::size_t r) {
         return r == 123457 || r == 250000 ? std::string("x") + std::to_string(r) : std::to_string(r);
       }},
      {"given booleans read leniently, empty cells missing", ColumnType::BOOLEAN, false,
       [](std::size_t r) { return r % 100003 == 1 ? std::string() : std::string(r % 3 ? "YES" : "0"); }},
      {"every cell empty", std::nullopt, false, [](std::size_t) { return std::string(); }},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto typed = [&](WorkPool* pool) {
      CsvTable text;
      text.source = "t.csv";
      text.columns.resize(1);
      text.columns[0].name = "v";
      text.headerPositions = {{1, 1}};
      for (std::size_t r = 0; r < TYPING_ROWS; ++r) text.columns[0].append(c.cell(r));
      text.rowCount = TYPING_ROWS;
      dyadform::Table table;
      std::string message;
      const bool ok = dyadform::typeColumns(text, {c.given}, {c.emptyIsText}, table, message, pool);
      if (!ok) return "refused: " + message;
      const dyadform::ValueColumn& column = table.columns[0];
      std::string out = std::string(dyadform::columnTypeName(column.type())) + "\n";
      for (std::size_t r = 0; r < column.size(); ++r) out += (column.has(r) ? column.text(r) : "-") + "\n";
      return out;
    };
    const std::string once = typed(nullptr);
    WorkPool pool(5);
    EXPECT_EQ(typed(&pool), once);
  }
}

}  // namespace
