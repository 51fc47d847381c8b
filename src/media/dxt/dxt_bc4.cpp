// RGTC1/BC4 blocks, written as grey pixels or into the alpha bytes only.
#include "media/dxt/dxt_block_common.h"
#include "media/dxt/dxt_decoder.h"

DXT_INLINE void rgtc1_unpack(uint8_t out[16], const uint8_t* block) {
  uint32_t pal[8];
  dxt_alpha_palette(pal, block[0], block[1]);
  // Sixteen 3-bit indices, pixel 0 lowest: pixel 5 takes bits 15 to 17.
  const uint64_t idx = dxt_load48(block + 2);
#pragma GCC unroll 16
  for (int p = 0; p < 16; ++p) out[p] = uint8_t(pal[(idx >> (3 * p)) & 7]);
}

void rgtc1_unpack_block(uint8_t out[16], const uint8_t* block) { rgtc1_unpack(out, block); }

int rgtc1_decode_block_to_grey(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  uint8_t v[16];
  uint32_t px[16];
  rgtc1_unpack(v, block);
  // Multiplying copies the value into R, G and B: 0x80 gives 0x808080, then 0xFF808080 with opaque
  // alpha.
  for (int p = 0; p < 16; ++p) px[p] = uint32_t(v[p]) * 0x010101u | 0xFF000000u;
  dxt_store_block(dst, stride, px);
  return 8;
}

int rgtc1_decode_block_to_alpha(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  uint8_t v[16];
  rgtc1_unpack(v, block);
#pragma GCC unroll 16
  // Touches only byte 3 of each pixel, so R, G and B already in dst survive: p = 6 (row 1, column
  // 2) writes dst[stride + 11].
  for (int p = 0; p < 16; ++p) dst[(p >> 2) * stride + 4 * (p & 3) + 3] = v[p];
  return 8;
}
