#include "model/Compression.h"

#include <cctype>
#include <cstring>

namespace dyadform {

namespace {

struct Extension {
  const char* suffix;
  Compression compression;
};
constexpr Extension EXTENSIONS[] = {
    {".gz", Compression::GZIP}, {".zst", Compression::ZSTD}, {".xz", Compression::XZ}, {".bz2", Compression::BZIP2}};

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() <= suffix.size()) return false;
  std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
  return true;
}

}  // namespace

const char* compressionName(Compression compression) {
  switch (compression) {
    case Compression::GZIP: return "gzip";
    case Compression::ZSTD: return "zstd";
    case Compression::XZ: return "xz";
    case Compression::BZIP2: return "bzip2";
    case Compression::NONE: break;
  }
  return "none";
}

bool parseCompression(std::string_view name, Compression& compression) {
  if (name == "none") {
    compression = Compression::NONE;
  } else if (name == "gzip" || name == "gz") {
    compression = Compression::GZIP;
  } else if (name == "zstd" || name == "zst") {
    compression = Compression::ZSTD;
  } else if (name == "xz") {
    compression = Compression::XZ;
  } else if (name == "bzip2" || name == "bz2") {
    compression = Compression::BZIP2;
  } else {
    return false;
  }
  return true;
}

Compression compressionFromPath(std::string_view path) {
  for (const Extension& extension : EXTENSIONS)
    if (endsWithNoCase(path, extension.suffix)) return extension.compression;
  return Compression::NONE;
}

const char* compressionExtension(Compression compression) {
  for (const Extension& extension : EXTENSIONS)
    if (extension.compression == compression) return extension.suffix;
  return "";
}

std::string_view withoutCompressionExtension(std::string_view path) {
  for (const Extension& extension : EXTENSIONS)
    if (endsWithNoCase(path, extension.suffix)) return path.substr(0, path.size() - std::strlen(extension.suffix));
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
