// Memory for frame planes, texture buffers and sample buffers.
//
// Blocks of kLargeMemoryThreshold bytes and more are aligned to 2 MiB and advised as huge
// pages (MADV_HUGEPAGE): the first touch of a 4K frame in 4 KiB pages costs tens of
// milliseconds, in 2 MiB pages a few. Where the system gives no huge pages the advice is
// ignored and the block behaves like any other. Smaller blocks are aligned to `align` only.
// Every block is released with std::free (large_memory_free).
#pragma once

#include <cstdint>

inline constexpr uint64_t kLargeMemoryThreshold = uint64_t{2} << 20;

// At least `size` bytes (a size of 0 still gets a block) aligned to `align` (a power of two,
// at most 2 MiB), rounded up to a whole number of `align` units. Throws std::bad_alloc.
uint8_t* large_memory_alloc(uint64_t size, uint64_t align);
void large_memory_free(void* p);
