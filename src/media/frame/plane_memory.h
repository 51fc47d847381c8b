// 64-byte aligned plane memory for frames and texture records (internal); planes of 2 MiB
// and more are aligned and advised for huge pages (see large_memory.h).
#pragma once

#include <cstdint>

#include "media/frame/large_memory.h"

inline constexpr uint64_t kPlaneAlign = 64;

// Largest byte count a plane's 32-bit size fields can hold.
inline constexpr uint64_t kPlaneMaxBytes = UINT32_MAX;

// Throws std::bad_alloc when memory is short. A size of 0 still gets a block.
inline uint8_t* plane_memory_alloc(uint64_t size) { return large_memory_alloc(size, kPlaneAlign); }

inline void plane_memory_free(void* p) { large_memory_free(p); }

// a x b, saturated at UINT64_MAX instead of wrapping, for sizes checked afterwards.
inline uint64_t plane_mul(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

// Throws std::runtime_error "Video frame : plane too large" when size does not fit a plane's fields.
void plane_check_size(uint64_t size);
