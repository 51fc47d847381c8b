// Half-size 2x2 averaging of Packed RGBA8 / RGBX8 pictures.
#include <cstdint>
#include <cstring>
#include <type_traits>

// Let the vectoriser take loops whose trip count is known only at run time, and turn the
// float tests into selects (no value changes: floating-point exceptions are never read).
#pragma GCC optimize("vect-cost-model=dynamic", "no-trapping-math")

#include "media/kernels/kernel_list.h"

namespace {

// Sum s of four bytes to its average: three quarters go up, one or two quarters go down.
inline uint8_t average4(uint32_t s) { return static_cast<uint8_t>((s + ((s >> 1) & 1u)) >> 2); }

template <bool OpaqueFourth>
void scale_half(PIX_KERNEL_PARAMS) {
  const uint32_t out_w = width / 2;
  const uint32_t out_h = height / 2;
  const uint8_t* s0 = src[0];
  uint8_t* d = dst[0];
  const int64_t sls = src_linesize[0];
  for (uint32_t y = 0; y < out_h; ++y) {
    const uint8_t* s1 = s0 + sls;
    for (uint32_t x = 0; x < out_w; ++x) {
      const uint8_t* a = s0 + 8 * static_cast<size_t>(x);
      const uint8_t* b = s1 + 8 * static_cast<size_t>(x);
      for (int c = 0; c < 4; ++c) {
        const uint8_t v = average4(uint32_t{a[c]} + a[c + 4] + b[c] + b[c + 4]);
        d[4 * static_cast<size_t>(x) + c] = (OpaqueFourth && c == 3) ? 255 : v;
      }
    }
    if (y + 1 == out_h) break;
    s0 += 2 * sls;
    d += dst_linesize[0];
  }
}

}  // namespace

void scale_half_dim_rgba8(PIX_KERNEL_PARAMS) { scale_half<false>(dst, src, dst_linesize, src_linesize, width, height); }
void scale_half_dim_rgbx8(PIX_KERNEL_PARAMS) { scale_half<true>(dst, src, dst_linesize, src_linesize, width, height); }
