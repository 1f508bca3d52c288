// A byte sink that fails as a full disk does, for the suites of what writes bytes.
#ifndef DYADFORM_FULLDISKSINK_H
#define DYADFORM_FULLDISKSINK_H

#include "output/ByteSink.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <utility>

namespace dyadform::testing {

// Takes the first `room` bytes, then fails every write with ENOSPC.
class FullDiskSink : public ByteSink {
 public:
  explicit FullDiskSink(std::size_t bytes, std::string sinkName = "full")
      : ByteSink(std::move(sinkName)), room(bytes) {}
  bool write(const char*, std::size_t size, int& error) override {
    if (size > room) {
      error = ENOSPC;
      return false;
    }
    room -= size;
    return true;
  }

 private:
  std::size_t room;
};

}  // namespace dyadform::testing

#endif
