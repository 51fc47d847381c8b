// Scaled YCoCg in DXT5 (HAP Q): the BC3 block carries Co in R, Cg in G, the scale code in B
// and Y in A. Two variants: integer (scale truncated to (s >> 3) + 1) and float.
#include <cstdint>
#include <cstring>

#include "media/dxt/dxt_decoder.h"

// Truncating division of x in -128..127 by d in 1..32, as |x| * ceil(2^16 / d) >> 16 with the
// sign put back: exact over that range, and unlike a true division it vectorises.
struct Reciprocals {
  uint32_t v[33];
  constexpr Reciprocals() : v() {
    for (uint32_t d = 1; d <= 32; ++d) v[d] = (65536 + d - 1) / d;
  }
};
static constexpr Reciprocals kReciprocal;

static inline uint32_t clamp_u8(int32_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); }

int ycocg_dxt5_decode_block(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  uint32_t px[16], out[16];
  dxt5_unpack_block(px, block);
  for (int p = 0; p < 16; ++p) {
    const int32_t co_raw = int32_t(px[p] & 255) - 128;
    const int32_t cg_raw = int32_t((px[p] >> 8) & 255) - 128;
    const int32_t y = int32_t(px[p] >> 24);
    const uint32_t rec = kReciprocal.v[(((px[p] >> 16) & 255) >> 3) + 1];
    const int32_t co_mag = int32_t(((co_raw < 0 ? -co_raw : co_raw) * rec) >> 16);
    const int32_t cg_mag = int32_t(((cg_raw < 0 ? -cg_raw : cg_raw) * rec) >> 16);
    const int32_t co = co_raw < 0 ? -co_mag : co_mag;
    const int32_t cg = cg_raw < 0 ? -cg_mag : cg_mag;
    out[p] = clamp_u8(y + co - cg) | clamp_u8(y + cg) << 8 | clamp_u8(y - co - cg) << 16 |
             0xFF000000u;
  }
  for (int y = 0; y < 4; ++y) std::memcpy(dst + y * stride, out + 4 * y, 16);
  return 16;
}

// Rounds half away from zero (0.49999997 keeps x.4999999 from rounding up), then clamps.
static inline uint32_t round_clamp_u8(float v) {
  const float r = v + (v < 0.0f ? -0.49999997f : 0.49999997f);
  const float c = r < 0.0f ? 0.0f : r > 255.0f ? 255.0f : r;
  return uint32_t(int32_t(c));
}

int ycocg_dxt5_decode_block_float(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  const float k1 = 1.0f / 255.0f;
  const float k128 = 128.0f / 255.0f;
  uint32_t px[16], out[16];
  dxt5_unpack_block(px, block);
  for (int p = 0; p < 16; ++p) {
    const float co_raw = float(int32_t(px[p] & 255));
    const float cg_raw = float(int32_t((px[p] >> 8) & 255));
    const float s = float(int32_t((px[p] >> 16) & 255));
    const float y = float(int32_t(px[p] >> 24)) * k1;
    const float scale = s * k1 * 31.875f + 1.0f;
    const float co = (co_raw * k1 - k128) / scale;
    const float cg = (cg_raw * k1 - k128) / scale;
    out[p] = round_clamp_u8((y + co - cg) * 255.0f) | round_clamp_u8((y + cg) * 255.0f) << 8 |
             round_clamp_u8((y - co - cg) * 255.0f) << 16 | 0xFF000000u;
  }
  for (int y = 0; y < 4; ++y) std::memcpy(dst + y * stride, out + 4 * y, 16);
  return 16;
}
