// SlotArray: a growable array of trivially copyable slots, for the arrays of millions
// of slots a property keeps (one a node or an edge).
//
// It is a std::vector reduced to what such an array needs, with one difference: its
// buffer is the C allocator's and grows with realloc. A large buffer is then remapped
// where it lies instead of being copied into fresh pages and freed, so growing an array
// of 80 MB neither copies it nor touches its pages a second time, and the old and the
// new buffer are never both resident.
//
// Cost: operator[] as std::vector's; resize O(added) once reserve has given the room. A failed allocation throws
// std::bad_alloc and leaves the array as it was.
//
// \warning Growing may move the buffer: pointers and references to slots are then
// invalidated.
#ifndef MARVOLA_SLOTARRAY_H
#define MARVOLA_SLOTARRAY_H

#include <marvola/Reallocate.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace mvl {

template <typename T>
class SlotArray {
  static_assert(std::is_trivially_copyable<T>::value, "slots are moved bytewise");

 public:
  SlotArray() = default;
  ~SlotArray() { std::free(static_cast<void*>(items)); }
  SlotArray(const SlotArray&) = delete;
  SlotArray& operator=(const SlotArray&) = delete;
  SlotArray(SlotArray&& other) noexcept
      : items(std::exchange(other.items, nullptr)),
        count(std::exchange(other.count, 0)),
        room(std::exchange(other.room, 0)) {}
  SlotArray& operator=(SlotArray&& other) noexcept {
    if (this != &other) {
      std::free(static_cast<void*>(items));
      items = std::exchange(other.items, nullptr);
      count = std::exchange(other.count, 0);
      room = std::exchange(other.room, 0);
    }
    return *this;
  }

  std::size_t size() const { return count; }
  std::size_t capacity() const { return room; }
  T& operator[](std::size_t k) { return items[k]; }
  const T& operator[](std::size_t k) const { return items[k]; }

  // Room for `slots` slots in all: exactly that, never less than the room there is.
  void reserve(std::size_t slots) {
    if (slots <= room) return;
    void* grown = reallocate(static_cast<void*>(items), slots * sizeof(T));
    if (grown == nullptr) throw std::bad_alloc();
    items = static_cast<T*>(grown);
    room = slots;
  }

  // Grows to `slots` slots, the new ones holding `value`; never shrinks. The room grows
  // to exactly that: a caller that grows by steps reserves ahead.
  void resize(std::size_t slots, const T& value) {
    if (slots <= count) return;
    reserve(slots);
    for (std::size_t k = count; k < slots; ++k) items[k] = value;
    count = slots;
  }

 private:
  T* items = nullptr;
  std::size_t count = 0;
  std::size_t room = 0;
};

}  // namespace mvl

#endif
