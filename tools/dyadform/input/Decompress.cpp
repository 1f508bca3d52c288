#include "input/Decompress.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace dyadform {

namespace {

// One stream format's decoder, stepped over windows of input and output.
class Codec {
 public:
  enum class Step {
    // Went as far as the windows allow (perhaps nowhere, when it needs more input).
    MORE,
    // A member, frame or stream ended; more may follow.
    END,
    FAILED,
    // A sound stream that asks for more than the decoder allows: `why` says what and how
    // to allow it.
    BEYOND_LIMIT,
  };
  virtual ~Codec() = default;
  // Decodes from `in` into `out`, moving both; `last` says no input follows `in`.
  virtual Step run(const unsigned char*& in, std::size_t& inLeft, unsigned char*& out, std::size_t& outLeft, bool last,
                   std::string& why) = 0;
  // Whether `bytes` open another member (enough of them: the caller offers up to 4).
  virtual bool startsMember(const unsigned char* bytes, std::size_t size) const = 0;
  // Makes ready for the next member.
  virtual bool restart(std::string& why) = 0;
};

// Both limits are unsigned int in zlib and libbz2.
unsigned window(std::size_t size) { return unsigned(std::min<std::size_t>(size, UINT_MAX)); }

class GzipCodec : public Codec {
 public:
  GzipCodec() {
    std::memset(&z, 0, sizeof z);
    // 16 + the largest window: gzip members only, with their header and checks.
    ready = inflateInit2(&z, 16 + MAX_WBITS) == Z_OK;
  }
  ~GzipCodec() override {
    if (ready) inflateEnd(&z);
  }
  Step run(const unsigned char*& in, std::size_t& inLeft, unsigned char*& out, std::size_t& outLeft, bool,
           std::string& why) override {
    if (!ready) {
      why = "zlib could not start: out of memory";
      return Step::FAILED;
    }
    z.next_in = const_cast<unsigned char*>(in);
    z.avail_in = window(inLeft);
    z.next_out = out;
    z.avail_out = window(outLeft);
    unsigned inBefore = z.avail_in, outBefore = z.avail_out;
    int status = inflate(&z, Z_NO_FLUSH);
    in += inBefore - z.avail_in;
    inLeft -= inBefore - z.avail_in;
    out += outBefore - z.avail_out;
    outLeft -= outBefore - z.avail_out;
    switch (status) {
      case Z_OK:
      case Z_BUF_ERROR: return Step::MORE;
      case Z_STREAM_END: return Step::END;
      case Z_MEM_ERROR: why = "out of memory"; return Step::FAILED;
      default: why = z.msg != nullptr ? z.msg : "invalid data"; return Step::FAILED;
    }
  }
  bool startsMember(const unsigned char* bytes, std::size_t size) const override {
    return size >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
  }
  bool restart(std::string& why) override {
    if (inflateReset(&z) == Z_OK) return true;
    why = "zlib could not restart";
    return false;
  }

 private:
  z_stream z;
  bool ready;
};

// libzstd's own limit of a frame's window, 2^27 bytes, unless raised.
constexpr int ZSTD_DEFAULT_WINDOW_LOG = 27;
// The largest window libzstd decodes on a 64-bit system.
constexpr int ZSTD_LARGEST_WINDOW_LOG = 31;

// "128 MiB", "1 GiB", "2 GiB": a window is a power of two, or near one.
std::string windowText(std::uint64_t bytes) {
  if (bytes >= (std::uint64_t(1) << 30) && bytes % (std::uint64_t(1) << 30) == 0)
    return std::to_string(bytes >> 30) + " GiB";
  return std::to_string((bytes + (1 << 19)) >> 20) + " MiB";
}

class ZstdCodec : public Codec {
 public:
  ZstdCodec() : stream(ZSTD_createDStream()) {
    if (stream != nullptr && windowLog() != ZSTD_DEFAULT_WINDOW_LOG)
      ZSTD_DCtx_setParameter(stream, ZSTD_d_windowLogMax, windowLog());
  }
  ~ZstdCodec() override { ZSTD_freeDStream(stream); }
  Step run(const unsigned char*& in, std::size_t& inLeft, unsigned char*& out, std::size_t& outLeft, bool,
           std::string& why) override {
    if (stream == nullptr) {
      why = "libzstd could not start: out of memory";
      return Step::FAILED;
    }
    // The frame's header, for what its window needs should the decoder refuse it.
    if (frameStart) {
      header.assign(reinterpret_cast<const char*>(in), std::min<std::size_t>(inLeft, 6));
      frameStart = false;
    }
    ZSTD_inBuffer input{in, inLeft, 0};
    ZSTD_outBuffer output{out, outLeft, 0};
    std::size_t hint = ZSTD_decompressStream(stream, &output, &input);
    // A failure leaves the position where the call began, though the damage may be
    // anywhere in the window: the whole window is counted, so the place is a bound.
    if (ZSTD_isError(hint)) input.pos = input.size;
    in += input.pos;
    inLeft -= input.pos;
    out += output.pos;
    outLeft -= output.pos;
    if (ZSTD_isError(hint)) {
      if (ZSTD_getErrorCode(hint) == ZSTD_error_frameParameter_windowTooLarge) {
        why = windowTooLarge();
        return Step::BEYOND_LIMIT;
      }
      why = ZSTD_getErrorName(hint);
      return Step::FAILED;
    }
    // 0: a frame is complete and all its text handed out.
    if (hint == 0) frameStart = true;
    return hint == 0 ? Step::END : Step::MORE;
  }
  bool startsMember(const unsigned char* bytes, std::size_t size) const override {
    if (size < 4) return false;
    return std::memcmp(bytes, "\x28\xb5\x2f\xfd", 4) == 0 ||
           ((bytes[0] & 0xf0) == 0x50 && bytes[1] == 0x2a && bytes[2] == 0x4d && bytes[3] == 0x18);
  }
  bool restart(std::string&) override {
    frameStart = true;
    return true;
  }

  // The window limit, which decompressing() has checked before making the codec.
  static int windowLog() {
    int log = ZSTD_DEFAULT_WINDOW_LOG;
    std::string ignored;
    return zstdWindowLog(log, ignored) ? log : ZSTD_DEFAULT_WINDOW_LOG;
  }

 private:
  // What a frame asks for beyond the limit, read from its header as zstd's own tool
  // reads it: the window descriptor follows the frame header's first byte, unless the
  // frame is a single segment, whose window is its whole content.
  std::string windowTooLarge() const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    std::string needs = "a window larger than";
    int log = 0;
    bool singleSegment = header.size() >= 5 && (bytes[4] & 0x20) != 0;
    if (header.size() >= 6 && !singleSegment) {
      unsigned char descriptor = bytes[5];
      log = 10 + (descriptor >> 3);
      std::uint64_t base = std::uint64_t(1) << log;
      std::uint64_t size = base + (base / 8) * (descriptor & 7);
      if (size > base) ++log;
      needs = "a window of " + windowText(size) + " (as zstd --long=" + std::to_string(log) + " makes), more than";
    }
    std::string text = "the zstd data needs " + needs + " the " + windowText(std::uint64_t(1) << windowLog()) +
                       " the decoder allows" +
                       (windowLog() == ZSTD_DEFAULT_WINDOW_LOG
                            ? std::string(" by default")
                            : std::string(" with ") + ZSTD_WINDOW_LOG_VARIABLE + "=" + std::to_string(windowLog()));
    if (log > ZSTD_LARGEST_WINDOW_LOG || windowLog() == ZSTD_LARGEST_WINDOW_LOG)
      return text + "; no larger window can be allowed";
    int allow = log > ZSTD_DEFAULT_WINDOW_LOG ? log : ZSTD_LARGEST_WINDOW_LOG;
    return text + "; allow it with " + ZSTD_WINDOW_LOG_VARIABLE + "=" + std::to_string(allow) +
           " in the environment (the decoder may then hold up to " + windowText(std::uint64_t(1) << allow) +
           "), or decompress it first with zstd -d --long=" + std::to_string(allow);
  }

  ZSTD_DStream* stream;
  bool frameStart = true;
  std::string header;
};

class XzCodec : public Codec {
 public:
  XzCodec() : z(LZMA_STREAM_INIT) {
    // Concatenated streams and the padding between them, as xz itself reads them; no
    // memory limit beyond the stream's own dictionary.
    ready = lzma_stream_decoder(&z, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK;
  }
  ~XzCodec() override { lzma_end(&z); }
  Step run(const unsigned char*& in, std::size_t& inLeft, unsigned char*& out, std::size_t& outLeft, bool last,
           std::string& why) override {
    if (!ready) {
      why = "liblzma could not start: out of memory";
      return Step::FAILED;
    }
    z.next_in = in;
    z.avail_in = inLeft;
    z.next_out = out;
    z.avail_out = outLeft;
    lzma_ret status = lzma_code(&z, last ? LZMA_FINISH : LZMA_RUN);
    in = z.next_in;
    inLeft = z.avail_in;
    out = z.next_out;
    outLeft = z.avail_out;
    switch (status) {
      case LZMA_OK:
      case LZMA_BUF_ERROR: return Step::MORE;
      case LZMA_STREAM_END: return Step::END;
      case LZMA_MEM_ERROR: why = "out of memory"; return Step::FAILED;
      case LZMA_FORMAT_ERROR: why = "not xz data"; return Step::FAILED;
      case LZMA_OPTIONS_ERROR: why = "options this liblzma does not know"; return Step::FAILED;
      case LZMA_DATA_ERROR: why = "invalid data"; return Step::FAILED;
      default: why = "liblzma error " + std::to_string(int(status)); return Step::FAILED;
    }
  }
  // The decoder reads every stream that follows by itself; it ends only at the input's end.
  bool startsMember(const unsigned char*, std::size_t) const override { return false; }
  bool restart(std::string&) override { return true; }

 private:
  lzma_stream z;
  bool ready;
};

class Bzip2Codec : public Codec {
 public:
  Bzip2Codec() { start(); }
  ~Bzip2Codec() override {
    if (ready) BZ2_bzDecompressEnd(&z);
  }
  Step run(const unsigned char*& in, std::size_t& inLeft, unsigned char*& out, std::size_t& outLeft, bool,
           std::string& why) override {
    if (!ready) {
      why = "libbz2 could not start: out of memory";
      return Step::FAILED;
    }
    z.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
    z.avail_in = window(inLeft);
    z.next_out = reinterpret_cast<char*>(out);
    z.avail_out = window(outLeft);
    unsigned inBefore = z.avail_in, outBefore = z.avail_out;
    int status = BZ2_bzDecompress(&z);
    in += inBefore - z.avail_in;
    inLeft -= inBefore - z.avail_in;
    out += outBefore - z.avail_out;
    outLeft -= outBefore - z.avail_out;
    switch (status) {
      case BZ_OK: return Step::MORE;
      case BZ_STREAM_END: return Step::END;
      case BZ_MEM_ERROR: why = "out of memory"; return Step::FAILED;
      case BZ_DATA_ERROR_MAGIC: why = "not bzip2 data"; return Step::FAILED;
      case BZ_DATA_ERROR: why = "a block fails its check"; return Step::FAILED;
      default: why = "libbz2 error " + std::to_string(status); return Step::FAILED;
    }
  }
  bool startsMember(const unsigned char* bytes, std::size_t size) const override {
    return size >= 3 && std::memcmp(bytes, "BZh", 3) == 0;
  }
  bool restart(std::string& why) override {
    if (ready) BZ2_bzDecompressEnd(&z);
    start();
    if (!ready) why = "libbz2 could not restart: out of memory";
    return ready;
  }

 private:
  void start() {
    std::memset(&z, 0, sizeof z);
    ready = BZ2_bzDecompressInit(&z, 0, 0) == BZ_OK;
  }
  bz_stream z;
  bool ready = false;
};

std::unique_ptr<Codec> makeCodec(Compression compression) {
  switch (compression) {
    case Compression::GZIP: return std::make_unique<GzipCodec>();
    case Compression::ZSTD: return std::make_unique<ZstdCodec>();
    case Compression::XZ: return std::make_unique<XzCodec>();
    case Compression::BZIP2: return std::make_unique<Bzip2Codec>();
    case Compression::NONE: break;
  }
  return nullptr;
}

// The bytes already looked at, then the rest of the source.
class PrefixedSource : public ByteSource {
 public:
  PrefixedSource(std::unique_ptr<ByteSource> source, std::string first)
      : ByteSource(source->name()), rest(std::move(source)), prefix(std::move(first)) {}
  long read(char* buffer, std::size_t size, int& error) override {
    if (used < prefix.size()) {
      std::size_t n = std::min(size, prefix.size() - used);
      std::memcpy(buffer, prefix.data() + used, n);
      used += n;
      return long(n);
    }
    return rest->read(buffer, size, error);
  }
  std::string readFailure(int error) const override { return rest->readFailure(error); }
  std::optional<std::uint64_t> wholeSize() const override {
    std::optional<std::uint64_t> left = rest->wholeSize();
    if (left) *left += prefix.size() - used;
    return left;
  }

 private:
  std::unique_ptr<ByteSource> rest;
  std::string prefix;
  std::size_t used = 0;
};

// Drives a codec over the compressed source, member after member.
class DecodingSource : public ByteSource {
 public:
  DecodingSource(std::unique_ptr<ByteSource> source, Compression kind, const std::string& first)
      : ByteSource(source->name()),
        raw(std::move(source)),
        compression(kind),
        codec(makeCodec(kind)),
        buffer(new unsigned char[CAPACITY]) {
    std::memcpy(buffer.get(), first.data(), first.size());
    end = first.size();
  }

  long read(char* into, std::size_t size, int& error) override {
    unsigned char* out = reinterpret_cast<unsigned char*>(into);
    std::size_t outLeft = size;
    while (state != State::DONE && state != State::FAILED && outLeft > 0) {
      if (begin == end && !rawEnded) {
        refill();
        if (state == State::FAILED) break;
      }
      if (state == State::BETWEEN) {
        // Enough bytes to tell whether another member follows.
        while (end - begin < 4 && !rawEnded)
          if (!refill()) break;
        if (state == State::FAILED) break;
        if (begin == end) {
          state = State::DONE;
          break;
        }
        if (!codec->startsMember(buffer.get() + begin, end - begin)) {
          fail("the " + std::string(compressionName(compression)) + " data ends at byte " + std::to_string(consumed) +
               " of the file, and the bytes after it are not another " + compressionName(compression) +
               " member; remove them, or fetch or make the file again");
          break;
        }
        std::string why;
        if (!codec->restart(why)) {
          fail(why);
          break;
        }
        state = State::INSIDE;
      }
      const unsigned char* in = buffer.get() + begin;
      std::size_t inLeft = end - begin;
      std::size_t outBefore = outLeft;
      std::string why;
      Codec::Step step = codec->run(in, inLeft, out, outLeft, rawEnded, why);
      std::size_t taken = (end - begin) - inLeft;
      begin += taken;
      consumed += taken;
      produced += outBefore - outLeft;
      if (step == Codec::Step::BEYOND_LIMIT) {
        fail(why);
        break;
      }
      if (step == Codec::Step::FAILED) {
        fail("the " + std::string(compressionName(compression)) + " data is corrupt at or before byte " +
             std::to_string(consumed) + " of the file (" + why + "), after " + std::to_string(produced) +
             " bytes of text; the file is damaged: fetch or make it again");
        break;
      }
      if (step == Codec::Step::END) {
        state = State::BETWEEN;
        continue;
      }
      if (taken == 0 && outLeft == outBefore) {
        if (rawEnded) {
          fail("the " + std::string(compressionName(compression)) + " data stops at byte " +
               std::to_string(consumed + (end - begin)) +
               ", the end of the file, before the end of its stream, after " + std::to_string(produced) +
               " bytes of text; the file is truncated (an interrupted copy or download?): fetch or make it again");
          break;
        }
        // The decoder wants more than the buffer holds: make room and read on.
        if (!refill() && state != State::FAILED && !rawEnded) {
          fail("the " + std::string(compressionName(compression)) + " decoder made no progress at byte " +
               std::to_string(consumed) + "; the file may be damaged: fetch or make it again");
        }
        if (state == State::FAILED) break;
      }
    }
    std::size_t delivered = size - outLeft;
    if (delivered > 0) return long(delivered);
    if (state == State::FAILED) {
      error = EIO;
      return -1;
    }
    return 0;
  }

  std::string readFailure(int error) const override { return failure.empty() ? raw->readFailure(error) : failure; }

 private:
  enum class State { INSIDE, BETWEEN, DONE, FAILED };
  static constexpr std::size_t CAPACITY = std::size_t(256) << 10;

  // Moves what is left to the front and reads more after it; false on a failure or at
  // the end of the source (then rawEnded).
  bool refill() {
    if (begin > 0) {
      std::memmove(buffer.get(), buffer.get() + begin, end - begin);
      end -= begin;
      begin = 0;
    }
    if (end == CAPACITY) return false;
    int error = 0;
    long n = raw->read(reinterpret_cast<char*>(buffer.get()) + end, CAPACITY - end, error);
    if (n < 0) {
      failure = raw->readFailure(error);
      state = State::FAILED;
      return false;
    }
    if (n == 0) {
      rawEnded = true;
      return false;
    }
    end += std::size_t(n);
    return true;
  }

  void fail(std::string what) {
    failure = std::move(what);
    state = State::FAILED;
  }

  std::unique_ptr<ByteSource> raw;
  Compression compression;
  std::unique_ptr<Codec> codec;
  std::unique_ptr<unsigned char[]> buffer;
  std::size_t begin = 0, end = 0;
  bool rawEnded = false;
  State state = State::INSIDE;
  // Compressed bytes decoded, and text bytes handed out.
  std::uint64_t consumed = 0, produced = 0;
  std::string failure;
};

}  // namespace

bool zstdWindowLog(int& log, std::string& message) {
  log = ZSTD_DEFAULT_WINDOW_LOG;
  const char* text = std::getenv(ZSTD_WINDOW_LOG_VARIABLE);
  if (text == nullptr || *text == '\0') return true;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || value < ZSTD_DEFAULT_WINDOW_LOG || value > ZSTD_LARGEST_WINDOW_LOG) {
    message = std::string(ZSTD_WINDOW_LOG_VARIABLE) + "=" + text +
              " is no zstd window limit: give a base-2 logarithm from 27 (128 MiB, the default) to 31 (2 GiB), "
              "or unset it";
    return false;
  }
  log = int(value);
  return true;
}

std::unique_ptr<ByteSource> decompressing(std::unique_ptr<ByteSource> raw, std::string& message, Compression* found) {
  std::string first(COMPRESSION_MAGIC, '\0');
  std::size_t have = 0;
  while (have < COMPRESSION_MAGIC) {
    int error = 0;
    long n = raw->read(first.data() + have, COMPRESSION_MAGIC - have, error);
    if (n < 0) {
      message = raw->name() + ": " + raw->readFailure(error);
      return nullptr;
    }
    if (n == 0) break;
    have += std::size_t(n);
  }
  first.resize(have);
  Compression compression = compressionOf(reinterpret_cast<const unsigned char*>(first.data()), have);
  if (found != nullptr) *found = compression;
  // The limit is read only for zstd input, and a wrong one is refused rather than left
  // for libzstd's default without a word.
  int windowLog = ZSTD_DEFAULT_WINDOW_LOG;
  if (compression == Compression::ZSTD && !zstdWindowLog(windowLog, message)) return nullptr;
  if (compression == Compression::NONE) return std::make_unique<PrefixedSource>(std::move(raw), std::move(first));
  return std::make_unique<DecodingSource>(std::move(raw), compression, first);
}

}  // namespace dyadform
