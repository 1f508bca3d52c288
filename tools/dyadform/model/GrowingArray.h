// GrowingArray: an array of trivially copyable elements that grows through the C
// allocator's realloc, for the arrays a table's columns keep (their texts' bytes and
// ends), which grow a cell at a time to hundreds of megabytes.
//
// A std::vector grows by taking a new block, copying into it and freeing the old one:
// for a large array every step writes the whole array into pages taken for the purpose,
// while the old ones are still held. realloc lets glibc remap a large block where it
// lies: nothing is copied, no page is touched again, and the two never coexist.
//
// Cost: at, push_back and append as std::vector's (the room doubles when it runs out);
// extendUnset leaves the new elements unwritten, for a caller that writes them next.
// A failed allocation throws std::bad_alloc and leaves the array as it was.
//
// \warning Growing may move the elements: pointers into the array are then invalid.
#ifndef DYADFORM_GROWINGARRAY_H
#define DYADFORM_GROWINGARRAY_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace dyadform {

template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable<T>::value, "elements are moved bytewise");

 public:
  GrowingArray() = default;
  ~GrowingArray() { std::free(static_cast<void*>(items)); }
  GrowingArray(const GrowingArray& other) {
    reserve(other.count);
    if (other.count != 0) std::memcpy(static_cast<void*>(items), other.items, other.count * sizeof(T));
    count = other.count;
  }
  GrowingArray& operator=(const GrowingArray& other) {
    if (this != &other) {
      GrowingArray copy(other);
      swap(copy);
    }
    return *this;
  }
  GrowingArray(GrowingArray&& other) noexcept { swap(other); }
  GrowingArray& operator=(GrowingArray&& other) noexcept {
    GrowingArray gone(std::move(*this));
    swap(other);
    return *this;
  }
  void swap(GrowingArray& other) noexcept {
    std::swap(items, other.items);
    std::swap(count, other.count);
    std::swap(room, other.room);
  }

  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  T* data() { return items; }
  const T* data() const { return items; }
  T& operator[](std::size_t k) { return items[k]; }
  const T& operator[](std::size_t k) const { return items[k]; }
  const T* begin() const { return items; }
  const T* end() const { return items + count; }

  // Room for `elements` elements in all: exactly that, never less than there is.
  void reserve(std::size_t elements) {
    if (elements <= room) return;
    void* grown = reallocate(static_cast<void*>(items), elements * sizeof(T));
    if (grown == nullptr) throw std::bad_alloc();
    items = static_cast<T*>(grown);
    room = elements;
  }
  void push_back(const T& value) {
    if (count == room) {
      const T copy = value;  // it may be one of the elements
      makeRoom(1);
      items[count++] = copy;
      return;
    }
    items[count++] = value;
  }
  // Appends the `n` elements from `from`, which may lie in this array.
  void append(const T* from, std::size_t n) {
    if (n == 0) return;
    if (room - count < n) {
      const bool own = from >= items && from < items + count;
      const std::size_t offset = own ? std::size_t(from - items) : 0;
      makeRoom(n);
      if (own) from = items + offset;
    }
    std::memcpy(static_cast<void*>(items + count), from, n * sizeof(T));
    count += n;
  }
  // Adds `n` elements whose values are left unset.
  void extendUnset(std::size_t n) {
    if (room - count < n) reserve(count + n);
    count += n;
  }

 private:
  // realloc behind a call the compiler does not look into: after a failed realloc the
  // block is still ours and is used again, which GCC's use-after-free check cannot tell
  // from a freed one.
  [[gnu::noinline]] static void* reallocate(void* block, std::size_t bytes) { return std::realloc(block, bytes); }

  // At least `n` more, and at least as many again as there are.
  void makeRoom(std::size_t n) { reserve(count + (n > count ? n : count) + (count == 0 ? 15 : 0)); }

  T* items = nullptr;
  std::size_t count = 0;
  std::size_t room = 0;
};

}  // namespace dyadform

#endif
