#include "input/PlainRecords.h"

#include "model/Utf8.h"

#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The bytes at which reading a cell has something to decide: the delimiter, CR, LF, the
// quote, and every byte of a multi-byte character (which the cell's UTF-8 check then
// reads). Found 64 bytes at a time as one bit a byte, so that most cells cost a few
// instructions rather than a branch for each of their bytes.
class Marks {
 public:
  Marks(const char* begin, const char* end, char delimiter)
      : block(begin), stop(end), delim(static_cast<unsigned char>(delimiter)) {
    load(begin);
  }

  // The first marked byte at or after `p` (which never moves back), or the end.
  const char* next(const char* p) {
    for (;;) {
      if (p >= stop) return stop;
      std::size_t offset = std::size_t(p - block);
      if (offset >= 64) {
        load(p);
        offset = 0;
      }
      const std::uint64_t left = bits & (~std::uint64_t(0) << offset);
      if (left != 0) return block + __builtin_ctzll(left);
      p = block + 64;
    }
  }

 private:
  void load(const char* at) {
    block = at;
    const std::size_t available = std::size_t(stop - at);
    if (available >= 64) {
      bits = marksOf(at);
      return;
    }
    // The last bytes: the bits past the end are cleared, whatever the padding matched.
    char tail[64] = {};
    std::memcpy(tail, at, available);
    bits = marksOf(tail) & ((std::uint64_t(1) << available) - 1);
  }

#if defined(__SSE2__)
  std::uint64_t marksOf(const char* at) const {
    const __m128i d = _mm_set1_epi8(static_cast<char>(delim));
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i quote = _mm_set1_epi8('"');
    std::uint64_t result = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
      // A byte of 0x80 or more has its high bit set already.
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, d), _mm_cmpeq_epi8(v, cr)),
                                       _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, quote)), v));
      result |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * k);
    }
    return result;
  }
#else
  std::uint64_t marksOf(const char* at) const {
    std::uint64_t result = 0;
    for (int k = 0; k < 64; ++k) {
      const unsigned char c = static_cast<unsigned char>(at[k]);
      if (c == delim || c == '\r' || c == '\n' || c == '"' || c >= 0x80) result |= std::uint64_t(1) << k;
    }
    return result;
  }
#endif

  const char* block;
  const char* const stop;
  const unsigned char delim;
  std::uint64_t bits = 0;
};

}  // namespace

bool readPlainRecords(std::string_view text, char delimiter, bool atEnd, CsvTable& table, PlainRecordsRead& read) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const std::size_t ncols = table.columns.size();
  Marks marks(p, end, delimiter);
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
          p = marks.next(p);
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
        for (;;) {
          p = marks.next(p);
          if (p == end || *p == delimiter || *p == '\r' || *p == '\n' || *p == '"') break;
          nonAscii = true;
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
