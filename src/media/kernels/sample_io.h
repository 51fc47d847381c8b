// Unaligned sample loads and stores and whole-sample row steps, for kernels that walk rows of
// 8-bit, 16-bit or float samples. Internal linkage, so a file compiled for AVX2 never shares
// a copy with baseline code.
#pragma once

#include <cstdint>
#include <cstring>

namespace {

template <class T>
inline T load_sample(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
inline void store_sample(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Line size rounded down to whole samples of T.
template <class T>
inline int64_t row_step(int64_t linesize) {
  return linesize & ~static_cast<int64_t>(sizeof(T) - 1);
}

}  // namespace
