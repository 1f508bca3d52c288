// Where the writers' bytes go: a file descriptor (an output file, standard output) or a
// string in memory, behind the buffer the writers fill.
//
// OutBuffer collects output in a 1 MiB buffer and hands it to its sink when full; the
// first write error is kept and every later call is a no-op, so writers need not check
// each call.
#ifndef DYADFORM_BYTESINK_H
#define DYADFORM_BYTESINK_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dyadform {

class ByteSink {
 public:
  // `sinkName` is how messages name the output: its path, or "-" for standard output.
  explicit ByteSink(std::string sinkName) : label(std::move(sinkName)) {}
  virtual ~ByteSink();
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  const std::string& name() const { return label; }
  // Writes all `size` bytes, or answers false with errno's code of the failure in `error`.
  virtual bool write(const char* data, std::size_t size, int& error) = 0;

 private:
  std::string label;
};

// Writes to a descriptor it does not own.
class DescriptorSink : public ByteSink {
 public:
  DescriptorSink(int descriptor, std::string sinkName) : ByteSink(std::move(sinkName)), fd(descriptor) {}
  bool write(const char* data, std::size_t size, int& error) override;

 private:
  int fd;
};

// Appends to `text`.
class StringSink : public ByteSink {
 public:
  explicit StringSink(std::string sinkName = "<memory>") : ByteSink(std::move(sinkName)) {}
  bool write(const char* data, std::size_t size, int& error) override;

  std::string text;
};

class OutBuffer {
 public:
  explicit OutBuffer(ByteSink& sink, std::size_t capacity = std::size_t(1) << 20);
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;

  void put(char c) {
    if (used == capacity) flush();
    buffer[used++] = c;
  }
  void put(std::string_view text) {
    if (capacity - used >= text.size()) {
      // An empty text may have no bytes at all to point at, and memcpy takes none.
      if (text.empty()) return;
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
  // The bytes put and not yet handed to the sink.
  std::size_t buffered() const { return used; }

  // The writers count each node and edge they write; a watcher (the command's progress
  // line) is told the count after each block handed to the sink.
  void element(std::uint64_t count = 1) { elements += count; }
  std::uint64_t elementCount() const { return elements; }
  void watch(std::function<void(std::uint64_t)> watcher) { onFlush = std::move(watcher); }

 private:
  void putLong(std::string_view text);

  ByteSink& sink;
  std::size_t capacity;
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  int writeError = 0;
  std::uint64_t elements = 0;
  std::function<void(std::uint64_t)> onFlush;
};

}  // namespace dyadform

#endif
