#include "input/ByteSource.h"

#include "input/Decompress.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dyadform {

namespace {

// A file the source opened itself, closed with it.
class FileSource : public DescriptorSource {
 public:
  FileSource(int descriptor, std::string path) : DescriptorSource(descriptor, std::move(path)), owned(descriptor) {}
  ~FileSource() override { ::close(owned); }

 private:
  int owned;
};

}  // namespace

ByteSource::~ByteSource() = default;

std::string ByteSource::readFailure(int error) const { return std::string("cannot read: ") + std::strerror(error); }

long DescriptorSource::read(char* buffer, std::size_t size, int& error) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return long(n);
    if (errno == EINTR) continue;
    error = errno;
    return -1;
  }
}

long MemorySource::read(char* buffer, std::size_t size, int&) {
  std::size_t n = std::min({size, rest.size(), blockSize});
  std::memcpy(buffer, rest.data(), n);
  rest.remove_prefix(n);
  return long(n);
}

std::unique_ptr<ByteSource> openFileSource(const std::string& path, std::string& message) {
  if (path == "-") return std::make_unique<DescriptorSource>(STDIN_FILENO, "<stdin>");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int saved = errno;
    message = path + ": cannot open: " + std::strerror(saved) +
              (saved == ENOENT ? "; check the path" : "; check the file's permissions");
    return nullptr;
  }
  return std::make_unique<FileSource>(fd, path);
}

std::unique_ptr<ByteSource> openSource(const std::string& path, std::string& message) {
  std::unique_ptr<ByteSource> file = openFileSource(path, message);
  return file ? decompressing(std::move(file), message) : nullptr;
}

}  // namespace dyadform
