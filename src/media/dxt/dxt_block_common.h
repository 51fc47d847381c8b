// Pieces shared by the BC1, BC3, BC4 and YCoCg decoders, inline so that each block decoder
// is one straight-line function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Forced: at -O2 the compiler would keep these as calls, and each decoder is meant to be one
// straight-line function.
#define DXT_INLINE inline __attribute__((always_inline))

// Four RGBA palette words from two RGB565 endpoints (see dxt1_build_palette).
DXT_INLINE void dxt_palette(uint32_t palette[4], uint32_t c0, uint32_t c1, bool four, uint32_t alpha3) {
  // 565 to 8 bits: (t + (t >> n)) >> n with t = 255 * c + 2^(n-1), n the field width.
  auto x5 = [](uint32_t c) { const uint32_t t = 255 * c + 16; return (t + (t >> 5)) >> 5; };
  auto x6 = [](uint32_t c) { const uint32_t t = 255 * c + 32; return (t + (t >> 6)) >> 6; };
  const uint32_t r0 = x5(c0 >> 11), g0 = x6((c0 >> 5) & 63), b0 = x5(c0 & 31);
  const uint32_t r1 = x5(c1 >> 11), g1 = x6((c1 >> 5) & 63), b1 = x5(c1 & 31);
  palette[0] = r0 | g0 << 8 | b0 << 16 | 0xFF000000u;
  palette[1] = r1 | g1 << 8 | b1 << 16 | 0xFF000000u;
  if (four) {
    palette[2] = (2 * r0 + r1) / 3 | (2 * g0 + g1) / 3 << 8 | (2 * b0 + b1) / 3 << 16 | 0xFF000000u;
    palette[3] = (r0 + 2 * r1) / 3 | (g0 + 2 * g1) / 3 << 8 | (b0 + 2 * b1) / 3 << 16 | 0xFF000000u;
  } else {
    palette[2] = (r0 + r1) / 2 | (g0 + g1) / 2 << 8 | (b0 + b1) / 2 << 16 | 0xFF000000u;
    palette[3] = alpha3 << 24;
  }
}

// The eight values of a BC3 alpha block or a BC4 block: interpolated sevenths when
// a0 > a1, else fifths plus 0 and 255.
DXT_INLINE void alpha_palette(uint32_t pal[8], uint32_t a0, uint32_t a1) {
  pal[0] = a0;
  pal[1] = a1;
  if (a0 > a1) {
#pragma GCC unroll 8
    for (uint32_t i = 2; i < 8; ++i) pal[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
  } else {
#pragma GCC unroll 8
    for (uint32_t i = 2; i < 6; ++i) pal[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
    pal[6] = 0;
    pal[7] = 255;
  }
}

// The 48-bit little-endian field of sixteen 3-bit indices at p.
DXT_INLINE uint64_t load48(const uint8_t* p) {
  return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24 |
         uint64_t(p[4]) << 32 | uint64_t(p[5]) << 40;
}

DXT_INLINE uint32_t load32le(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The pieces of a BC3 block: its four-colour palette (alpha bytes 255), the 2-bit colour
// index of each pixel (pixel p at bits 2p) and the alpha value of each pixel.
DXT_INLINE void dxt5_unpack_parts(const uint8_t* block, uint32_t palette[4], uint32_t& cidx,
                              uint32_t alpha_px[16]) {
  uint32_t alpha[8];
  alpha_palette(alpha, block[0], block[1]);
  const uint64_t aidx = load48(block + 2);
#pragma GCC unroll 16
  for (int p = 0; p < 16; ++p) alpha_px[p] = alpha[(aidx >> (3 * p)) & 7];
  dxt_palette(palette, uint32_t(block[8] | block[9] << 8), uint32_t(block[10] | block[11] << 8),
              true, 255);
  cidx = load32le(block + 12);
}

// A BC3 block as 16 RGBA words (pixel p = 4 * row + column).
DXT_INLINE void dxt5_unpack(uint32_t out[16], const uint8_t* block) {
  uint32_t palette[4], cidx, alpha[16];
  dxt5_unpack_parts(block, palette, cidx, alpha);
#pragma GCC unroll 16
  for (int p = 0; p < 16; ++p)
    out[p] = (palette[(cidx >> (2 * p)) & 3] & 0x00FFFFFFu) | alpha[p] << 24;
}

// Stores 16 RGBA words as a 4x4 block.
DXT_INLINE void store_block(uint8_t* dst, ptrdiff_t stride, const uint32_t px[16]) {
  std::memcpy(dst, px, 16);
  std::memcpy(dst + stride, px + 4, 16);
  std::memcpy(dst + 2 * stride, px + 8, 16);
  std::memcpy(dst + 3 * stride, px + 12, 16);
}
