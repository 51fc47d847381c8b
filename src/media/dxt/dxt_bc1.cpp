// DXT1/BC1 blocks and the RGB565 palette shared with BC3.
#include <cstring>

#include "media/dxt/dxt_decoder.h"

void dxt1_build_palette(uint32_t palette[4], uint16_t c0, uint16_t c1, bool force_four,
                        uint8_t alpha3) {
  // 565 to 8 bits: (t + (t >> n)) >> n with t = 255 * c + 2^(n-1), per channel.
  uint32_t e0[4], e1[4];
  const uint32_t raw0[3] = {uint32_t(c0 >> 11), uint32_t((c0 >> 5) & 63), uint32_t(c0 & 31)};
  const uint32_t raw1[3] = {uint32_t(c1 >> 11), uint32_t((c1 >> 5) & 63), uint32_t(c1 & 31)};
  for (int k = 0; k < 3; ++k) {
    const uint32_t n = k == 1 ? 6 : 5;
    const uint32_t t0 = 255 * raw0[k] + (1u << (n - 1));
    const uint32_t t1 = 255 * raw1[k] + (1u << (n - 1));
    e0[k] = (t0 + (t0 >> n)) >> n;
    e1[k] = (t1 + (t1 >> n)) >> n;
  }
  e0[3] = e1[3] = 255;
  uint32_t p2[4], p3[4];
  if (force_four || c0 > c1) {
    for (int k = 0; k < 4; ++k) {
      p2[k] = (2 * e0[k] + e1[k]) / 3;
      p3[k] = (e0[k] + 2 * e1[k]) / 3;
    }
  } else {
    for (int k = 0; k < 4; ++k) {
      p2[k] = (e0[k] + e1[k]) / 2;
      p3[k] = 0;
    }
    p3[3] = alpha3;
  }
  palette[0] = e0[0] | e0[1] << 8 | e0[2] << 16 | e0[3] << 24;
  palette[1] = e1[0] | e1[1] << 8 | e1[2] << 16 | e1[3] << 24;
  palette[2] = p2[0] | p2[1] << 8 | p2[2] << 16 | p2[3] << 24;
  palette[3] = p3[0] | p3[1] << 8 | p3[2] << 16 | p3[3] << 24;
}

int dxt1_decode_block(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  uint32_t palette[4];
  // HAP's BC1 has no transparency: the three-colour mode's fourth colour is opaque black.
  dxt1_build_palette(palette, uint16_t(block[0] | block[1] << 8),
                     uint16_t(block[2] | block[3] << 8), false, 255);
  const uint32_t idx = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 |
                       uint32_t(block[7]) << 24;
  for (int y = 0; y < 4; ++y) {
    uint32_t row[4];
    for (int x = 0; x < 4; ++x) row[x] = palette[(idx >> (2 * (4 * y + x))) & 3];
    std::memcpy(dst + y * stride, row, 16);
  }
  return 8;
}
