// Compressed tables, read as the text they hold.
//
// decompressing() looks at the first bytes of a source, not at its name: gzip (several
// members one after the other, as `cat a.gz b.gz` makes, read as one text), zstd (any
// number of frames), xz (concatenated streams and their padding) and bzip2 (several
// streams, as parallel compressors write) are decoded by their reference libraries
// (zlib, libzstd, liblzma, libbz2); anything else is passed through unchanged. The
// decoded text is what the CSV reader sees, so the lines and columns of its messages are
// those of the decompressed text.
//
// A stream that stops before its end (a truncated file), that fails its checks (a
// corrupt file), or that is followed by bytes of another kind, is a read failure whose
// message names the codec, the byte of the compressed file where decoding stopped (for
// a corrupt stream, a bound: zstd checks a block of up to 128 KiB at once, and a gzip
// member's checksum is read at its end) and how much text came before. The text before
// it is delivered first, but the read never ends as if the table were complete.
//
// A zstd frame whose window is larger than libzstd's default limit of 128 MiB (zstd
// --long=28 and more) is refused as zstd's own tool refuses it, saying so and how to
// allow it: DYADFORM_ZSTD_WINDOW_LOG=N in the environment (27 to 31) lets the decoder
// hold a window of up to 2^N bytes. Any other value of that variable (not a number, out
// of that range) is refused when zstd input is met, never left for the default.
//
// Cost: one pass; the decoder's own state (zlib 44 KiB, zstd up to its window of at most
// 128 MiB unless allowed more, xz up to its dictionary, bzip2 under 4 MiB) and one input
// buffer of 256 KiB.
#ifndef DYADFORM_DECOMPRESS_H
#define DYADFORM_DECOMPRESS_H

#include "input/ByteSource.h"
#include "model/Compression.h"

#include <memory>
#include <string>

namespace dyadform {

// The environment variable that raises the zstd window limit (a base-2 logarithm).
constexpr const char* ZSTD_WINDOW_LOG_VARIABLE = "DYADFORM_ZSTD_WINDOW_LOG";

// The base-2 logarithm of the largest zstd window the decoder allows: that of
// ZSTD_WINDOW_LOG_VARIABLE when it is set and not empty, else 27 (libzstd's default).
// Answers false with a message, `log` being 27, when the variable is set to anything but
// a number from 27 to 31.
bool zstdWindowLog(int& log, std::string& message);

// Answers the source of `raw`'s text: a decoder when its first bytes are those of a
// compressed stream (`found` tells which), else `raw` itself behind the bytes looked at.
// Answers null with a message when those first bytes cannot be read, and for zstd input
// when zstdWindowLog() refuses the environment's limit (`found` telling zstd then).
std::unique_ptr<ByteSource> decompressing(std::unique_ptr<ByteSource> raw, std::string& message,
                                          Compression* found = nullptr);

}  // namespace dyadform

#endif
