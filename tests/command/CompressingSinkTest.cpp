// Output compressed on its way to its file: what the writers hand the sink, in blocks of
// any size, reads back with the codecs' reference libraries once finish() has ended the
// stream, and not before; a failed write below is the sink's failure, with its code.
#include "output/CompressingSink.h"

#include "ReferenceCodecs.h"
#include "output/ByteSink.h"

#include "FullDiskSink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

namespace dyadform {
namespace {

using testing::referenceDecode;

const Compression CODECS[] = {Compression::GZIP, Compression::ZSTD, Compression::XZ, Compression::BZIP2};

// Writes `text` through a sink of `codec` in blocks of the sizes `blocks` gives in turn.
bool compress(Compression codec, const std::string& text, const std::vector<std::size_t>& blocks, StringSink& target,
              bool finish = true) {
  CompressingSink sink(target, codec);
  int error = 0;
  std::size_t at = 0;
  for (std::size_t k = 0; at < text.size(); ++k) {
    const std::size_t size = std::min(blocks[k % blocks.size()], text.size() - at);
    if (!sink.write(text.data() + at, size, error)) return false;
    at += size;
  }
  return !finish || sink.finish(error);
}

TEST(CompressingSinkTest, WhatIsWrittenReadsBackOnceFinished) {
  std::mt19937 random(5);
  std::string large;
  while (large.size() < (std::size_t(5) << 18))
    large += std::to_string(random()) + ",x" + std::to_string(random() % 97) + "\n";
  for (Compression codec : CODECS) {
    SCOPED_TRACE(compressionName(codec));
    for (const std::string& text : {std::string(), std::string("a,b\r\nx,y\r\n"), large}) {
      for (const std::vector<std::size_t>& blocks : {std::vector<std::size_t>{1 << 20}, {1, 7, 4093}}) {
        if (blocks.size() > 1 && text.size() > (1 << 20)) continue;
        StringSink target("out.csv.z");
        ASSERT_TRUE(compress(codec, text, blocks, target));
        std::string back;
        EXPECT_TRUE(referenceDecode(codec, target.text, back));
        EXPECT_EQ(back, text);
      }
    }
  }
}

TEST(CompressingSinkTest, WithoutFinishTheStreamIsIncomplete) {
  for (Compression codec : CODECS) {
    SCOPED_TRACE(compressionName(codec));
    StringSink target("out.csv.z");
    ASSERT_TRUE(compress(codec, "a,b\nx,y\n", {1 << 20}, target, false));
    std::string back;
    EXPECT_FALSE(referenceDecode(codec, target.text, back));
  }
}

TEST(CompressingSinkTest, AFailedWriteBelowIsItsFailure) {
  std::mt19937 random(9);
  std::string text;
  while (text.size() < (std::size_t(300) << 10)) text += std::to_string(random()) + "\n";
  for (Compression codec : CODECS) {
    SCOPED_TRACE(compressionName(codec));
    for (std::size_t room : {std::size_t(0), std::size_t(100)}) {
      dyadform::testing::FullDiskSink target(room, "full.csv.z");
      int error = 0;
      bool ok;
      {
        CompressingSink sink(target, codec);
        ok = sink.write(text.data(), text.size(), error) && sink.finish(error);
      }
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, ENOSPC);
    }
  }
}

}  // namespace
}  // namespace dyadform
