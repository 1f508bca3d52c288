// An output file compressed on its way when asked: the OutputFile (which appears only
// once complete, see OutputFile.h) and, for a compressed output, the CompressingSink in
// front of it. The command and the Python module write every named output through one.
#ifndef DYADFORM_DESTINATION_H
#define DYADFORM_DESTINATION_H

#include "model/Compression.h"
#include "output/ByteSink.h"
#include "output/CompressingSink.h"
#include "output/OutputFile.h"

#include <memory>
#include <string>

namespace dyadform {

struct Destination {
  OutputFile file;
  std::unique_ptr<CompressingSink> compressor;

  // Opens the file (see OutputFile::open); `compression` NONE writes it as it is.
  bool open(const std::string& path, Compression compression, std::string& message);
  // Where the writers put the output's text.
  ByteSink& sink() { return compressor ? static_cast<ByteSink&>(*compressor) : file.sink(); }
  // Ends the compressed stream, before the file is committed: "PATH: cannot write:
  // reason" when its last bytes cannot be written.
  bool finish(std::string& message);
};

}  // namespace dyadform

#endif
