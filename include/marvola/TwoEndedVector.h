// TwoEndedVector: the value container's double-ended queue. One contiguous buffer with
// free room at both ends, so that a range of ids can grow downwards as cheaply as
// upwards while an element is still reached with one add and one load.
//
// Cost: operator[] is as cheap as std::vector's; push_back and push_front are amortised
// O(1), and append/prepend of n copies amortised O(n). A buffer holds at most about three
// times as many slots as elements.
//
// \warning Growing may reallocate the buffer: pointers, references and iterators to
// elements are then invalidated. The elements are the container's slots (pointers for
// strings), so what the slots point to never moves; only the slots do. clear() releases
// the buffer.
//
// Elements must be trivially copyable: a reallocation moves them bytewise and nothing
// is ever destroyed. The buffer is the C allocator's, grown with realloc: a large buffer
// is then remapped where it lies rather than copied into fresh pages, so growing a
// vector of millions of slots neither copies them nor touches their pages again.
#ifndef MARVOLA_TWOENDEDVECTOR_H
#define MARVOLA_TWOENDEDVECTOR_H

#include <marvola/Reallocate.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace mvl {

template <typename T>
class TwoEndedVector {
  static_assert(std::is_trivially_copyable<T>::value, "slots are moved bytewise");

 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  TwoEndedVector() = default;
  ~TwoEndedVector() { release(); }
  TwoEndedVector(const TwoEndedVector&) = delete;
  TwoEndedVector& operator=(const TwoEndedVector&) = delete;

  size_type size() const { return static_cast<size_type>(last - first); }
  bool empty() const { return first == last; }

  T& operator[](size_type k) { return first[k]; }
  const T& operator[](size_type k) const { return first[k]; }

  iterator begin() { return first; }
  iterator end() { return last; }
  const_iterator begin() const { return first; }
  const_iterator end() const { return last; }

  void push_back(const T& value) { append(1, value); }
  void push_front(const T& value) { prepend(1, value); }

  // Adds `count` copies of `value` after the last element.
  void append(size_type count, const T& value) {
    if (static_cast<size_type>(capEnd - last) < count) grow(0, count);
    for (T* p = last; p != last + count; ++p) *p = value;
    last += count;
  }

  // Adds `count` copies of `value` before the first element.
  void prepend(size_type count, const T& value) {
    if (static_cast<size_type>(first - buffer) < count) grow(count, 0);
    first -= count;
    for (T* p = first; p != first + count; ++p) *p = value;
  }

  // Removes every element and gives the buffer back.
  void clear() {
    release();
    buffer = first = last = capEnd = nullptr;
  }

 private:
  // Makes room for `front` more elements before the first and `back` more after the
  // last. The end that ran out gets at least as much room as there are elements, so the
  // sizes at which one end reallocates at least double; the other end keeps its room.
  void grow(size_type front, size_type back) {
    const size_type n = size();
    const size_type spare = n < minRoom ? minRoom : n;
    const size_type oldFront = static_cast<size_type>(first - buffer);
    size_type roomFront = oldFront;
    size_type roomBack = static_cast<size_type>(capEnd - last);
    if (front > roomFront) roomFront = front + spare;
    if (back > roomBack) roomBack = back + spare;
    const size_type capacity = roomFront + n + roomBack;

    // On failure realloc leaves the old buffer as it was, and so does this. Grown at the
    // front, the elements move up within the block, over pages they already hold.
    void* grown = reallocate(static_cast<void*>(buffer), capacity * sizeof(T));
    if (grown == nullptr) throw std::bad_alloc();
    T* fresh = static_cast<T*>(grown);
    if (n != 0 && oldFront != roomFront)
      std::memmove(static_cast<void*>(fresh + roomFront), fresh + oldFront, n * sizeof(T));
    buffer = fresh;
    first = fresh + roomFront;
    last = first + n;
    capEnd = fresh + capacity;
  }

  void release() { std::free(static_cast<void*>(buffer)); }

  static constexpr size_type minRoom = 8;

  T* buffer = nullptr;  // start of the allocation
  T* first = nullptr;   // first element
  T* last = nullptr;    // one past the last element
  T* capEnd = nullptr;  // end of the allocation
};

}  // namespace mvl

#endif
