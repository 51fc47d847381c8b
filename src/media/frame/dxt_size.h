// Sizing of DXT/BC texture planes, shared by the frame records and the DXT decode filter.
#pragma once

#include <cstdint>

// Texture block kinds.
using DxtBlockKind = int32_t;
enum : DxtBlockKind {
  DXT_BLOCK_BC1 = 0,  // DXT1, 8 bytes per block
  DXT_BLOCK_BC3 = 1,  // DXT5, 16 bytes
  DXT_BLOCK_BC4 = 2,  // RGTC1, 8 bytes
  DXT_BLOCK_BC7 = 3,  // 16 bytes
};

// n rounded up to a multiple of 4 (wraps like unsigned arithmetic, never overflows).
inline int32_t dxt_round_up_4(int32_t n) {
  return static_cast<int32_t>((static_cast<uint32_t>(n) + 3u) & ~3u);
}

// Bytes per 4x4 block of `kind`; another kind throws "Unknown dxt codec".
int32_t dxt_codec_block_size(DxtBlockKind kind);
