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

}  // namespace

bool readPlainRecords(std::string_view text, char delimiter, bool atEnd, CsvTable& table, PlainRecordsRead& read) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const std::size_t ncols = table.columns.size();
  // The bytes that end an unquoted cell, or that it may not hold.
  bool stops[256] = {};
  for (unsigned char c : {static_cast<unsigned char>(delimiter), static_cast<unsigned char>('\r'),
                          static_cast<unsigned char>('\n'), static_cast<unsigned char>('"')})
    stops[c] = true;
  std::uint64_t line = 1;
  std::uint64_t lastRowLine = 0;
  std::size_t rowsBefore = table.rowCount;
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
      Texts& column = table.columns[field];
      bool quoted = false;
      if (p < end && *p == '"') {
        quoted = true;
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
          column.append(unquoted);
        } else {
          column.append(start, std::size_t(p - start));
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
        column.append(start, std::size_t(p - start));
      }
      table.quoted[field].push_back(quoted);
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
    if (table.rowCount == rowsBefore || rowLine != lastRowLine + 1)
      table.lineJumps.emplace_back(table.rowCount - rowsBefore, rowLine);
    lastRowLine = rowLine;
    ++table.rowCount;
  }
  read.lines = line - 1;
  read.lastRowLine = lastRowLine;
  return true;
}

}  // namespace dyadform
