// Test access to a MutableContainer's representation: which state it is in, its bounds,
// its storage pointers, and the switches it normally makes only by itself. Pinning keeps
// `set` from running the switching rule, so one check can run in either representation.
#ifndef MARVOLA_TESTS_CONTAINERPROBE_H
#define MARVOLA_TESTS_CONTAINERPROBE_H

#include <marvola/Diagnostics.h>
#include <marvola/MutableContainer.h>

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>

namespace mvltest {

enum class Representation { VECT, HASH };

inline std::ostream& operator<<(std::ostream& os, Representation r) {
  return os << (r == Representation::VECT ? "VECT" : "HASH");
}

template <typename TYPE>
class ContainerProbe : public mvl::MutableContainer<TYPE> {
  using Base = mvl::MutableContainer<TYPE>;

 public:
  bool isHash() const { return this->state == Base::HASH; }
  bool isVect() const { return this->state == Base::VECT; }
  unsigned int lowBound() const { return this->minIndex; }
  unsigned int highBound() const { return this->maxIndex; }
  bool hasVector() const { return this->vData != nullptr; }
  bool hasMap() const { return this->hData != nullptr; }
  std::size_t slots() const { return this->vData == nullptr ? 0 : this->vData->size(); }

  void toHash() { this->vecttohash(); }
  void toVect() { this->hashtovect(); }

  // Moves into `r` (if not there yet) and keeps the container there.
  void pin(Representation r) {
    if (r == Representation::HASH && !isHash()) toHash();
    if (r == Representation::VECT && !isVect()) toVect();
    this->compressing = true;
  }
  void unpin() { this->compressing = false; }

  // An impossible state, as a memory fault or a bad cast would leave it.
  void breakState() {
    saved = this->state;
    this->state = static_cast<typename Base::State>(7);
  }
  void restoreState() { this->state = saved; }

 private:
  typename Base::State saved = Base::VECT;
};

// Reads what the framework writes on error() while it lives.
class ErrorCapture {
 public:
  ErrorCapture() { mvl::setErrorStream(&lines); }
  ~ErrorCapture() { mvl::setErrorStream(nullptr); }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  // Everything written so far, and forgets it.
  std::string take() {
    std::string text = lines.str();
    lines.str(std::string());
    return text;
  }

 private:
  std::ostringstream lines;
};

}  // namespace mvltest

#endif
