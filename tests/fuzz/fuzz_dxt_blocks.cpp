// Texture block decoders: every block function over the input's blocks, then the whole
// texture walk of a small picture whose type and size come from the first two bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/dxt/bc7decomp.h"
#include "media/dxt/dxt_decoder.h"

namespace {

const DxtBlockFunc kBlockFuncs[] = {
    dxt1_decode_block,
    dxt5_decode_block,
    ycocg_dxt5_decode_block,
    ycocg_dxt5_decode_block_float,
    rgtc1_decode_block_to_grey,
    rgtc1_decode_block_to_alpha,
    bc7_decode_block,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t block[16];
  uint8_t out[4 * 4 * 4];
  for (size_t at = 0; at < size; at += 16) {
    std::memset(block, 0, sizeof block);
    std::memcpy(block, data + at, std::min<size_t>(16, size - at));
    for (DxtBlockFunc f : kBlockFuncs) {
      const int used = f(out, 16, block);
      if (used != 8 && used != 16) abort();
    }
    Bc7Color pixels[16];
    (void)unpack_bc7(block, pixels);
  }

  if (size < 2) return 0;
  const int32_t type = data[0] % 7;
  const bool ycocg_float = data[0] & 0x80;
  const uint32_t width = 1 + (data[1] & 0x0F) * 4 + (data[1] >> 6);
  const uint32_t height = 1 + ((data[1] >> 4) & 0x03) * 5;
  DxtDecoderCtx ctx;
  if (dxt_decoder_ctx_init(&ctx, width, height, type, ycocg_float) != 0) abort();
  const size_t blocks = size_t{(width + 3) / 4} * ((height + 3) / 4);
  const bool half_blocks = type == DXT_DECODE_BC1 || type == DXT_DECODE_BC4 || type == DXT_DECODE_BC4_GREY;
  const size_t block_bytes = half_blocks ? 8 : 16;
  // Exactly the bytes the walk may read, so a read past them is caught.
  std::vector<uint8_t> src(blocks * block_bytes), src2(blocks * 8);
  for (size_t i = 0; i < src.size(); ++i) src[i] = data[(2 + i) % size];
  for (size_t i = 0; i < src2.size(); ++i) src2[i] = data[(3 * i + 1) % size];
  const ptrdiff_t stride = 4 * 4 * ((width + 3) / 4);
  std::vector<uint8_t> dst(stride * 4 * ((height + 3) / 4));
  if (dxt_decoder_decode_frame(&ctx, src.data(), type == DXT_DECODE_YCOCG_BC4 ? src2.data() : nullptr, dst.data(),
                               stride) != 0) {
    abort();
  }
  return 0;
}
