/*
 * Takes small blocks from operator new and large ones from mmap. The size alone tells the two
 * apart, so bulkFree must get the same byte count that bulkAllocate got.
 */
#include "model/BulkAllocator.h"

#include <sys/mman.h>

#include <cstdint>

namespace dyadform {

void* bulkAllocate(std::size_t bytes) {
  if (bytes < BULK_BLOCK_BYTES) return ::operator new(bytes);
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void bulkFree(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes < BULK_BLOCK_BYTES) {
    ::operator delete(block);
    return;
  }
  ::munmap(block, bytes);
}

void adviseHugePages(void* block, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  if (bytes < BULK_BLOCK_BYTES) return;
  constexpr std::uintptr_t PAGE = 4096;
  // The start is rounded up and the end down, so the advice covers only whole pages inside the
  // block: address 4112 gives 8192.
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + PAGE - 1) & ~(PAGE - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(PAGE - 1);
  // Where huge pages are not to be had, the block is backed as any other.
  if (begin < end) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace dyadform
