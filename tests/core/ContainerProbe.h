// Test access to a MutableContainer's representation: which state it is in, its bounds,
// its storage pointers, and the switches it normally makes only by itself. Pinning keeps
// `set` from running the switching rule, so one check can run in either representation.
#ifndef MARVOLA_TESTS_CONTAINERPROBE_H
#define MARVOLA_TESTS_CONTAINERPROBE_H

#include <marvola/Diagnostics.h>
#include <marvola/IteratorValue.h>
#include <marvola/MutableContainer.h>

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>

namespace mvl {

// The container's friend for its tests: its representation, read and driven from
// outside.
template <typename TYPE>
class MutableContainerAccess {
  using Container = MutableContainer<TYPE>;

 public:
  static bool isHash(const Container& c) { return c.state == Container::HASH; }
  static bool isVect(const Container& c) { return c.state == Container::VECT; }
  static unsigned int lowBound(const Container& c) { return c.minIndex; }
  static unsigned int highBound(const Container& c) { return c.maxIndex; }
  static bool hasVector(const Container& c) { return c.vData != nullptr; }
  static bool hasMap(const Container& c) { return c.hData != nullptr; }
  static std::size_t slots(const Container& c) { return c.vData == nullptr ? 0 : c.vData->size(); }
  static std::size_t buckets(const Container& c) { return c.hData == nullptr ? 0 : c.hData->bucket_count(); }
  static void toHash(Container& c) { c.vecttohash(); }
  static void toVect(Container& c) { c.hashtovect(); }
  static void setCompressing(Container& c, bool on) { c.compressing = on; }
  static int state(const Container& c) { return c.state; }
  static void setState(Container& c, int s) { c.state = static_cast<typename Container::State>(s); }
  static IteratorValue* findAllValues(const Container& c, const TYPE& value, bool equal) {
    return c.findAllValues(value, equal);
  }
};

}  // namespace mvl

namespace mvltest {

enum class Representation { VECT, HASH };

inline std::ostream& operator<<(std::ostream& os, Representation r) {
  return os << (r == Representation::VECT ? "VECT" : "HASH");
}

template <typename TYPE>
class ContainerProbe : public mvl::MutableContainer<TYPE> {
  using Access = mvl::MutableContainerAccess<TYPE>;

 public:
  bool isHash() const { return Access::isHash(*this); }
  bool isVect() const { return Access::isVect(*this); }
  unsigned int lowBound() const { return Access::lowBound(*this); }
  unsigned int highBound() const { return Access::highBound(*this); }
  bool hasVector() const { return Access::hasVector(*this); }
  bool hasMap() const { return Access::hasMap(*this); }
  std::size_t slots() const { return Access::slots(*this); }

  void toHash() { Access::toHash(*this); }
  void toVect() { Access::toVect(*this); }
  mvl::IteratorValue* values(const TYPE& value, bool equal) const { return Access::findAllValues(*this, value, equal); }

  // Moves into `r` (if not there yet) and keeps the container there.
  void pin(Representation r) {
    if (r == Representation::HASH && !isHash()) toHash();
    if (r == Representation::VECT && !isVect()) toVect();
    Access::setCompressing(*this, true);
  }
  void unpin() { Access::setCompressing(*this, false); }

  // An impossible state, as a memory fault or a bad cast would leave it.
  void breakState() {
    saved = Access::state(*this);
    Access::setState(*this, 7);
  }
  void restoreState() { Access::setState(*this, saved); }

 private:
  int saved = 0;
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
