// The codecs' reference libraries called directly, one call a stream, for the suites of
// the command's decoder and encoder: what they read is made, and what they write is
// read, by code that is not theirs. The suites that include this link zlib, libzstd,
// liblzma and libbz2.
#ifndef DYADFORM_REFERENCECODECS_H
#define DYADFORM_REFERENCECODECS_H

#include "model/Compression.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <string>

namespace dyadform::testing {

// `text` as one stream of `codec` (not NONE), at the tools' default levels.
inline std::string referenceEncode(Compression codec, const std::string& text) {
  std::string out;
  switch (codec) {
    case Compression::GZIP: {
      z_stream z{};
      // 15 asks for the largest window, 32 KB, and the added 16 makes zlib write a gzip header and
      // trailer in place of its own.
      deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
      // The output gets its upper bound at once, because the single deflate call with Z_FINISH can
      // only finish the stream when everything fits.
      out.resize(deflateBound(&z, uLong(text.size())) + 64);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
      z.avail_in = uInt(text.size());
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = uInt(out.size());
      deflate(&z, Z_FINISH);
      out.resize(z.total_out);
      deflateEnd(&z);
      break;
    }
    case Compression::ZSTD: {
      out.resize(ZSTD_compressBound(text.size()));
      // The inner call writes into the full bound first; its return value, the real length, then
      // cuts the string down.
      out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3));
      break;
    }
    case Compression::XZ: {
      out.resize(lzma_stream_buffer_bound(text.size()));
      std::size_t written = 0;
      // written is the position in the output: it goes in as 0 and comes back as the stream's
      // length.
      lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                              reinterpret_cast<uint8_t*>(out.data()), &written, out.size());
      out.resize(written);
      break;
    }
    case Compression::BZIP2: {
      // libbz2 asks for room of one percent more than the input plus 600 bytes. size goes in as
      // that capacity and comes back as the length used.
      unsigned int size = static_cast<unsigned int>(text.size() + text.size() / 100 + 600);
      out.resize(size);
      BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(text.data()),
                               static_cast<unsigned int>(text.size()), 9, 0, 0);
      out.resize(size);
      break;
    }
    case Compression::NONE: return text;
  }
  return out;
}

// Decodes every stream of `codec` in `bytes`, one after the other, into `text`; false
// when a stream is cut short or corrupt, or when bytes follow that are no stream.
inline bool referenceDecode(Compression codec, const std::string& bytes, std::string& text) {
  text.clear();
  char buffer[1 << 14];
  switch (codec) {
    case Compression::GZIP: {
      std::size_t at = 0;
      // Each pass decodes one gzip member with a fresh state. The body runs at least once, so
      // empty input reaches inflate, finds no stream and gives false.
      do {
        z_stream z{};
        inflateInit2(&z, 15 + 16);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
        z.avail_in = uInt(bytes.size() - at);
        int status = Z_OK;
        while (status == Z_OK) {
          z.next_out = reinterpret_cast<Bytef*>(buffer);
          z.avail_out = sizeof buffer;
          status = inflate(&z, Z_NO_FLUSH);
          text.append(buffer, sizeof buffer - z.avail_out);
          if (status == Z_BUF_ERROR && z.avail_in == 0) break;
        }
        // What inflate left unread belongs to the next member: with 100 bytes and 40 unread, the
        // next pass starts at 60.
        at = bytes.size() - z.avail_in;
        inflateEnd(&z);
        if (status != Z_STREAM_END) return false;
      } while (at < bytes.size());
      return true;
    }
    case Compression::ZSTD: {
      ZSTD_DStream* stream = ZSTD_createDStream();
      ZSTD_initDStream(stream);
      ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
      std::size_t status = 0;
      while (in.pos < in.size) {
        ZSTD_outBuffer out{buffer, sizeof buffer, 0};
        status = ZSTD_decompressStream(stream, &out, &in);
        text.append(buffer, out.pos);
        if (ZSTD_isError(status)) break;
      }
      // All input can be taken in while decoded bytes still wait inside the decoder, so it is
      // called on until the frame ends with 0. For a frame cut short a call yields nothing, which
      // ends the loop with status above 0.
      for (bool more = status != 0 && !ZSTD_isError(status); more;) {
        ZSTD_outBuffer out{buffer, sizeof buffer, 0};
        status = ZSTD_decompressStream(stream, &out, &in);
        text.append(buffer, out.pos);
        more = out.pos > 0 && !ZSTD_isError(status) && status != 0;
      }
      ZSTD_freeDStream(stream);
      // Empty input never enters the loops and leaves status at 0, so it has to be refused by
      // name.
      return !ZSTD_isError(status) && status == 0 && !bytes.empty();
    }
    case Compression::XZ: {
      lzma_stream z = LZMA_STREAM_INIT;
      if (lzma_stream_decoder(&z, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) return false;
      z.next_in = reinterpret_cast<const uint8_t*>(bytes.data());
      z.avail_in = bytes.size();
      lzma_ret status = LZMA_OK;
      while (status == LZMA_OK) {
        z.next_out = reinterpret_cast<uint8_t*>(buffer);
        z.avail_out = sizeof buffer;
        // With LZMA_CONCATENATED the decoder cannot know that no further stream follows until it
        // is told LZMA_FINISH; without it LZMA_STREAM_END would not come.
        status = lzma_code(&z, z.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
        text.append(buffer, sizeof buffer - z.avail_out);
      }
      lzma_end(&z);
      return status == LZMA_STREAM_END;
    }
    case Compression::BZIP2: {
      std::size_t at = 0;
      do {
        bz_stream z{};
        BZ2_bzDecompressInit(&z, 0, 0);
        z.next_in = const_cast<char*>(bytes.data() + at);
        z.avail_in = static_cast<unsigned int>(bytes.size() - at);
        int status = BZ_OK;
        while (status == BZ_OK) {
          z.next_out = buffer;
          z.avail_out = sizeof buffer;
          status = BZ2_bzDecompress(&z);
          text.append(buffer, sizeof buffer - z.avail_out);
          // libbz2 answers BZ_OK, not an error, when it merely lacks input, so a stream cut short
          // would loop forever without this exit.
          if (status == BZ_OK && z.avail_in == 0 && z.avail_out == sizeof buffer) break;
        }
        at = bytes.size() - z.avail_in;
        BZ2_bzDecompressEnd(&z);
        if (status != BZ_STREAM_END) return false;
      } while (at < bytes.size());
      return true;
    }
    case Compression::NONE: text = bytes; return true;
  }
  return false;
}

}  // namespace dyadform::testing

#endif
