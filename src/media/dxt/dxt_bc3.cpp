// DXT5/BC3 blocks: an 8-value alpha block followed by a four-colour BC1 block.
#include "media/dxt/dxt_block_common.h"
#include "media/dxt/dxt_decoder.h"

void dxt5_unpack_block(uint32_t out[16], const uint8_t* block) { dxt5_unpack(out, block); }

int dxt5_decode_block(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  uint32_t px[16];
  dxt5_unpack(px, block);
  dxt_store_block(dst, stride, px);
  return 16;
}
