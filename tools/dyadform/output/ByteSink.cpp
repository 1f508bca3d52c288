/*
 * Moves bytes through OutBuffer's memory to a sink, or straight to the sink when a text is long.
 * The sink's first error stays in writeError, and from then on buffered bytes are dropped instead
 * of written. Whoever fills the buffer must call flush() at the end, as destroying it writes
 * nothing.
 */
#include "output/ByteSink.h"

#include <marvola/DoubleText.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>

namespace dyadform {

ByteSink::~ByteSink() = default;

bool DescriptorSink::write(const char* data, std::size_t size, int& error) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      // A signal came before anything was written, so the same range is tried again.
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    // write() may take only part of the range; the loop goes on from there.
    done += std::size_t(n);
  }
  return true;
}

bool StringSink::write(const char* data, std::size_t size, int&) {
  text.append(data, size);
  return true;
}

OutBuffer::OutBuffer(ByteSink& target, std::size_t size) : sink(target), capacity(size), buffer(new char[size]) {}

void OutBuffer::putLong(std::string_view text) {
  // A long text (a chunk of elements formatted apart) goes to the sink as it is, once
  // what is buffered has gone before it.
  if (text.size() >= capacity / 4) {
    if (used > 0) flush();
    if (writeError == 0) sink.write(text.data(), text.size(), writeError);
    // The flush above is skipped when nothing was buffered, so the watcher is told here too.
    if (onFlush) onFlush(elements);
    return;
  }
  while (!text.empty()) {
    if (used == capacity) flush();
    std::size_t n = std::min(text.size(), capacity - used);
    std::memcpy(buffer.get() + used, text.data(), n);
    used += n;
    text.remove_prefix(n);
  }
}

void OutBuffer::putInt(std::int64_t value) {
  char text[24];
  put(std::string_view(text, std::size_t(std::to_chars(text, text + sizeof text, value).ptr - text)));
}

void OutBuffer::putUnsigned(std::uint64_t value) {
  char text[24];
  put(std::string_view(text, std::size_t(std::to_chars(text, text + sizeof text, value).ptr - text)));
}

void OutBuffer::putDouble(double value) {
  if (std::isnan(value)) return put("nan");
  char text[32];
  put(std::string_view(text, std::size_t(mvl::toShortestChars(text, text + sizeof text, value).ptr - text)));
}

bool OutBuffer::flush() {
  if (writeError == 0 && used > 0) sink.write(buffer.get(), used, writeError);
  // Emptied even after a failure, since put(char) stores right after a flush and relies on there
  // being room.
  used = 0;
  if (onFlush) onFlush(elements);
  return writeError == 0;
}

}  // namespace dyadform
