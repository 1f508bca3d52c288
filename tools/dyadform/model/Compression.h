// The compressed forms the command reads and writes. Input is recognised by its first
// bytes, whatever its name; output is compressed when its name ends in the codec's
// extension, or when asked by name.
#ifndef DYADFORM_COMPRESSION_H
#define DYADFORM_COMPRESSION_H

#include <cstddef>
#include <string_view>

namespace dyadform {

enum class Compression { NONE, GZIP, ZSTD, XZ, BZIP2 };

// "none", "gzip", "zstd", "xz", "bzip2".
const char* compressionName(Compression compression);
// One of those names (also "gz", "zst", "bz2").
bool parseCompression(std::string_view name, Compression& compression);
// The codec whose extension ends `path` (".gz", ".zst", ".xz", ".bz2", any letter case),
// else NONE.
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
