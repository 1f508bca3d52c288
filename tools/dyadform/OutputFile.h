// Output files that appear only when complete, and the buffered byte sink the writers
// fill.
//
// OutputFile writes to a temporary file made with mkstemp in the target's directory and
// renames it over the target only on commit(), so a failed or interrupted run leaves an
// existing file byte for byte as it was and never leaves a partial one. "-" stands for
// standard output, which is written directly. The temporary gets the mode of the file it
// replaces, or 0666 under the umask for a new file. A fatal signal (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE and the crash signals) removes every temporary still open before the
// process ends.
//
// OutBuffer collects output in a 1 MiB buffer and hands it to write(2) when full; the
// first write error is kept and every later call is a no-op, so writers need not check
// each call.
#ifndef DYADFORM_OUTPUTFILE_H
#define DYADFORM_OUTPUTFILE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace dyadform {

class OutBuffer {
 public:
  explicit OutBuffer(int fd, std::size_t capacity = std::size_t(1) << 20);
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;

  void put(char c) {
    if (used == capacity) flush();
    buffer[used++] = c;
  }
  void put(std::string_view text) {
    if (capacity - used >= text.size()) {
      std::memcpy(buffer.get() + used, text.data(), text.size());
      used += text.size();
    } else {
      putLong(text);
    }
  }
  void putInt(std::int64_t value);
  void putUnsigned(std::uint64_t value);
  // The shortest text that reads back to the same double ("nan", "inf", "-inf" for the
  // non-finite values).
  void putDouble(double value);
  // Writes what is buffered; answers false once any write has failed.
  bool flush();
  // errno of the first failed write, or 0.
  int error() const { return writeError; }

 private:
  void putLong(std::string_view text);

  int fd;
  std::size_t capacity;
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  int writeError = 0;
};

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary when commit() was not reached.
  ~OutputFile();

  // Makes the temporary beside `path` (or takes standard output for "-"). On failure
  // answers false with a message that names the path and the reason.
  bool open(const std::string& path, std::string& message);
  int fd() const { return descriptor; }
  const std::string& path() const { return target; }
  bool isStandardOutput() const { return toStdout; }
  // Closes the temporary and renames it over the target. On failure the temporary is
  // removed and the target left as it was.
  bool commit(std::string& message);
  // Removes the temporary; the target stays as it was.
  void discard();

 private:
  std::string target;
  std::string temporary;
  int descriptor = -1;
  bool toStdout = false;
  int slot = -1;
};

}  // namespace dyadform

#endif
