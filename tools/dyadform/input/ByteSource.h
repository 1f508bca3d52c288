// Where the table's bytes come from: a file descriptor (a file, standard input, a pipe)
// or bytes already in memory. The reader asks for blocks and never learns which.
#ifndef DYADFORM_BYTESOURCE_H
#define DYADFORM_BYTESOURCE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dyadform {

class ByteSource {
 public:
  explicit ByteSource(std::string sourceName) : label(std::move(sourceName)) {}
  virtual ~ByteSource();
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // How messages name the input: its path, or "<stdin>".
  const std::string& name() const { return label; }
  // Reads up to `size` bytes into `buffer`: the number read, 0 at the end of the input,
  // or -1 with errno's code of the failure in `error`.
  virtual long read(char* buffer, std::size_t size, int& error) = 0;
  // What went wrong for a failed read that answered `error`, as the message says it after
  // "NAME: " ("cannot read: " and the system's reason, unless the source knows better).
  virtual std::string readFailure(int error) const;
  // The bytes the source will give in all, when it knows them before reading (a regular
  // file, bytes in memory): a reader may then take the input in one piece. A stream (a
  // pipe, a terminal, a decompressed text) knows nothing. A wrapper that hands the bytes
  // on unchanged answers what it wraps answers.
  virtual std::optional<std::uint64_t> wholeSize() const { return std::nullopt; }

 private:
  std::string label;
};

// Asked when a signal interrupts a wait for input (a pipe that sends nothing, a FIFO with
// no writer yet): true gives up the wait, false waits on. Without one the wait goes on.
using Interrupted = std::function<bool()>;

// Reads a descriptor it does not own; an interrupted read that `interrupted` gives up
// fails with EINTR.
class DescriptorSource : public ByteSource {
 public:
  DescriptorSource(int descriptor, std::string sourceName, Interrupted interrupted = {})
      : ByteSource(std::move(sourceName)), fd(descriptor), stop(std::move(interrupted)) {}
  long read(char* buffer, std::size_t size, int& error) override;
  // A regular file's size; nothing for other descriptors.
  std::optional<std::uint64_t> wholeSize() const override;

 private:
  int fd;
  Interrupted stop;
};

// Reads bytes that outlive it, in blocks of at most `block` bytes (a small block shows
// how the reader copes with input that arrives piecemeal).
class MemorySource : public ByteSource {
 public:
  MemorySource(std::string_view bytes, std::string sourceName, std::size_t block = ~std::size_t(0))
      : ByteSource(std::move(sourceName)), rest(bytes), blockSize(block) {}
  long read(char* buffer, std::size_t size, int& error) override;
  std::optional<std::uint64_t> wholeSize() const override { return rest.size(); }

 private:
  std::string_view rest;
  std::size_t blockSize;
};

// Opens `path` for reading ("-" for standard input, named "<stdin>"), as it is on disk.
// On failure answers null with a message that names the path and the reason.
// `interrupted` is asked, as by DescriptorSource, while opening (a FIFO waits for its
// writer) and while reading.
std::unique_ptr<ByteSource> openFileSource(const std::string& path, std::string& message,
                                           const Interrupted& interrupted = {});

// Opens `path` and answers the source of its text: compressed input (input/Decompress.h)
// is decompressed, whatever its name.
std::unique_ptr<ByteSource> openSource(const std::string& path, std::string& message);

}  // namespace dyadform

#endif
