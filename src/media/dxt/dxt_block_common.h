// Helpers shared by the BC1, BC3, BC4 and YCoCg decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Forced: at -O2 the compiler would keep these as calls, and each decoder is meant to be one
// straight-line function.
#define DXT_INLINE inline __attribute__((always_inline))

// 565 to 8 bits: (t + (t >> n)) >> n with t = 255 * c + 2^(n-1), n the field width. This is
// neither bit replication nor exact rounding (red 20 gives 164).
DXT_INLINE uint32_t dxt_expand5(uint32_t c) {
  const uint32_t t = 255 * c + 16;
  return (t + (t >> 5)) >> 5;
}
DXT_INLINE uint32_t dxt_expand6(uint32_t c) {
  const uint32_t t = 255 * c + 32;
  return (t + (t >> 6)) >> 6;
}

// The four-colour palette of two RGB565 endpoints as separate channels: the endpoints, then
// floor((2 c0 + c1) / 3) and floor((c0 + 2 c1) / 3).
DXT_INLINE void dxt_palette_channels(uint32_t r[4], uint32_t g[4], uint32_t b[4], uint32_t c0,
                                     uint32_t c1) {
  r[0] = dxt_expand5(c0 >> 11), g[0] = dxt_expand6((c0 >> 5) & 63), b[0] = dxt_expand5(c0 & 31);
  r[1] = dxt_expand5(c1 >> 11), g[1] = dxt_expand6((c1 >> 5) & 63), b[1] = dxt_expand5(c1 & 31);
  r[2] = (2 * r[0] + r[1]) / 3, g[2] = (2 * g[0] + g[1]) / 3, b[2] = (2 * b[0] + b[1]) / 3;
  r[3] = (r[0] + 2 * r[1]) / 3, g[3] = (g[0] + 2 * g[1]) / 3, b[3] = (b[0] + 2 * b[1]) / 3;
}

// Four RGBA palette words (R in the low byte) from two RGB565 endpoints: four-colour mode, or
// three-colour mode (the mean, then black with alpha `alpha3`).
DXT_INLINE void dxt_palette(uint32_t palette[4], uint32_t c0, uint32_t c1, bool four,
                            uint32_t alpha3) {
  uint32_t r[4], g[4], b[4];
  dxt_palette_channels(r, g, b, c0, c1);
  for (int k = 0; k < 4; ++k) palette[k] = r[k] | g[k] << 8 | b[k] << 16 | 0xFF000000u;
  if (!four) {
    palette[2] = (r[0] + r[1]) / 2 | (g[0] + g[1]) / 2 << 8 | (b[0] + b[1]) / 2 << 16 | 0xFF000000u;
    palette[3] = alpha3 << 24;
  }
}

// The eight values of a BC3 alpha block or a BC4 block: interpolated sevenths when
// a0 > a1, else fifths plus 0 and 255. Both tables are computed and one is selected, which
// vectorises and spares a branch that real textures take either way.
DXT_INLINE void dxt_alpha_palette(uint32_t pal[8], uint32_t a0, uint32_t a1) {
  static constexpr uint16_t w0_7[8] = {7, 0, 6, 5, 4, 3, 2, 1};
  static constexpr uint16_t w1_7[8] = {0, 7, 1, 2, 3, 4, 5, 6};
  static constexpr uint16_t w0_5[8] = {5, 0, 4, 3, 2, 1, 0, 0};
  static constexpr uint16_t w1_5[8] = {0, 5, 1, 2, 3, 4, 0, 0};
  static constexpr uint16_t c_5[8] = {0, 0, 0, 0, 0, 0, 0, 255 * 5};
  const uint16_t mask = a0 > a1 ? 0xFFFF : 0;
  const uint16_t x0 = uint16_t(a0), x1 = uint16_t(a1);
  for (int i = 0; i < 8; ++i) {
    const uint16_t v7 = uint16_t(w0_7[i] * x0 + w1_7[i] * x1) / 7;
    const uint16_t v5 = uint16_t(w0_5[i] * x0 + w1_5[i] * x1 + c_5[i]) / 5;
    pal[i] = uint16_t((v7 & mask) | (v5 & ~mask));
  }
}

// The 48-bit little-endian field of sixteen 3-bit indices at p.
DXT_INLINE uint64_t dxt_load48(const uint8_t* p) {
  return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24 |
         uint64_t(p[4]) << 32 | uint64_t(p[5]) << 40;
}

DXT_INLINE uint32_t dxt_load16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

DXT_INLINE uint32_t dxt_load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The alpha value of each pixel of a BC3 block (or of a BC4 block).
DXT_INLINE void dxt5_unpack_alpha(const uint8_t* block, uint32_t alpha_px[16]) {
  uint32_t alpha[8];
  dxt_alpha_palette(alpha, block[0], block[1]);
  const uint64_t aidx = dxt_load48(block + 2);
#pragma GCC unroll 16
  for (int p = 0; p < 16; ++p) alpha_px[p] = alpha[(aidx >> (3 * p)) & 7];
}

// A BC3 block as 16 RGBA words (pixel p = 4 * row + column): the alpha block, then the colour
// block always in four-colour mode.
DXT_INLINE void dxt5_unpack(uint32_t out[16], const uint8_t* block) {
  uint32_t palette[4], alpha[16];
  dxt5_unpack_alpha(block, alpha);
  dxt_palette(palette, dxt_load16(block + 8), dxt_load16(block + 10), true, 255);
  const uint32_t cidx = dxt_load32(block + 12);
#pragma GCC unroll 16
  for (int p = 0; p < 16; ++p)
    out[p] = (palette[(cidx >> (2 * p)) & 3] & 0x00FFFFFFu) | alpha[p] << 24;
}

// Stores 16 RGBA words as a 4x4 block.
DXT_INLINE void dxt_store_block(uint8_t* dst, ptrdiff_t stride, const uint32_t px[16]) {
  std::memcpy(dst, px, 16);
  std::memcpy(dst + stride, px + 4, 16);
  std::memcpy(dst + 2 * stride, px + 8, 16);
  std::memcpy(dst + 3 * stride, px + 12, 16);
}
