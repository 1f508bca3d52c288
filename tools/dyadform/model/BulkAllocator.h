// The allocator of the large arrays a table is read into: the input's bytes, the cells of
// each column and their ends.
//
// An element made without a value is left unset rather than zeroed, so that room can be
// made on one thread and filled on several, each touching only the pages it writes. A
// block of many megabytes is mapped on its own, so that memory that several threads are
// to fill can be asked to be backed by huge pages (adviseHugePages) where the system
// offers them on request: the page faults of threads filling one process's memory
// contend for the kernel's locks, and a huge page takes one fault for 512. One thread
// gains little from them and may wait longer for a huge page than for small ones, so
// the advice is the caller's to give. A block smaller than that comes from operator new.
#ifndef DYADFORM_BULKALLOCATOR_H
#define DYADFORM_BULKALLOCATOR_H

#include <cstddef>
#include <new>
#include <utility>

namespace dyadform {

// Blocks of at least this many bytes are mapped on their own.
constexpr std::size_t BULK_BLOCK_BYTES = std::size_t(32) << 20;

// `bytes` bytes, aligned for any type; throws std::bad_alloc when there is no room.
void* bulkAllocate(std::size_t bytes);
// Frees a block from bulkAllocate of that size.
void bulkFree(void* block, std::size_t bytes) noexcept;
// Asks for huge pages behind the whole pages of `bytes` bytes at `block`, not yet
// written; only advice, and none for a block too small to hold a huge page.
void adviseHugePages(void* block, std::size_t bytes) noexcept;

template <typename T>
struct BulkAllocator {
  using value_type = T;

  BulkAllocator() = default;
  template <typename U>
  BulkAllocator(const BulkAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(bulkAllocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { bulkFree(p, n * sizeof(T)); }

  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

template <typename T, typename U>
bool operator==(const BulkAllocator<T>&, const BulkAllocator<U>&) {
  return true;
}
template <typename T, typename U>
bool operator!=(const BulkAllocator<T>&, const BulkAllocator<U>&) {
  return false;
}

}  // namespace dyadform

#endif
