/*
 * Supplies bytes from a descriptor, from memory or from a file opened by path, all through the
 * same read call. The path "-" selects standard input; any other is opened here and closed by its
 * source. openSource passes the opened source on to the decompression step, which takes ownership
 * of it.
 */
#include "input/ByteSource.h"

#include "input/Decompress.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dyadform {

namespace {

// A file the source opened itself, closed with it.
class FileSource : public DescriptorSource {
 public:
  FileSource(int descriptor, std::string path, const Interrupted& interrupted)
      : DescriptorSource(descriptor, std::move(path), interrupted), owned(descriptor) {}
  ~FileSource() override { ::close(owned); }

 private:
  int owned;
};

}  // namespace

ByteSource::~ByteSource() = default;

std::string ByteSource::readFailure(int error) const { return std::string("cannot read: ") + std::strerror(error); }

// Returns the bytes read, 0 at the end, or -1 with errno in `error`. An interrupted read is
// retried unless `stop` is set and answers true; the caller then sees EINTR.
long DescriptorSource::read(char* buffer, std::size_t size, int& error) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return long(n);
    error = errno;
    if (error == EINTR && !(stop && stop())) continue;
    return -1;
  }
}

std::optional<std::uint64_t> DescriptorSource::wholeSize() const {
  struct stat status;
  // Pipes and terminals have no size known beforehand.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // Read from where the descriptor stands (standard input may have been read from).
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  // A position past the end would wrap the unsigned result; otherwise a 100-byte file read up to
  // 30 answers 70.
  if (at < 0 || at > status.st_size) return std::nullopt;
  return std::uint64_t(status.st_size - at);
}

// Hands out at most blockSize bytes a call and moves the view past them; once it is empty, 0 marks
// the end.
long MemorySource::read(char* buffer, std::size_t size, int&) {
  std::size_t n = std::min({size, rest.size(), blockSize});
  std::memcpy(buffer, rest.data(), n);
  rest.remove_prefix(n);
  return long(n);
}

std::unique_ptr<ByteSource> openFileSource(const std::string& path, std::string& message,
                                           const Interrupted& interrupted) {
  if (path == "-") return std::make_unique<DescriptorSource>(STDIN_FILENO, "<stdin>", interrupted);
  int fd;
  int saved = 0;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Saved at once, since the calls that follow may change errno.
    saved = errno;
  } while (fd < 0 && saved == EINTR && !(interrupted && interrupted()));
  if (fd < 0) {
    message = path + ": cannot open: " + std::strerror(saved);
    // Interrupted, the open was given up: there is nothing to check.
    if (saved != EINTR) message += saved == ENOENT ? "; check the path" : "; check the file's permissions";
    return nullptr;
  }
  return std::make_unique<FileSource>(fd, path, interrupted);
}

std::unique_ptr<ByteSource> openSource(const std::string& path, std::string& message) {
  std::unique_ptr<ByteSource> file = openFileSource(path, message);
  return file ? decompressing(std::move(file), message) : nullptr;
}

}  // namespace dyadform
