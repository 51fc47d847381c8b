#include "media/frame/large_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

uint8_t* large_memory_alloc(uint64_t size, uint64_t align) {
  if (size >= kLargeMemoryThreshold) align = kLargeMemoryThreshold;
  if (size > UINT64_MAX - align) throw std::bad_alloc();
  const uint64_t rounded = size == 0 ? align : (size + align - 1) / align * align;
  void* p = std::aligned_alloc(align, rounded);
  if (!p) throw std::bad_alloc();
  // Advice only: a kernel without transparent huge pages answers EINVAL and nothing changes.
  if (align == kLargeMemoryThreshold) madvise(p, rounded, MADV_HUGEPAGE);
  return static_cast<uint8_t*>(p);
}

void large_memory_free(void* p) { std::free(p); }
