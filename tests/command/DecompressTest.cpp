// The decoder in front of the CSV reader: streams made by the codecs' reference libraries
// (not by the command's encoder), handed over whole or a byte at a time, read back as
// their text; and every stream cut short, or followed by other bytes, a read failure
// that names its codec, never an end of input.
#include "input/Decompress.h"

#include "ReferenceCodecs.h"
#include "input/ByteSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace dyadform {
namespace {

using testing::referenceEncode;

const Compression CODECS[] = {Compression::GZIP, Compression::ZSTD, Compression::XZ, Compression::BZIP2};

// A table long enough to fill several of the decoder's buffers, and hard to compress.
std::string largeTable() {
  std::mt19937 random(3);
  std::string text = "a,b,c\n";
  while (text.size() < (std::size_t(1) << 20)) {
    text += "u" + std::to_string(random() % 100000) + ",i" + std::to_string(random() % 5000) + "," +
            std::to_string(random()) + "\n";
  }
  return text;
}

struct Read {
  bool ok = false;
  std::string text;
  std::string failure;
  Compression found = Compression::NONE;
};

// Reads `bytes` through the decoder to its end or its first failure, taking them in
// blocks of `block` bytes and asking for at most `ask` at a time.
Read readThrough(const std::string& bytes, std::size_t block = ~std::size_t(0), std::size_t ask = 1 << 16) {
  Read result;
  std::string message;
  std::unique_ptr<ByteSource> source =
      decompressing(std::make_unique<MemorySource>(bytes, "t.csv", block), message, &result.found);
  if (source == nullptr) {
    result.failure = message;
    return result;
  }
  std::vector<char> buffer(ask);
  for (;;) {
    int error = 0;
    const long n = source->read(buffer.data(), buffer.size(), error);
    if (n < 0) {
      result.failure = source->readFailure(error);
      return result;
    }
    if (n == 0) break;
    result.text.append(buffer.data(), std::size_t(n));
  }
  result.ok = true;
  return result;
}

TEST(DecompressTest, EachCodecReadsAsItsText) {
  const std::string large = largeTable();
  for (Compression codec : CODECS) {
    SCOPED_TRACE(compressionName(codec));
    for (const std::string& text : {std::string("a,b\nx,y\n"), std::string(), large}) {
      const std::string bytes = referenceEncode(codec, text);
      Read whole = readThrough(bytes);
      EXPECT_TRUE(whole.ok) << whole.failure;
      EXPECT_EQ(whole.found, codec);
      EXPECT_EQ(whole.text, text);
      if (text.size() > 100) continue;
      // A byte at a time, and asked for a byte at a time: the magic and every header
      // arrive piecemeal.
      Read piecemeal = readThrough(bytes, 1, 1);
      EXPECT_TRUE(piecemeal.ok) << piecemeal.failure;
      EXPECT_EQ(piecemeal.text, text);
    }
  }
}

TEST(DecompressTest, StreamsOneAfterTheOtherReadAsOneText) {
  for (Compression codec : CODECS) {
    SCOPED_TRACE(compressionName(codec));
    Read read =
        readThrough(referenceEncode(codec, "a,b\n") + referenceEncode(codec, "") + referenceEncode(codec, "x,y\n"), 3);
    EXPECT_TRUE(read.ok) << read.failure;
    EXPECT_EQ(read.text, "a,b\nx,y\n");
  }
}

// Text that no codec starts with passes unchanged, however short, even when its first
// byte is that of a codec's magic.
TEST(DecompressTest, PlainTextPassesThrough) {
  for (const std::string& text :
       {std::string(), std::string("a"), std::string("a,b\n"), std::string("\x1f,b\n"), std::string("BZ,x\n"),
        std::string("\xfd"
                    "7zX,y\n")}) {
    SCOPED_TRACE(text);
    Read read = readThrough(text, 1);
    EXPECT_TRUE(read.ok) << read.failure;
    EXPECT_EQ(read.found, Compression::NONE);
    EXPECT_EQ(read.text, text);
  }
}

// Wherever a stream is cut (past the bytes that tell its codec), the read fails with a
// message that names the codec; what came before may have been delivered, but the read
// never ends as if the table were complete. Bytes after a stream that open no other
// stream fail the same way.
TEST(DecompressTest, ACutStreamOrBytesAfterItAreAFailure) {
  const std::string text = "person,event\nann,party\nbob,party\ncid,dinner\n";
  for (Compression codec : CODECS) {
    SCOPED_TRACE(compressionName(codec));
    const std::string bytes = referenceEncode(codec, text);
    ASSERT_GT(bytes.size(), COMPRESSION_MAGIC + 8);
    for (std::size_t cut = COMPRESSION_MAGIC; cut < bytes.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(bytes.size()));
      Read read = readThrough(bytes.substr(0, cut), 4);
      EXPECT_FALSE(read.ok);
      EXPECT_NE(read.failure.find(compressionName(codec)), std::string::npos) << read.failure;
      EXPECT_EQ(text.compare(0, read.text.size(), read.text), 0) << "delivered text that is not the table's";
    }
    Read followed = readThrough(bytes + "x,y\n");
    EXPECT_FALSE(followed.ok);
    EXPECT_NE(followed.failure.find(compressionName(codec)), std::string::npos) << followed.failure;
  }
}

}  // namespace
}  // namespace dyadform
