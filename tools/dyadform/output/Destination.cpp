/*
 * Opens a named output, with a compressor before the file when asked, and ends the compressed
 * stream.
 */
#include "output/Destination.h"

#include "model/MessageText.h"

#include <cstring>

namespace dyadform {

bool Destination::open(const std::string& path, Compression compression, std::string& message) {
  if (!file.open(path, message)) return false;
  if (compression != Compression::NONE) compressor = std::make_unique<CompressingSink>(file.sink(), compression);
  return true;
}

bool Destination::finish(std::string& message) {
  int error = 0;
  // An uncompressed output has no stream to end, so this succeeds at once.
  if (!compressor || compressor->finish(error)) return true;
  message = visible(file.path()) + ": cannot write: " + std::strerror(error);
  return false;
}

}  // namespace dyadform
