// realloc for the framework's arrays of trivially copyable slots (SlotArray.h,
// TwoEndedVector.h): glibc answers a large block by remapping it where it lies, so an
// array of many megabytes grows without being copied into fresh pages.
#ifndef MARVOLA_REALLOCATE_H
#define MARVOLA_REALLOCATE_H

#include <cstddef>
#include <cstdlib>

namespace mvl {

// std::realloc behind a call the compiler does not look into: after a failed realloc the
// block is still the caller's and is used again, which GCC's use-after-free check cannot
// tell from a freed one.
[[gnu::noinline]] inline void* reallocate(void* block, std::size_t bytes) { return std::realloc(block, bytes); }

}  // namespace mvl

#endif
