/*
 * Maps a block kind to its bytes per 4x4 block, throwing for any kind not listed.
 */
#include "media/frame/dxt_size.h"

#include <stdexcept>

int32_t dxt_codec_block_size(DxtBlockKind kind) {
  switch (kind) {
    case DXT_BLOCK_BC1: return 8;
    case DXT_BLOCK_BC3: return 16;
    case DXT_BLOCK_BC4: return 8;
    case DXT_BLOCK_BC7: return 16;
    default: throw std::runtime_error("Unknown dxt codec");
  }
}
