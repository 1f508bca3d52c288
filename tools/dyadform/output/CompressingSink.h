// Output compressed on its way to a file: the writers fill an OutBuffer over this sink
// as over any other, and the compressed bytes go to the sink below (an OutputFile's,
// so the file still appears only once complete).
//
// gzip (zlib, level 6), zstd (level 3), xz (preset 6) and bzip2 (level 9) at their
// tools' default levels: the output reads back with gzip -d, zstd -d, xz -d and
// bzip2 -d, and with the command itself. finish() must be called once the writing is
// done: without the end of its stream the output is truncated, and the command treats
// a missing finish() as a failed write.
//
// Cost: the codec's own state (zlib 256 KiB, zstd about 1 MiB, xz about 94 MiB at
// preset 6, bzip2 under 8 MiB) and a 256 KiB output buffer.
#ifndef DYADFORM_COMPRESSINGSINK_H
#define DYADFORM_COMPRESSINGSINK_H

#include "model/Compression.h"
#include "output/ByteSink.h"

#include <memory>

namespace dyadform {

class CompressingSink : public ByteSink {
 public:
  // `compression` is not NONE. Takes the name of `target`, which it borrows.
  CompressingSink(ByteSink& target, Compression compression);
  ~CompressingSink() override;

  bool write(const char* data, std::size_t size, int& error) override;
  // Ends the stream and writes what is left; false with errno's code in `error`.
  bool finish(int& error);

  class Encoder;

 private:
  bool drain(int& error);

  ByteSink& target;
  std::unique_ptr<Encoder> encoder;
};

}  // namespace dyadform

#endif
