// Helpers of the kernel tests: planes with canary bytes, kernels by name, random samples.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "media/kernels/pix_kernel.h"

namespace kernel_test {

// One plane: rows of row_bytes, a line size of row_bytes plus a few bytes (odd on purpose,
// so 16-bit and float rows must round it down), everything else canary bytes.
struct Plane {
  std::vector<uint8_t> mem;
  size_t row_bytes = 0;
  uint32_t rows = 0;
  int64_t linesize = 0;
  int64_t stride = 0;  // the linesize rounded down to whole samples: where rows really start

  uint8_t* row(uint32_t y) { return mem.data() + static_cast<size_t>(y) * stride; }
  const uint8_t* row(uint32_t y) const { return mem.data() + static_cast<size_t>(y) * stride; }
};

inline Plane make_plane(size_t row_bytes, uint32_t rows, size_t sample_bytes, std::mt19937& rng) {
  Plane p;
  p.row_bytes = row_bytes;
  p.rows = rows;
  p.linesize = static_cast<int64_t>(row_bytes + sample_bytes + rng() % (2 * sample_bytes + 1));
  p.stride = p.linesize & ~static_cast<int64_t>(sample_bytes - 1);
  p.mem.resize(static_cast<size_t>(p.stride) * rows + 16);
  for (auto& b : p.mem) b = static_cast<uint8_t>(rng());
  return p;
}

// Floats that matter to the rounding rules, mixed with ordinary values.
inline float special_float(std::mt19937& rng) {
  static const float specials[] = {
      0.0f, -0.0f, 1.0f, 0.5f, -0.25f, 1.5f, std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
      0.5f / 255.0f, std::nextafter(0.5f / 255.0f, 0.0f), std::nextafter(0.5f / 255.0f, 1.0f),
      0.49f / 255.0f, 0.5f / 65535.0f, std::nextafter(0.5f / 65535.0f, 0.0f), 254.5f / 255.0f,
      std::nextafter(1.0f, 0.0f), 1e-30f, -1e-30f, 3.0f};
  const uint32_t pick = rng() % 4;
  if (pick == 0) return specials[rng() % (sizeof(specials) / sizeof(specials[0]))];
  if (pick == 1) {
    uint32_t bits = rng();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  return std::uniform_real_distribution<float>(-0.1f, 1.1f)(rng);
}

inline void fill_floats(Plane& p, std::mt19937& rng) {
  for (size_t i = 0; i + 4 <= p.mem.size(); i += 4) {
    const float f = special_float(rng);
    std::memcpy(&p.mem[i], &f, 4);
  }
}

inline PixKernel pix_kernel(const std::string& name) {
  size_t n = 0;
  const PixKernelEntry* e = pix_kernel_registry(&n);
  for (size_t i = 0; i < n; ++i)
    if (name == e[i].name) return e[i].fn;
  ADD_FAILURE() << "no kernel " << name;
  return nullptr;
}

inline std::string pix_kernel_name(PixKernel fn) {
  if (!fn) return "none";
  size_t n = 0;
  const PixKernelEntry* e = pix_kernel_registry(&n);
  for (size_t i = 0; i < n; ++i)
    if (e[i].fn == fn) return e[i].name;
  return "unregistered";
}

inline PlaneKernel plane_kernel(const std::string& name) {
  size_t n = 0;
  const PlaneKernelEntry* e = plane_kernel_registry(&n);
  for (size_t i = 0; i < n; ++i)
    if (name == e[i].name) return e[i].fn;
  ADD_FAILURE() << "no plane kernel " << name;
  return nullptr;
}

inline std::string plane_kernel_name(PlaneKernel fn) {
  if (!fn) return "none";
  size_t n = 0;
  const PlaneKernelEntry* e = plane_kernel_registry(&n);
  for (size_t i = 0; i < n; ++i)
    if (e[i].fn == fn) return e[i].name;
  return "unregistered";
}

// Runs a PixKernel over Plane records.
inline void run_pix(PixKernel k, std::vector<Plane>& dst, const std::vector<Plane>& src, uint32_t width,
                    uint32_t height) {
  uint8_t* d[4] = {};
  const uint8_t* s[4] = {};
  int64_t dl[4] = {}, sl[4] = {};
  for (size_t i = 0; i < dst.size(); ++i) d[i] = dst[i].mem.data(), dl[i] = dst[i].linesize;
  for (size_t i = 0; i < src.size(); ++i) s[i] = src[i].mem.data(), sl[i] = src[i].linesize;
  k(d, s, dl, sl, width, height);
}

inline bool is_nan_at(const std::vector<uint8_t>& m, size_t off) {
  float f;
  std::memcpy(&f, &m[off], 4);
  return std::isnan(f);
}

// Compares two planes byte for byte; in float planes (float_samples) two NaNs are equal
// whatever their payloads. Returns the first differing offset or -1.
inline long first_difference(const Plane& a, const Plane& b, bool float_samples) {
  for (size_t i = 0; i < a.mem.size(); ++i) {
    if (a.mem[i] == b.mem[i]) continue;
    if (float_samples) {
      const size_t f = i & ~size_t{3};
      if (f + 4 <= a.mem.size() && is_nan_at(a.mem, f) && is_nan_at(b.mem, f)) continue;
    }
    return static_cast<long>(i);
  }
  return -1;
}

}  // namespace kernel_test
