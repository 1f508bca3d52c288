#include "model/Compression.h"

#include "model/Choices.h"

#include <cstring>

namespace dyadform {

namespace {

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() > suffix.size() && sameNoCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

const std::vector<CompressionInfo>& compressionTable() {
  static const std::vector<CompressionInfo> table = {
      {Compression::GZIP, "gzip", nullptr, nullptr, ".gz"},   {Compression::ZSTD, "zstd", nullptr, nullptr, ".zst"},
      {Compression::XZ, "xz", nullptr, nullptr, ".xz"},       {Compression::BZIP2, "bzip2", nullptr, nullptr, ".bz2"},
      {Compression::NONE, "none", nullptr, nullptr, nullptr},
  };
  return table;
}

const char* compressionName(Compression compression) { return choiceRow(compressionTable(), compression).name; }

bool parseCompression(std::string_view name, Compression& compression) {
  for (const CompressionInfo& row : compressionTable()) {
    if (name == row.name || (row.extension != nullptr && name == row.extension + 1)) {
      compression = row.value;
      return true;
    }
  }
  return false;
}

Compression compressionFromPath(std::string_view path) {
  for (const CompressionInfo& row : compressionTable())
    if (row.extension != nullptr && endsWithNoCase(path, row.extension)) return row.value;
  return Compression::NONE;
}

const char* compressionExtension(Compression compression) {
  const char* extension = choiceRow(compressionTable(), compression).extension;
  return extension != nullptr ? extension : "";
}

std::string_view withoutCompressionExtension(std::string_view path) {
  for (const CompressionInfo& row : compressionTable())
    if (row.extension != nullptr && endsWithNoCase(path, row.extension))
      return path.substr(0, path.size() - std::strlen(row.extension));
  return path;
}

Compression compressionOf(const unsigned char* bytes, std::size_t size) {
  auto starts = [&](const char* magic, std::size_t length) {
    return size >= length && std::memcmp(bytes, magic, length) == 0;
  };
  // gzip: the magic and the one method it defines, deflate.
  if (starts("\x1f\x8b\x08", 3)) return Compression::GZIP;
  // A zstd frame; a stream may also open with a skippable frame (magic 0x184D2A5?).
  if (starts("\x28\xb5\x2f\xfd", 4)) return Compression::ZSTD;
  if (size >= 4 && (bytes[0] & 0xf0) == 0x50 && bytes[1] == 0x2a && bytes[2] == 0x4d && bytes[3] == 0x18)
    return Compression::ZSTD;
  constexpr unsigned char XZ_MAGIC[6] = {0xfd, '7', 'z', 'X', 'Z', 0x00};
  if (size >= 6 && std::memcmp(bytes, XZ_MAGIC, 6) == 0) return Compression::XZ;
  // "BZh", the block size, then the magic of a first block (the digits of pi) or of the
  // end of an empty stream (those of the square root of pi): a table whose header
  // happens to start with "BZh1" is not taken for one.
  if (size >= 10 && starts("BZh", 3) && bytes[3] >= '1' && bytes[3] <= '9' &&
      (std::memcmp(bytes + 4, "\x31\x41\x59\x26\x53\x59", 6) == 0 ||
       std::memcmp(bytes + 4, "\x17\x72\x45\x38\x50\x90", 6) == 0))
    return Compression::BZIP2;
  return Compression::NONE;
}

}  // namespace dyadform
