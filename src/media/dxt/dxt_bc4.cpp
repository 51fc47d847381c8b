// RGTC1/BC4 blocks, written as grey pixels or into the alpha bytes only.
#include <cstring>

#include "media/dxt/dxt_block_common.h"
#include "media/dxt/dxt_decoder.h"

void rgtc1_unpack_block(uint8_t out[16], const uint8_t* block) {
  uint32_t pal[8];
  alpha_palette(pal, block[0], block[1]);
  const uint64_t idx = load48(block + 2);
  for (int p = 0; p < 16; ++p) out[p] = uint8_t(pal[(idx >> (3 * p)) & 7]);
}

int rgtc1_decode_block_to_grey(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  uint8_t v[16];
  rgtc1_unpack_block(v, block);
  for (int y = 0; y < 4; ++y) {
    uint32_t row[4];
    for (int x = 0; x < 4; ++x) row[x] = uint32_t(v[4 * y + x]) * 0x010101u | 0xFF000000u;
    std::memcpy(dst + y * stride, row, 16);
  }
  return 8;
}

int rgtc1_decode_block_to_alpha(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  uint8_t v[16];
  rgtc1_unpack_block(v, block);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) dst[y * stride + 4 * x + 3] = v[4 * y + x];
  return 8;
}
