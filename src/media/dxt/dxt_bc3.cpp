// DXT5/BC3 blocks: an 8-value alpha block followed by a four-colour BC1 block.
#include <cstring>

#include "media/dxt/dxt_block_common.h"
#include "media/dxt/dxt_decoder.h"

void dxt5_unpack_block(uint32_t out[16], const uint8_t* block) {
  uint32_t alpha[8];
  alpha_palette(alpha, block[0], block[1]);
  const uint64_t aidx = load48(block + 2);
  uint32_t palette[4];
  dxt1_build_palette(palette, uint16_t(block[8] | block[9] << 8),
                     uint16_t(block[10] | block[11] << 8), true, 255);
  const uint32_t cidx = uint32_t(block[12]) | uint32_t(block[13]) << 8 |
                        uint32_t(block[14]) << 16 | uint32_t(block[15]) << 24;
  for (int p = 0; p < 16; ++p)
    out[p] = (palette[(cidx >> (2 * p)) & 3] & 0x00FFFFFFu) | alpha[(aidx >> (3 * p)) & 7] << 24;
}

int dxt5_decode_block(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  uint32_t px[16];
  dxt5_unpack_block(px, block);
  for (int y = 0; y < 4; ++y) std::memcpy(dst + y * stride, px + 4 * y, 16);
  return 16;
}
