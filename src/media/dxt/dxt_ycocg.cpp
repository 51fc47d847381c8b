// Scaled YCoCg in DXT5 (HAP Q): the BC3 block carries Co in R, Cg in G, the scale code in B
// and Y in A. Two variants: integer (scale truncated to (s >> 3) + 1) and float.
//
// Co, Cg and the scale come from the colour palette, so the divisions are done once per
// palette entry (four per block) and the per-pixel work is adding Y.
#include <cmath>
#include <cstdint>

#include "media/dxt/dxt_block_common.h"
#include "media/dxt/dxt_decoder.h"

// Truncating division of x in -128..127 by d in 1..32 as |x| * ceil(2^16 / d) >> 16 with the
// sign put back: a multiply instead of a hardware division (the static_assert proves it exact
// over the whole range).
namespace {

struct Reciprocals {
  uint32_t v[33];
  constexpr Reciprocals() : v() {
    for (uint32_t d = 1; d <= 32; ++d) v[d] = (65536 + d - 1) / d;
  }
};
constexpr Reciprocals kReciprocal;

constexpr int32_t div_trunc(int32_t x, int32_t d) {
  const int32_t q = int32_t((uint32_t(x < 0 ? -x : x) * kReciprocal.v[d]) >> 16);
  return x < 0 ? -q : q;
}

constexpr bool div_trunc_exact() {
  for (int32_t d = 1; d <= 32; ++d)
    for (int32_t x = -128; x <= 127; ++x)
      if (div_trunc(x, d) != x / d) return false;
  return true;
}
static_assert(div_trunc_exact());

}  // namespace

static inline uint32_t clamp_u8(int32_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); }

int ycocg_dxt5_decode_block(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  uint32_t r[4], g[4], b[4], y[16], out[16];
  dxt5_unpack_alpha(block, y);
  dxt_palette_channels(r, g, b, dxt_load16(block + 8), dxt_load16(block + 10));
  const uint32_t cidx = dxt_load32(block + 12);
  int32_t co[4], cg[4];
  for (int k = 0; k < 4; ++k) {
    const int32_t scale = int32_t(b[k]) / 8 + 1;
    co[k] = div_trunc(int32_t(r[k]) - 128, scale);
    cg[k] = div_trunc(int32_t(g[k]) - 128, scale);
  }
  int32_t co_px[16], cg_px[16];
#pragma GCC unroll 16
  for (int p = 0; p < 16; ++p) {
    co_px[p] = co[(cidx >> (2 * p)) & 3];
    cg_px[p] = cg[(cidx >> (2 * p)) & 3];
  }
  for (int p = 0; p < 16; ++p) {
    const int32_t l = int32_t(y[p]);
    out[p] = clamp_u8(l + co_px[p] - cg_px[p]) | clamp_u8(l + cg_px[p]) << 8 |
             clamp_u8(l - co_px[p] - cg_px[p]) << 16 | 0xFF000000u;
  }
  dxt_store_block(dst, stride, out);
  return 16;
}

// Rounds half away from zero (0.49999997 keeps x.4999999 from rounding up), then clamps.
// Written as copysign, max and min so that it maps onto single vector instructions.
static inline uint32_t round_clamp_u8(float v) {
  const float r = v + std::copysign(0.49999997f, v);
  const float lo = r > 0.0f ? r : 0.0f;
  const float c = lo < 255.0f ? lo : 255.0f;
  return uint32_t(int32_t(c));
}

int ycocg_dxt5_decode_block_float(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  const float k1 = 1.0f / 255.0f;
  const float k128 = 128.0f / 255.0f;
  uint32_t r[4], g[4], b[4], a[16], out[16];
  dxt5_unpack_alpha(block, a);
  dxt_palette_channels(r, g, b, dxt_load16(block + 8), dxt_load16(block + 10));
  const uint32_t cidx = dxt_load32(block + 12);
  float co[4], cg[4];
  for (int k = 0; k < 4; ++k) {
    const float scale = float(int32_t(b[k])) * k1 * 31.875f + 1.0f;
    co[k] = (float(int32_t(r[k])) * k1 - k128) / scale;
    cg[k] = (float(int32_t(g[k])) * k1 - k128) / scale;
  }
  float co_px[16], cg_px[16];
#pragma GCC unroll 16
  for (int p = 0; p < 16; ++p) {
    co_px[p] = co[(cidx >> (2 * p)) & 3];
    cg_px[p] = cg[(cidx >> (2 * p)) & 3];
  }
  for (int p = 0; p < 16; ++p) {
    const float y = float(int32_t(a[p])) * k1;
    out[p] = round_clamp_u8((y + co_px[p] - cg_px[p]) * 255.0f) |
             round_clamp_u8((y + cg_px[p]) * 255.0f) << 8 |
             round_clamp_u8((y - co_px[p] - cg_px[p]) * 255.0f) << 16 | 0xFF000000u;
  }
  dxt_store_block(dst, stride, out);
  return 16;
}
