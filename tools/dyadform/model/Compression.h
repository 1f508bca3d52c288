// The compressed forms the command reads and writes, one row each (model/Choices.h).
// Input is recognised by its first bytes, whatever its name; output is compressed when
// its name ends in the codec's extension, or when asked by name. A codec's code is its
// decoder (input/Decompress.cpp) and its encoder (output/CompressingSink.cpp).
#ifndef DYADFORM_COMPRESSION_H
#define DYADFORM_COMPRESSION_H

#include <cstddef>
#include <string_view>
#include <vector>

namespace dyadform {

enum class Compression { NONE, GZIP, ZSTD, XZ, BZIP2 };

struct CompressionInfo {
  Compression value;
  const char* name;
  const char* alias;
  const char* help;
  // The ending of the names of files compressed with it (any letter case), which is
  // also read as its name without the dot ("gz"); null for NONE.
  const char* extension;
};

// Every codec, in the order messages list them, NONE last.
const std::vector<CompressionInfo>& compressionTable();

// "none", "gzip", "zstd", "xz", "bzip2".
const char* compressionName(Compression compression);
// A codec's name or its extension without the dot ("gz").
bool parseCompression(std::string_view name, Compression& compression);
// The codec whose extension ends `path`, else NONE.
Compression compressionFromPath(std::string_view path);
// ".gz", ".zst", ".xz", ".bz2", and "" for NONE.
const char* compressionExtension(Compression compression);
// `path` without that extension, so that the format can be told from what is left
// ("edges.csv.gz" -> "edges.csv").
std::string_view withoutCompressionExtension(std::string_view path);

// The codec whose stream starts with `bytes`, else NONE. It looks at most at the first
// COMPRESSION_MAGIC bytes; fewer than that may be too few to tell.
constexpr std::size_t COMPRESSION_MAGIC = 10;
Compression compressionOf(const unsigned char* bytes, std::size_t size);

}  // namespace dyadform

#endif
