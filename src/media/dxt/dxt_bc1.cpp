// DXT1/BC1 blocks and the RGB565 palette shared with BC3.
#include "media/dxt/dxt_block_common.h"
#include "media/dxt/dxt_decoder.h"

void dxt1_build_palette(uint32_t palette[4], uint16_t c0, uint16_t c1, bool force_four,
                        uint8_t alpha3) {
  dxt_palette(palette, c0, c1, force_four || c0 > c1, alpha3);
}

int dxt1_decode_block(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  const uint32_t c0 = uint32_t(block[0] | block[1] << 8), c1 = uint32_t(block[2] | block[3] << 8);
  uint32_t palette[4], px[16];
  // HAP's BC1 has no transparency: the three-colour mode's fourth colour is opaque black.
  dxt_palette(palette, c0, c1, c0 > c1, 255);
  const uint32_t idx = dxt_load32(block + 4);
#pragma GCC unroll 16
  for (int p = 0; p < 16; ++p) px[p] = palette[(idx >> (2 * p)) & 3];
  dxt_store_block(dst, stride, px);
  return 8;
}
