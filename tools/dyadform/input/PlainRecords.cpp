#include "input/PlainRecords.h"

#include "model/Utf8.h"

#include <string>

namespace dyadform {

namespace {

// Whether the bytes are UTF-8, as the reader requires of every cell.
bool wellFormed(const char* begin, const char* end) {
  const auto* p = reinterpret_cast<const unsigned char*>(begin);
  const auto* stop = reinterpret_cast<const unsigned char*>(end);
  while (p < stop) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const std::size_t n = utf8SequenceLength(p, stop);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

// Walks the records of `text`, handing each cell, unquoted, to `sink.cell(field, text,
// length, quoted)` and each row's first line to `sink.row(line, jumped)` (`jumped`: the
// first row, or one not on the line after the row before). The one reading both the
// measuring and the placing pass make, so that both see the same cells.
template <typename Sink>
bool walkPlainRecords(std::string_view text, char delimiter, bool atEnd, std::size_t ncols, Sink& sink,
                      PlainRecordsRead& read) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // The bytes that end an unquoted cell, or that it may not hold.
  bool stops[256] = {};
  for (unsigned char c : {static_cast<unsigned char>(delimiter), static_cast<unsigned char>('\r'),
                          static_cast<unsigned char>('\n'), static_cast<unsigned char>('"')})
    stops[c] = true;
  std::uint64_t line = 1;
  std::uint64_t lastRowLine = 0;
  bool firstRow = true;
  std::string unquoted;
  while (p < end) {
    // A blank line: CRLF is one line break, as a CR or an LF alone is.
    if (*p == '\r' || *p == '\n') {
      p += *p == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 1;
      ++line;
      continue;
    }
    const std::uint64_t rowLine = line;
    std::size_t field = 0;
    for (;;) {
      if (field == ncols) return false;
      if (p < end && *p == '"') {
        const char* start = ++p;
        bool doubled = false;
        bool nonAscii = false;
        for (;;) {
          if (p == end) return false;  // never closed
          const unsigned char c = static_cast<unsigned char>(*p);
          if (c == '"') {
            if (p + 1 < end && p[1] == '"') {
              doubled = true;
              p += 2;
              continue;
            }
            break;
          }
          // Line breaks inside the cell count as between rows.
          if (c == '\r' || (c == '\n' && !(p > start && p[-1] == '\r'))) ++line;
          nonAscii = nonAscii || c >= 0x80;
          ++p;
        }
        if (nonAscii && !wellFormed(start, p)) return false;
        if (doubled) {
          unquoted.clear();
          for (const char* q = start; q < p; ++q) {
            unquoted += *q;
            if (*q == '"') ++q;
          }
          sink.cell(field, unquoted.data(), unquoted.size(), true);
        } else {
          sink.cell(field, start, std::size_t(p - start), true);
        }
        ++p;  // the closing quote
        if (p < end && *p != delimiter && *p != '\r' && *p != '\n') return false;
      } else {
        const char* start = p;
        bool nonAscii = false;
        while (p < end && !stops[static_cast<unsigned char>(*p)]) {
          nonAscii = nonAscii || static_cast<unsigned char>(*p) >= 0x80;
          ++p;
        }
        if (p < end && *p == '"') return false;
        if (nonAscii && !wellFormed(start, p)) return false;
        sink.cell(field, start, std::size_t(p - start), false);
      }
      ++field;
      if (p < end && *p == delimiter) {
        ++p;
        continue;
      }
      break;
    }
    if (field != ncols) return false;
    if (p < end) {
      p += *p == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 1;
      ++line;
    } else if (!atEnd) {
      return false;  // a piece that does not end at a record
    }
    sink.row(rowLine, firstRow || rowLine != lastRowLine + 1);
    firstRow = false;
    lastRowLine = rowLine;
  }
  read.lines = line - 1;
  read.lastRowLine = lastRowLine;
  return true;
}

// The first pass: everything but the cells' bytes, which are only counted.
class Measuring {
 public:
  Measuring(CsvTable& into, std::vector<std::size_t>& columnBytes)
      : table(into), bytes(columnBytes), rowsBefore(into.rowCount) {}
  void cell(std::size_t field, const char*, std::size_t length, bool quoted) {
    bytes[field] += length;
    table.quoted[field].push_back(quoted);
  }
  void row(std::uint64_t line, bool jumped) {
    if (jumped) table.lineJumps.emplace_back(table.rowCount - rowsBefore, line);
    ++table.rowCount;
  }

 private:
  CsvTable& table;
  std::vector<std::size_t>& bytes;
  const std::size_t rowsBefore;
};

// The second pass: the cells' bytes alone, where the first pass made room for them.
class Placing {
 public:
  explicit Placing(std::vector<Texts::Placer>& placers) : columns(placers) {}
  void cell(std::size_t field, const char* text, std::size_t length, bool) { columns[field].append(text, length); }
  void row(std::uint64_t, bool) {}

 private:
  std::vector<Texts::Placer>& columns;
};

}  // namespace

bool measurePlainRecords(std::string_view text, char delimiter, bool atEnd, CsvTable& table, PlainRecordsRead& read) {
  const std::size_t ncols = table.columns.size();
  read.bytes.assign(ncols, 0);
  Measuring sink(table, read.bytes);
  return walkPlainRecords(text, delimiter, atEnd, ncols, sink, read);
}

void placePlainRecords(std::string_view text, char delimiter, bool atEnd, std::vector<Texts::Placer>& columns) {
  Placing sink(columns);
  PlainRecordsRead read;
  walkPlainRecords(text, delimiter, atEnd, columns.size(), sink, read);
}

}  // namespace dyadform
