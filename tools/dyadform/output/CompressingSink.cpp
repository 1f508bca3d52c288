/*
 * Compresses what is written to it and passes the result to another sink. write() steps the
 * encoder over the input, and drain() empties the encoder's buffer into the target whenever it is
 * full. Each codec's step() translates its library's progress counts and status codes into one
 * contract: advance the input, grow `used`, report the end. Output may stay in the buffer or
 * inside the codec between writes, so finish() has to come last, once, to close the stream and
 * drain the rest.
 */
#include "output/CompressingSink.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace dyadform {

// One codec's encoder, stepped over a window of input into the sink's buffer.
class CompressingSink::Encoder {
 public:
  // write() and finish() compare `used` with this to tell a full buffer, so each step must be
  // given exactly the room that is left.
  static constexpr std::size_t CAPACITY = std::size_t(256) << 10;
  Encoder() : buffer(new unsigned char[CAPACITY]) {}
  virtual ~Encoder() = default;
  // Takes input from `in` (all of it, unless the buffer fills) or, with `in` null, ends
  // the stream; answers false on the codec's failure. Sets `done` once the stream's end
  // is all in the buffer.
  virtual bool step(const unsigned char*& in, std::size_t& inLeft, bool finishing, bool& done) = 0;
  // Set by the constructors once the library has accepted its settings; write() and finish() test
  // it before the first step.
  bool ready = false;
  std::unique_ptr<unsigned char[]> buffer;
  std::size_t used = 0;
};

namespace {

// zlib and bzlib count in unsigned int. A larger size is clipped to UINT_MAX, and the caller's
// loop offers the rest in later steps.
unsigned window(std::size_t size) { return unsigned(std::min<std::size_t>(size, UINT_MAX)); }

class GzipEncoder : public CompressingSink::Encoder {
 public:
  GzipEncoder() {
    std::memset(&z, 0, sizeof z);
    // Adding 16 to the window bits asks zlib for a gzip header and trailer instead of its own. The
    // zeroed struct above selects the default allocators.
    ready = deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~GzipEncoder() override {
    if (ready) deflateEnd(&z);
  }
  bool step(const unsigned char*& in, std::size_t& inLeft, bool finishing, bool& done) override {
    z.next_in = const_cast<unsigned char*>(in);
    z.avail_in = window(inLeft);
    z.next_out = buffer.get() + used;
    z.avail_out = window(CAPACITY - used);
    unsigned inBefore = z.avail_in, outBefore = z.avail_out;
    int status = deflate(&z, finishing ? Z_FINISH : Z_NO_FLUSH);
    in += inBefore - z.avail_in;
    inLeft -= inBefore - z.avail_in;
    used += outBefore - z.avail_out;
    done = status == Z_STREAM_END;
    // Z_BUF_ERROR only says that no progress was possible in this call; the stream can still go
    // on.
    return status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR;
  }

 private:
  z_stream z;
};

class ZstdEncoder : public CompressingSink::Encoder {
 public:
  ZstdEncoder() : stream(ZSTD_createCCtx()) {
    // The checksum flag adds a checksum of the content to the frame, which the library leaves out
    // by default.
    ready = stream != nullptr && !ZSTD_isError(ZSTD_CCtx_setParameter(stream, ZSTD_c_compressionLevel, 3)) &&
            !ZSTD_isError(ZSTD_CCtx_setParameter(stream, ZSTD_c_checksumFlag, 1));
  }
  ~ZstdEncoder() override { ZSTD_freeCCtx(stream); }
  bool step(const unsigned char*& in, std::size_t& inLeft, bool finishing, bool& done) override {
    ZSTD_inBuffer input{in, inLeft, 0};
    ZSTD_outBuffer output{buffer.get() + used, CAPACITY - used, 0};
    std::size_t left = ZSTD_compressStream2(stream, &output, &input, finishing ? ZSTD_e_end : ZSTD_e_continue);
    in += input.pos;
    inLeft -= input.pos;
    used += output.pos;
    if (ZSTD_isError(left)) return false;
    // When ending, the return value is a count of bytes still to be flushed, so only 0 means the
    // frame is complete. While continuing it is a mere hint and says nothing about the end.
    done = finishing && left == 0;
    return true;
  }

 private:
  ZSTD_CCtx* stream;
};

class XzEncoder : public CompressingSink::Encoder {
 public:
  XzEncoder() : z(LZMA_STREAM_INIT) { ready = lzma_easy_encoder(&z, LZMA_PRESET_DEFAULT, LZMA_CHECK_CRC64) == LZMA_OK; }
  // lzma_end accepts a stream that was only initialised, so `ready` need not be checked as for
  // zlib and bzlib.
  ~XzEncoder() override { lzma_end(&z); }
  bool step(const unsigned char*& in, std::size_t& inLeft, bool finishing, bool& done) override {
    z.next_in = in;
    z.avail_in = inLeft;
    z.next_out = buffer.get() + used;
    z.avail_out = CAPACITY - used;
    std::size_t outBefore = z.avail_out;
    lzma_ret status = lzma_code(&z, finishing ? LZMA_FINISH : LZMA_RUN);
    in = z.next_in;
    inLeft = z.avail_in;
    used += outBefore - z.avail_out;
    done = status == LZMA_STREAM_END;
    return status == LZMA_OK || status == LZMA_STREAM_END || status == LZMA_BUF_ERROR;
  }

 private:
  lzma_stream z;
};

class Bzip2Encoder : public CompressingSink::Encoder {
 public:
  Bzip2Encoder() {
    std::memset(&z, 0, sizeof z);
    ready = BZ2_bzCompressInit(&z, 9, 0, 0) == BZ_OK;
  }
  ~Bzip2Encoder() override {
    if (ready) BZ2_bzCompressEnd(&z);
  }
  bool step(const unsigned char*& in, std::size_t& inLeft, bool finishing, bool& done) override {
    z.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
    z.avail_in = window(inLeft);
    z.next_out = reinterpret_cast<char*>(buffer.get() + used);
    z.avail_out = window(CAPACITY - used);
    unsigned inBefore = z.avail_in, outBefore = z.avail_out;
    int status = BZ2_bzCompress(&z, finishing ? BZ_FINISH : BZ_RUN);
    in += inBefore - z.avail_in;
    inLeft -= inBefore - z.avail_in;
    used += outBefore - z.avail_out;
    done = status == BZ_STREAM_END;
    // BZ_FINISH_OK means that more output is waiting for room; BZ_STREAM_END comes with the last
    // of it.
    return status == BZ_RUN_OK || status == BZ_FINISH_OK || status == BZ_STREAM_END;
  }

 private:
  bz_stream z;
};

std::unique_ptr<CompressingSink::Encoder> makeEncoder(Compression compression) {
  switch (compression) {
    case Compression::GZIP: return std::make_unique<GzipEncoder>();
    case Compression::ZSTD: return std::make_unique<ZstdEncoder>();
    case Compression::XZ: return std::make_unique<XzEncoder>();
    case Compression::BZIP2: return std::make_unique<Bzip2Encoder>();
    case Compression::NONE: break;
  }
  // A null encoder makes write() and finish() fail rather than pass bytes through uncompressed.
  return nullptr;
}

}  // namespace

CompressingSink::CompressingSink(ByteSink& sink, Compression compression)
    : ByteSink(sink.name()), target(sink), encoder(makeEncoder(compression)) {}

CompressingSink::~CompressingSink() = default;

bool CompressingSink::drain(int& error) {
  if (encoder->used == 0) return true;
  if (!target.write(reinterpret_cast<const char*>(encoder->buffer.get()), encoder->used, error)) return false;
  // Reset only after the target took everything; a failed write leaves the count as it was.
  encoder->used = 0;
  return true;
}

bool CompressingSink::write(const char* data, std::size_t size, int& error) {
  if (!encoder || !encoder->ready) {
    error = ENOMEM;
    return false;
  }
  const unsigned char* in = reinterpret_cast<const unsigned char*>(data);
  std::size_t left = size;
  // A step usually takes all the input, and the loop repeats when the output buffer filled first.
  // An empty write does nothing.
  while (left > 0) {
    bool done = false;
    if (!encoder->step(in, left, false, done)) {
      error = EIO;
      return false;
    }
    // A partly filled buffer is kept for the next write, so the target receives large blocks
    // however small the writes are.
    if (encoder->used == Encoder::CAPACITY && !drain(error)) return false;
  }
  return true;
}

bool CompressingSink::finish(int& error) {
  if (!encoder || !encoder->ready) {
    error = ENOMEM;
    return false;
  }
  const unsigned char* none = nullptr;
  std::size_t empty = 0;
  // Each pass asks for the end again with no input, as the codecs expect until they report it. A
  // tail of 600 KiB leaves in blocks of 256, 256 and 88 KiB.
  for (bool done = false; !done;) {
    if (!encoder->step(none, empty, true, done)) {
      error = EIO;
      return false;
    }
    // The last block is rarely full, so the end of the stream also forces a drain.
    if ((done || encoder->used == Encoder::CAPACITY) && !drain(error)) return false;
  }
  return true;
}

}  // namespace dyadform
