#include "input/FileKind.h"

#include <algorithm>
#include <cstring>

namespace dyadform {

namespace {

struct Sign {
  std::size_t offset;
  const char* bytes;
  std::size_t length;
  // Whether a text could start so (see the header).
  bool textLike;
  const char* what;
  const char* advice;
};

// Longer signs first where one starts another (UTF-32 before UTF-16).
const Sign SIGNS[] = {
    {0,
     "\x7f"
     "ELF",
     4, false, "an ELF program or shared library", "name the table's file, not a program"},
    {0, "MZ\x90\x00", 4, false, "a Windows program", "name the table's file, not a program"},
    {0, "\xcf\xfa\xed\xfe", 4, false, "a macOS program", "name the table's file, not a program"},
    {0, "\xce\xfa\xed\xfe", 4, false, "a macOS program", "name the table's file, not a program"},
    {0, "\xca\xfe\xba\xbe", 4, false, "a macOS program or a Java class", "name the table's file, not a program"},
    {0, "PK\x03\x04", 4, false, "a zip archive (as .xlsx, .ods and .docx files are)",
     "if it holds a CSV file, take it out first (unzip -l FILE lists what it holds, unzip -p FILE NAME > table.csv "
     "writes one); if it is a spreadsheet, save the sheet as CSV from the program that made it"},
    {0, "PK\x05\x06", 4, false, "an empty zip archive", "name the table's file"},
    {0, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8, false, "a Microsoft Office file of the older kind (.xls, .doc)",
     "save the sheet as CSV from the program that made it"},
    {0, "7z\xbc\xaf\x27\x1c", 6, false, "a 7-Zip archive", "take the table out of it first (7z x FILE)"},
    {0, "Rar!\x1a\x07", 6, false, "a RAR archive", "take the table out of it first (unrar x FILE)"},
    {257, "ustar", 5, false, "a tar archive", "take the table out of it first (tar -xf FILE)"},
    {0, "\x04\x22\x4d\x18", 4, false, "compressed with lz4, which this command does not read",
     "decompress it first (lz4 -d FILE table.csv), or compress it with gzip, zstd, xz or bzip2"},
    {0, "\x1f\x9d", 2, false, "compressed with compress (.Z), which this command does not read",
     "decompress it first (gzip -dc FILE > table.csv reads it)"},
    {0, "LZIP", 4, true, "compressed with lzip, which this command does not read",
     "decompress it first (lzip -dc FILE > table.csv)"},
    {0, "SQLite format 3\0", 16, false, "an SQLite database",
     "write one of its tables as CSV first (sqlite3 -header -csv FILE 'SELECT * FROM name' > table.csv)"},
    {0, "PAR1", 4, true, "a Parquet file", "write it as CSV first, with a Parquet reader"},
    {0, "%PDF-", 5, true, "a PDF document", "export the table as CSV from the program that made it"},
    {0, "\x89PNG\r\n\x1a\n", 8, false, "a PNG image", "name the table's file"},
    {0, "\xff\xd8\xff", 3, false, "a JPEG image", "name the table's file"},
    {0, "GIF8", 4, true, "a GIF image", "name the table's file"},
    {0, "\xff\xfe\x00\x00", 4, false, "UTF-32 text (little-endian)",
     "convert it to UTF-8 first (iconv -f UTF-32 -t UTF-8 FILE > table.csv)"},
    {0, "\x00\x00\xfe\xff", 4, false, "UTF-32 text (big-endian)",
     "convert it to UTF-8 first (iconv -f UTF-32 -t UTF-8 FILE > table.csv)"},
    {0, "\xff\xfe", 2, false, "UTF-16 text (little-endian)",
     "convert it to UTF-8 first (iconv -f UTF-16 -t UTF-8 FILE > table.csv)"},
    {0, "\xfe\xff", 2, false, "UTF-16 text (big-endian)",
     "convert it to UTF-8 first (iconv -f UTF-16 -t UTF-8 FILE > table.csv)"},
};

// UTF-16 without a byte-order mark, as some programs write it: text of mostly ASCII
// letters has a NUL beside each, on the same side every time. `zeroFirst`: big-endian.
bool utf16WithoutMark(const unsigned char* bytes, std::size_t size, bool zeroFirst) {
  std::size_t pairs = std::min(size, std::size_t(64)) / 2;
  if (pairs < 2) return false;
  for (std::size_t k = 0; k < pairs; ++k) {
    unsigned char zero = bytes[2 * k + (zeroFirst ? 0 : 1)];
    unsigned char letter = bytes[2 * k + (zeroFirst ? 1 : 0)];
    if (zero != 0 || letter == 0) return false;
  }
  return true;
}

// Whether the bytes after a UTF-16 byte-order mark read as UTF-16 text: whole units (an
// even count, when the `size` bytes are the whole file), surrogates in pairs, hardly any
// control characters, and some characters of ASCII, as a table's delimiters and line
// breaks are. Latin-1 text that starts with "\xff\xfe" ("ÿþ") holds no NUL, so none of
// its pairs of bytes reads as an ASCII character.
bool utf16Text(const unsigned char* bytes, std::size_t size, bool bigEndian) {
  const bool whole = size < FILE_KIND_BYTES;
  if (whole && size % 2 != 0) return false;
  const std::size_t units = size / 2 - 1;
  // The mark alone: an empty text.
  if (units == 0) return true;
  auto unit = [&](std::size_t k) {
    const unsigned char* p = bytes + 2 + 2 * k;
    return bigEndian ? unsigned(p[0]) << 8 | p[1] : unsigned(p[1]) << 8 | p[0];
  };
  std::size_t ascii = 0, controls = 0;
  for (std::size_t k = 0; k < units; ++k) {
    const unsigned c = unit(k);
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A first half: its second must follow, unless the bytes looked at end between them.
      if (k + 1 == units) return !whole && ascii > 0 && controls * 20 < units;
      const unsigned next = unit(++k);
      if (next < 0xDC00 || next > 0xDFFF) return false;
      continue;
    }
    if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) return false;
    if (c >= 0x80) continue;
    ++ascii;
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) ++controls;
  }
  return ascii > 0 && controls * 20 < units;
}

bool isUtf16Mark(const Sign& sign) {
  return sign.length == 2 &&
         (std::memcmp(sign.bytes, "\xff\xfe", 2) == 0 || std::memcmp(sign.bytes, "\xfe\xff", 2) == 0);
}

}  // namespace

bool fileKind(const unsigned char* bytes, std::size_t size, bool failedAsText, FileKind& kind) {
  for (const Sign& sign : SIGNS) {
    if (sign.textLike && !failedAsText) continue;
    if (size < sign.offset + sign.length || std::memcmp(bytes + sign.offset, sign.bytes, sign.length) != 0) continue;
    // The mark of UTF-16 is also "ÿþ" or "þÿ" in Latin-1: it counts only before UTF-16 text.
    if (isUtf16Mark(sign) && !utf16Text(bytes, size, bytes[0] == 0xfe)) continue;
    kind = FileKind{sign.what, sign.advice};
    return true;
  }
  for (bool bigEndian : {false, true}) {
    if (!utf16WithoutMark(bytes, size, bigEndian)) continue;
    std::string form = bigEndian ? "UTF-16BE" : "UTF-16LE";
    kind =
        FileKind{std::string("UTF-16 text (") + (bigEndian ? "big" : "little") + "-endian, without a byte-order mark)",
                 "convert it to UTF-8 first (iconv -f " + form + " -t UTF-8 FILE > table.csv)"};
    return true;
  }
  return false;
}

bool looksBinary(const unsigned char* bytes, std::size_t size) {
  std::size_t controls = 0;
  for (std::size_t k = 0; k < size; ++k) {
    unsigned char c = bytes[k];
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) ++controls;
  }
  // A text table holds hardly any; random bytes hold one in eight.
  return size >= 16 && controls * 20 >= size;
}

}  // namespace dyadform
