// Decoder context and the per-frame block walk.
#include "media/dxt/dxt_decoder.h"

int dxt_decoder_ctx_init(DxtDecoderCtx* ctx, int64_t width, int64_t height, int32_t block_type,
                         bool ycocg_float) {
  // Invalidated before the checks, so a context that is reused and then refused makes
  // dxt_decoder_decode_frame return 1 instead of running with its old decoder.
  ctx->block_type = -1;
  ctx->block_func = nullptr;
  ctx->alpha_block_func = nullptr;
  // Tested while still 64-bit: after the narrowing below, 65536 would pass as 0.
  if (block_type < 0 || block_type > 6 || width < 0 || width > 65535 || height < 0 ||
      height > 65535)
    return 1;
  ctx->width = static_cast<uint16_t>(width);
  ctx->height = static_cast<uint16_t>(height);
  switch (block_type) {
    case DXT_DECODE_BC1:
      ctx->block_func = dxt1_decode_block;
      break;
    case DXT_DECODE_BC3:
      ctx->block_func = dxt5_decode_block;
      break;
    case DXT_DECODE_BC4:
    case DXT_DECODE_BC4_GREY:
      ctx->block_func = rgtc1_decode_block_to_grey;
      break;
    case DXT_DECODE_YCOCG:
      ctx->block_func = ycocg_dxt5_decode_block_float;
      break;
    case DXT_DECODE_YCOCG_BC4:
      ctx->block_func = ycocg_float ? ycocg_dxt5_decode_block_float : ycocg_dxt5_decode_block;
      ctx->alpha_block_func = rgtc1_decode_block_to_alpha;
      break;
    case DXT_DECODE_BC7:
      ctx->block_func = bc7_decode_block;
      break;
  }
  ctx->block_type = block_type;
  return 0;
}

int dxt_decoder_decode_frame(const DxtDecoderCtx* ctx, const uint8_t* src, const uint8_t* src2,
                             uint8_t* dst, ptrdiff_t stride) {
  if (ctx->block_type < 0 || !ctx->block_func) return 1;
  if (ctx->alpha_block_func && !src2) return 1;  // type 5 without its alpha texture
  // Rounds up so a partial block at the edge is still decoded: height 5 gives 2 rows of blocks,
  // height 0 gives none.
  const uint32_t rows = (ctx->height + 3u) / 4u;
  const uint32_t cols = (ctx->width + 3u) / 4u;
  const DxtBlockFunc block = ctx->block_func;
  const DxtBlockFunc alpha = ctx->alpha_block_func;
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < cols; ++x) {
      // Four pixels of 4 bytes make each block 16 bytes wide in dst.
      uint8_t* d = dst + 16 * static_cast<ptrdiff_t>(x);
      // The colour block must come first: it stores whole pixels with alpha 255, and the alpha
      // block then replaces that byte. Each source advances by the byte count its own decoder
      // returns.
      src += block(d, stride, src);
      if (alpha) src2 += alpha(d, stride, src2);
    }
    dst += 4 * stride;
  }
  return 0;
}
