#include "input/CsvTable.h"

#include "input/FileKind.h"
#include "input/PlainRecords.h"
#include "input/RecordCuts.h"
#include "model/BulkAllocator.h"
#include "model/MessageText.h"
#include "model/Utf8.h"
#include "parallel/WorkPool.h"

#include <csv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>

namespace dyadform {

namespace {

// Whether every byte of a cell is ASCII, so one column each.
bool isAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Follows the input's structure just far enough to tell, for each cell in order,
// whether it opens with a quote. The input it is given is the parser's, so where the
// parser refuses it, what this says no longer matters.
class QuoteScan {
 public:
  explicit QuoteScan(char delimiter) : delim(delimiter) {}

  void scan(const char* data, std::size_t length) {
    for (const char* p = data; p < data + length; ++p) {
      char c = *p;
      switch (state) {
        case ROW_START:
          if (c == '\r' || c == '\n') break;
          [[fallthrough]];
        case FIELD_START:
          if (c == '"') {
            flags.push_back(1);
            state = QUOTED;
          } else {
            flags.push_back(0);
            state = c == delim ? FIELD_START : (c == '\r' || c == '\n') ? ROW_START : UNQUOTED;
          }
          break;
        case UNQUOTED:
          // Most bytes: skip to the end of the cell.
          while (p < data + length && *p != delim && *p != '\r' && *p != '\n') ++p;
          if (p == data + length) return;
          state = *p == delim ? FIELD_START : ROW_START;
          break;
        case QUOTED:
          if (c == '"') state = QUOTE_SEEN;
          break;
        case QUOTE_SEEN: state = c == '"' ? QUOTED : c == delim ? FIELD_START : ROW_START; break;
      }
    }
  }
  // The input ended: a delimiter last makes one more, empty, cell.
  void finish() {
    if (state == FIELD_START) flags.push_back(0);
  }
  // Whether the next cell the parser hands out was quoted.
  bool next() { return next_ < flags.size() && flags[next_++] != 0; }
  // Forgets what was handed out.
  void compact() {
    flags.erase(flags.begin(), flags.begin() + std::ptrdiff_t(next_));
    next_ = 0;
  }

 private:
  enum State { ROW_START, FIELD_START, UNQUOTED, QUOTED, QUOTE_SEEN };
  char delim;
  State state = ROW_START;
  std::vector<unsigned char> flags;
  std::size_t next_ = 0;
};

// Moves `position` over the written form of one cell (without its delimiter). Answers
// false at the first byte that is not UTF-8, with `position` on it.
bool advanceOverCell(std::string_view text, bool quoted, SourcePosition& position) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  if (quoted) ++position.column;
  // A line break inside a quoted cell is LF, CRLF or a CR alone, as between rows.
  bool afterCarriageReturn = false;
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      if (c == '\r' || (c == '\n' && !afterCarriageReturn)) {
        ++position.line;
        position.column = 1;
      } else if (c != '\n') {
        position.column += c == '"' ? 2 : 1;
      }
      afterCarriageReturn = c == '\r';
      ++p;
      continue;
    }
    std::size_t n = utf8SequenceLength(p, end);
    if (n == 0) return false;
    p += n;
    ++position.column;
    afterCarriageReturn = false;
  }
  if (quoted) ++position.column;
  return true;
}

int neverSpace(unsigned char) { return 0; }

struct Parser {
  const CsvOptions& options;
  CsvTable& table;
  QuoteScan quotes{options.delimiter};
  bool failed = false;
  // What failed and where (lines counted from the first line the parser was given).
  SourcePosition failPlace;
  std::string failWhat;
  bool haveHeader = false;
  std::vector<std::string> header;
  std::size_t fieldsInRow = 0;
  SourcePosition position;  // where the next cell or line break starts
  SourcePosition rowStart;
  SourcePosition extraCell;  // the first cell beyond the header's width
  SourcePosition lastCellEnd;
  bool afterCarriageReturn = false;
  std::uint64_t lastRowLine = 0;
  // The failure is a cell that is not UTF-8.
  bool notText = false;

  Parser(const CsvOptions& o, CsvTable& t) : options(o), table(t) {}

  void fail(SourcePosition where, const std::string& what) {
    if (failed) return;
    failed = true;
    failPlace = where;
    failWhat = what;
  }

  void cell(const char* text, std::size_t length, bool emptyUnquoted) {
    if (failed) return;
    afterCarriageReturn = false;
    std::string_view view(text, length);
    if (fieldsInRow == 0) rowStart = position;
    std::size_t ncols = table.columns.size();
    if (haveHeader && fieldsInRow == ncols) extraCell = position;
    SourcePosition start = position;
    // An empty cell's quotes the parser tells itself.
    bool quoted = quotes.next();
    if (length == 0) quoted = !emptyUnquoted;
    if (!quoted && isAscii(view)) {
      // Most cells: nothing was quoted, every byte is one column.
      position.column += length;
    } else {
      if (!advanceOverCell(view, quoted, position)) {
        fail(position, "this is not UTF-8 text; convert the file to UTF-8 (for example with iconv -f latin1 -t utf-8)");
        notText = true;
        return;
      }
    }
    lastCellEnd = position;
    ++position.column;  // the delimiter, if one follows
    if (!haveHeader) {
      header.emplace_back(view);
      table.headerPositions.push_back(start);
    } else if (fieldsInRow < ncols) {
      table.columns[fieldsInRow].append(text, length);
      table.quoted[fieldsInRow].push_back(quoted);
    }
    ++fieldsInRow;
  }

  void rowEnd(int terminator) {
    if (failed) return;
    bool empty = fieldsInRow == 0;
    if (!empty) finishRow();
    if (terminator == '\r') {
      ++position.line;
      position.column = 1;
      afterCarriageReturn = true;
    } else if (terminator == '\n') {
      if (!(afterCarriageReturn && empty)) {
        ++position.line;
        position.column = 1;
      }
      afterCarriageReturn = false;
    }
    fieldsInRow = 0;
  }

  void finishRow() {
    if (!haveHeader) {
      finishHeader();
      return;
    }
    std::size_t ncols = table.columns.size();
    if (fieldsInRow != ncols) {
      std::string counts = "this row has " + std::to_string(fieldsInRow) + " cells but the header has " +
                           std::to_string(ncols) + " columns; ";
      if (fieldsInRow > ncols) {
        fail(extraCell, counts + "quote cells that hold the delimiter, or add the missing column names to the header");
      } else {
        fail(lastCellEnd, counts + "add the missing cells (an empty cell is written as nothing between delimiters)");
      }
      return;
    }
    if (table.rowCount == 0 || rowStart.line != lastRowLine + 1)
      table.lineJumps.emplace_back(table.rowCount, rowStart.line);
    lastRowLine = rowStart.line;
    ++table.rowCount;
  }

  void finishHeader() {
    haveHeader = true;
    std::unordered_map<std::string_view, std::size_t> seen;
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (header[i].empty()) {
        fail(table.headerPositions[i],
             "column " + std::to_string(i + 1) + " has no name in the header row; give every column a name");
        return;
      }
      auto [it, inserted] = seen.emplace(header[i], i);
      if (!inserted) {
        fail(table.headerPositions[i], "the column name \"" + visible(header[i]) + "\" is used by columns " +
                                           std::to_string(it->second + 1) + " and " + std::to_string(i + 1) +
                                           "; give every column its own name");
        return;
      }
    }
    table.columns.resize(header.size());
    table.quoted.resize(header.size());
    for (std::size_t i = 0; i < header.size(); ++i) table.columns[i].name = header[i];
  }
};

// A file of a kind that is no table, told by its first bytes `head`: answers true with
// the message that says what it is. `failedAsText`: the input was refused as text.
bool notATable(const std::string& source, std::string_view head, bool failedAsText, std::string& message) {
  FileKind kind;
  if (!fileKind(reinterpret_cast<const unsigned char*>(head.data()), head.size(), failedAsText, kind)) return false;
  message = visible(source) + ": this is " + kind.what + ", not a CSV table" + (kind.advice.empty() ? "" : "; ") +
            kind.advice;
  return true;
}

// The input failed as text with `message`: when its first bytes tell what it is, or that
// it is binary data, the message says so instead of offering a text conversion.
void notText(const std::string& source, std::string_view head, std::string& message) {
  if (notATable(source, head, true, message)) return;
  if (looksBinary(reinterpret_cast<const unsigned char*>(head.data()), head.size()))
    message = visible(source) +
              ": this is binary data, not a text table (its first bytes are mostly control characters); name the "
              "table's file, or decompress or export it as CSV first";
}

void onCell(void* text, std::size_t length, void* data) {
  static_cast<Parser*>(data)->cell(static_cast<const char*>(text), length, text == nullptr);
}

void onRow(int terminator, void* data) { static_cast<Parser*>(data)->rowEnd(terminator); }

void onPendingCell(void*, std::size_t, void* data) { *static_cast<bool*>(data) = true; }
void onPendingRow(int, void* data) { *static_cast<bool*>(data) = true; }

// One libcsv parser with the reader's settings, feeding a Parser that fills `table`.
class Pass {
 public:
  Pass(const CsvOptions& options, CsvTable& table) : parser(options, table) {
    if (csv_init(&csv, CSV_STRICT | CSV_REPALL_NL | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL) != 0) throw std::bad_alloc();
    csv_set_delim(&csv, static_cast<unsigned char>(options.delimiter));
    csv_set_space_func(&csv, neverSpace);
    // libcsv grows its cell buffer by this many bytes at a time (128 by default), so a
    // cell of several megabytes would cost tens of thousands of reallocations, each a copy.
    csv_set_blk_size(&csv, std::size_t(1) << 16);
  }
  ~Pass() { csv_free(&csv); }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  // Parses the next bytes; false once the parser has failed.
  bool feed(const char* data, std::size_t length) {
    parser.quotes.scan(data, length);
    const std::size_t parsed = csv_parse(&csv, data, length, onCell, onRow, &parser);
    parser.quotes.compact();
    if (parser.failed) return false;
    if (parsed != length) {
      // A cell too large for the memory left is the memory's fault, not the table's.
      if (csv_error(&csv) == CSV_ENOMEM) throw std::bad_alloc();
      std::string what =
          csv_error(&csv) == CSV_EPARSE
              ? (data[parsed] == '"' ? "a quote inside a cell that does not start with one; quote the whole cell and "
                                       "double the quotes inside it (\"\")"
                                     : "text after the closing quote of a cell; put the whole cell in quotes and "
                                       "double the quotes inside it (\"\")")
              : std::string("cannot parse: ") + csv_strerror(csv_error(&csv));
      parser.fail(parser.position, "in the cell that starts here: " + what);
      return false;
    }
    return true;
  }

  // The input ended: the last row, if it has no line break. False once failed.
  bool finish() {
    parser.quotes.finish();
    if (csv_fini(&csv, onCell, onRow, &parser) != 0)
      parser.fail(parser.position, "a quote opened here is never closed; close the quoted cell with a quote");
    return !parser.failed;
  }

  // Whether the bytes fed end where a record ends, so that what follows may be parsed
  // from a fresh start. Ends this pass.
  bool endsAtRecord() {
    bool pending = false;
    return csv_fini(&csv, onPendingCell, onPendingRow, &pending) == 0 && !pending;
  }

  Parser parser;

 private:
  struct csv_parser csv;
};

// The message of a failure `what` at `place`, found by a parser given the text after
// `linesBefore` lines; when the text was not UTF-8, the kind of file is told instead if
// its first bytes `head` tell it.
std::string failureMessage(const std::string& source, SourcePosition place, std::uint64_t linesBefore,
                           const std::string& what, bool notUtf8, std::string_view head) {
  std::string message = positionPrefix(source, {place.line + linesBefore, place.column}) + what;
  if (notUtf8) notText(source, head, message);
  return message;
}

std::string failureMessage(const Parser& parser, const std::string& source, std::string_view head) {
  return failureMessage(source, parser.failPlace, 0, parser.failWhat, parser.notText, head);
}

bool readInOnePass(ByteSource& input, const CsvOptions& options, CsvTable& table, std::string& message) {
  const std::string& source = input.name();
  Pass pass(options, table);
  Parser& parser = pass.parser;

  constexpr std::size_t BLOCK = std::size_t(4) << 20;
  std::unique_ptr<char[]> buffer(new char[BLOCK]);
  std::uint64_t total = 0;
  bool first = true;
  std::string head;
  for (;;) {
    int error = 0;
    long n = input.read(buffer.get(), BLOCK, error);
    if (n < 0) {
      message = source + ": " + input.readFailure(error);
      return false;
    }
    if (n == 0) break;
    const char* data = buffer.get();
    std::size_t length = std::size_t(n);
    if (first) {
      // A short first read could split the byte-order mark, or the sign of a file that is
      // no table: the first bytes are taken whole.
      while (length < FILE_KIND_BYTES) {
        long more = input.read(buffer.get() + length, BLOCK - length, error);
        if (more <= 0) break;
        length += std::size_t(more);
      }
      head.assign(data, std::min(length, FILE_KIND_BYTES));
      if (notATable(source, head, false, message)) return false;
      if (length >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        length -= 3;
      }
      first = false;
    }
    total += length;
    if (!pass.feed(data, length)) {
      message = failureMessage(parser, source, head);
      return false;
    }
    if (options.progress) options.progress(total);
  }
  if (!pass.finish()) {
    message = failureMessage(parser, source, head);
    return false;
  }
  if (!parser.haveHeader) {
    message = positionPrefix(source, SourcePosition()) + "the input is empty; it needs a header row naming the columns";
    return false;
  }
  return true;
}

// What one piece after the header's gave.
struct Piece {
  CsvTable table;
  bool failed = false;
  bool endsAtRecord = true;
  bool notText = false;
  SourcePosition failPlace;
  std::string failWhat;
  // The line breaks it holds, and the line its last row starts on, counted in the piece.
  std::uint64_t lines = 0;
  std::uint64_t lastRowLine = 0;
};

// The pieces' size when none is asked: a few pieces a thread, to even out their loads,
// none so small that starting a parser costs much, nor so large that one holds up the
// others.
std::size_t pieceBytes(std::size_t textBytes, unsigned threads) {
  // One thread reads all after the first piece as one, straight into the table.
  if (threads == 1) return std::max<std::size_t>(textBytes, 1);
  return std::clamp<std::size_t>(textBytes / (std::size_t(threads) * 4), std::size_t(1) << 18, std::size_t(1) << 24);
}

// Reads the rest of `text` from `restStart`, after the rows `parser` read, as plain
// records straight into `table`, with no piece of its own to copy: what one thread
// does. False, `table` then half filled, where a single pass must decide.
bool readRestDirectly(std::string_view text, std::size_t restStart, char delimiter, const Parser& parser,
                      CsvTable& table) {
  const std::string_view rest = text.substr(restStart);
  const std::size_t rowsBefore = table.rowCount, jumpsBefore = table.lineJumps.size();
  const std::uint64_t linesBefore = parser.position.line - 1;
  if (rowsBefore > 0) {
    // Room for what the first rows foretell of the rest, and a quarter more, within what
    // the rest can hold (a row takes a byte a column at least): a column that outgrows
    // it grows as any does, and room never written costs no memory.
    const double more = 1.25 * double(rest.size()) / double(restStart);
    const std::size_t ncols = table.columns.size();
    for (std::size_t c = 0; c < ncols; ++c) {
      const std::size_t cells = std::min(rest.size() / ncols + 1, std::size_t(double(rowsBefore) * more) + 64);
      const std::size_t bytes = std::min(rest.size(), std::size_t(double(table.columns[c].byteSize()) * more) + 64);
      table.columns[c].reserve(table.columns[c].size() + cells, table.columns[c].byteSize() + bytes);
      table.quoted[c].reserve(table.quoted[c].size() + cells);
    }
  }
  PlainRecordsRead plain;
  if (!readPlainRecords(rest, delimiter, true, table, plain)) return false;
  // The rows' jumps were counted in `rest`, its first row a jump.
  for (std::size_t k = jumpsBefore; k < table.lineJumps.size(); ++k) {
    table.lineJumps[k].first += rowsBefore;
    table.lineJumps[k].second += linesBefore;
  }
  if (rowsBefore > 0 && jumpsBefore < table.lineJumps.size() && table.lineJumps[jumpsBefore].first == rowsBefore &&
      table.lineJumps[jumpsBefore].second == parser.lastRowLine + 1)
    table.lineJumps.erase(table.lineJumps.begin() + std::ptrdiff_t(jumpsBefore));
  return true;
}

// The delimiters that leave quotes and line breaks to mean what the cuts take them for.
bool cuttable(char delimiter) { return delimiter != '"' && delimiter != '\r' && delimiter != '\n'; }

// Reads the whole input, then parses it in pieces on the pool.
bool readInPieces(ByteSource& input, const CsvOptions& options, std::uint64_t expected, CsvTable& table,
                  std::string& message) {
  const std::string& source = input.name();
  // The size is what the source expects; a file that grows meanwhile is read to its end.
  std::vector<char, BulkAllocator<char>> buffer;
  buffer.resize(std::size_t(std::max<std::uint64_t>(expected, FILE_KIND_BYTES)) + 1);
  // With several threads, the page faults of one filling thread delay the others'
  // (BulkAllocator.h).
  const bool severalThreads = options.pool->threads() > 1;
  if (severalThreads) adviseHugePages(buffer.data(), buffer.size());
  std::size_t used = 0;
  for (;;) {
    if (used == buffer.size()) buffer.resize(buffer.size() * 2);
    int error = 0;
    const long n = input.read(buffer.data() + used, std::min(buffer.size() - used, std::size_t(64) << 20), error);
    if (n < 0) {
      message = source + ": " + input.readFailure(error);
      return false;
    }
    if (n == 0) break;
    used += std::size_t(n);
    if (options.progress) options.progress(used);
  }
  std::string_view text(buffer.data(), used);
  const std::string head(text.substr(0, FILE_KIND_BYTES));
  if (!text.empty() && notATable(source, head, false, message)) return false;
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);

  WorkPool& pool = *options.pool;
  const std::size_t chunk = options.chunkBytes != 0 ? options.chunkBytes : pieceBytes(text.size(), pool.threads());
  // The first piece is small: it is read alone, for the header.
  std::vector<std::size_t> starts = recordCuts(text, std::min<std::size_t>(chunk, std::size_t(1) << 16), chunk, pool);
  starts.insert(starts.begin(), 0);
  starts.push_back(text.size());
  const std::size_t pieces = starts.size() - 1;

  // Up to the header's end, the pieces are read in one pass, as a stream is.
  Pass pass(options, table);
  std::size_t next = 0;
  while (next < pieces && !pass.parser.haveHeader) {
    const bool fed = pass.feed(text.data() + starts[next], starts[next + 1] - starts[next]);
    ++next;
    if (!fed || (next == pieces && !pass.finish())) {
      message = failureMessage(pass.parser, source, head);
      return false;
    }
  }
  if (!pass.parser.haveHeader) {
    message = positionPrefix(source, SourcePosition()) + "the input is empty; it needs a header row naming the columns";
    return false;
  }
  if (next == pieces) return true;
  auto inOnePass = [&] {
    // The cuts rest on the quotes meaning what RFC 4180 says; should a piece not end
    // where a record does, the single pass decides.
    MemorySource again(std::string_view(buffer.data(), used), source);
    CsvOptions once = options;
    once.pool = nullptr;
    once.progress = nullptr;
    table = CsvTable();
    table.source = source;
    table.delimiter = options.delimiter;
    return readInOnePass(again, once, table, message);
  };
  if (!pass.endsAtRecord()) return inOnePass();
  if (pool.threads() == 1)
    return readRestDirectly(text, starts[next], options.delimiter, pass.parser, table) || inOnePass();

  const std::size_t ncols = table.columns.size();
  std::vector<Piece> results(pieces - next);
  // Pieces after one that failed need no reading: its message is the one given.
  std::atomic<std::size_t> firstFailed{results.size()};
  // Room for as many cells as a piece can hold (a row takes a byte a column at least)
  // and twice a column's share of its bytes, so that columns seldom move as they grow;
  // only the pages written are ever touched. It is taken here, on the caller's thread,
  // so that the memory goes back where the later steps take theirs from, rather than
  // staying with the pool's threads once the pieces are joined.
  for (std::size_t i = 0; i < results.size(); ++i) {
    CsvTable& part = results[i].table;
    const std::size_t length = starts[next + i + 1] - starts[next + i];
    part.columns.resize(ncols);
    part.quoted.resize(ncols);
    for (std::size_t c = 0; c < ncols; ++c) {
      part.columns[c].reserve(length / ncols + 1, 2 * (length / ncols) + 64);
      part.quoted[c].reserve(length / ncols + 1);
    }
  }
  pool.forEach(results.size(), [&](std::size_t i) {
    if (i > firstFailed.load(std::memory_order_relaxed)) return;
    Piece& piece = results[i];
    const std::size_t at = next + i;
    const std::size_t length = starts[at + 1] - starts[at];
    const bool last = at + 1 == pieces;
    PlainRecordsRead plain;
    if (readPlainRecords(text.substr(starts[at], length), options.delimiter, last, piece.table, plain)) {
      piece.lines = plain.lines;
      piece.lastRowLine = plain.lastRowLine;
      return;
    }
    // Something else than plain records: libcsv reads the piece again, and tells why.
    piece.table.columns.assign(ncols, TextColumn());
    piece.table.quoted.assign(ncols, std::vector<bool>());
    piece.table.rowCount = 0;
    piece.table.lineJumps.clear();
    Pass part(options, piece.table);
    Parser& parser = part.parser;
    parser.haveHeader = true;
    const bool read = part.feed(text.data() + starts[at], starts[at + 1] - starts[at]) && (!last || part.finish());
    if (!read) {
      piece.failed = true;
      piece.notText = parser.notText;
      piece.failPlace = parser.failPlace;
      piece.failWhat = parser.failWhat;
      std::size_t seen = firstFailed.load(std::memory_order_relaxed);
      while (i < seen && !firstFailed.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
      }
      return;
    }
    piece.endsAtRecord = last || part.endsAtRecord();
    piece.lines = parser.position.line - 1;
    piece.lastRowLine = parser.lastRowLine;
  });

  std::uint64_t linesBefore = pass.parser.position.line - 1;
  std::uint64_t lastRowLine = pass.parser.lastRowLine;
  std::size_t rows = table.rowCount;
  for (Piece& piece : results) {
    if (piece.failed) {
      message = failureMessage(source, piece.failPlace, linesBefore, piece.failWhat, piece.notText, head);
      return false;
    }
    if (!piece.endsAtRecord) return inOnePass();
    for (const auto& [row, line] : piece.table.lineJumps) {
      // A piece counts its first row as a jump: it does not know the row before.
      if (row == 0 && rows > 0 && line + linesBefore == lastRowLine + 1) continue;
      table.lineJumps.emplace_back(rows + row, line + linesBefore);
    }
    if (piece.table.rowCount > 0) lastRowLine = piece.lastRowLine + linesBefore;
    rows += piece.table.rowCount;
    linesBefore += piece.lines;
  }

  // Each piece's part of a column is copied to its place by an item of its own; each
  // column's quotes, bits that pieces cannot write side by side, by one item a column.
  const std::size_t parts = results.size();
  std::vector<std::size_t> firstCell(parts * ncols), firstByte(parts * ncols);
  for (std::size_t c = 0; c < ncols; ++c) {
    std::size_t cells = table.columns[c].size(), bytes = table.columns[c].byteSize();
    for (std::size_t i = 0; i < parts; ++i) {
      firstCell[i * ncols + c] = cells;
      firstByte[i * ncols + c] = bytes;
      cells += results[i].table.columns[c].size();
      bytes += results[i].table.columns[c].byteSize();
    }
    // Taken on the caller's thread, as the pieces' room was; only the copies touch it.
    table.columns[c].reserve(cells, bytes);
    if (severalThreads) table.columns[c].adviseHugePages();
    table.columns[c].growUnfilled(cells - table.columns[c].size(), bytes - table.columns[c].byteSize());
    table.quoted[c].reserve(cells);
  }
  // The input's bytes are freed beside the copies, by an item of their own.
  pool.forEach(ncols + 1 + parts * ncols, [&](std::size_t task) {
    if (task < ncols) {
      for (Piece& piece : results) {
        table.quoted[task].insert(table.quoted[task].end(), piece.table.quoted[task].begin(),
                                  piece.table.quoted[task].end());
        std::vector<bool>().swap(piece.table.quoted[task]);
      }
    } else if (task == ncols) {
      std::vector<char, BulkAllocator<char>>().swap(buffer);
    } else {
      const std::size_t at = task - ncols - 1;
      TextColumn& part = results[at / ncols].table.columns[at % ncols];
      table.columns[at % ncols].place(part, firstCell[at], firstByte[at]);
      part.release();
    }
  });
  table.rowCount = rows;
  return true;
}

}  // namespace

std::uint64_t CsvTable::rowLine(std::size_t row) const {
  auto it =
      std::upper_bound(lineJumps.begin(), lineJumps.end(), row,
                       [](std::size_t r, const std::pair<std::size_t, std::uint64_t>& jump) { return r < jump.first; });
  if (it == lineJumps.begin()) return row + 2;
  --it;
  return it->second + (row - it->first);
}

std::string CsvTable::columnList() const {
  std::vector<std::string_view> names;
  names.reserve(columns.size());
  for (const TextColumn& column : columns) names.push_back(column.name);
  return nameList(names);
}

SourcePosition CsvTable::cellPosition(std::size_t row, std::size_t column) const {
  SourcePosition position;
  position.line = rowLine(row);
  std::size_t written = sourceRows.empty() ? row : sourceRows[row];
  for (std::size_t k = 0; k < column && k < columns.size(); ++k) {
    bool split = k < writtenCells.size() && writtenCells[k].size() > 0;
    std::string_view text = split ? writtenCells[k].cell(written) : columns[k].cell(row);
    advanceOverCell(text, wasQuoted(row, k), position);
    ++position.column;
  }
  return position;
}

int CsvTable::findColumn(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name == name) return int(i);
  return -1;
}

bool readCsv(ByteSource& input, const CsvOptions& options, CsvTable& table, std::string& message) {
  table = CsvTable();
  table.source = input.name();
  table.delimiter = options.delimiter;
  if (options.pool != nullptr && cuttable(options.delimiter)) {
    if (std::optional<std::uint64_t> whole = input.wholeSize())
      return readInPieces(input, options, *whole, table, message);
  }
  return readInOnePass(input, options, table, message);
}

}  // namespace dyadform
