#include "model/BulkAllocator.h"

#include <sys/mman.h>

namespace dyadform {

void* bulkAllocate(std::size_t bytes) {
  if (bytes < BULK_BLOCK_BYTES) return ::operator new(bytes);
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only advice: where huge pages are not to be had, the block is backed as any other.
  ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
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

}  // namespace dyadform
