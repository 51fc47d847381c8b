// Software decoders of the DXT/BC texture blocks carried by HAP frames, and the walk that
// turns a whole texture into packed 8-bit RGBA rows (R, G, B, A in memory order).
//
// Every block function writes one 4x4 block at `dst` (its top-left pixel; rows `stride`
// bytes apart) and returns the number of source bytes it consumed. They are pure functions
// of the block bytes: no state, no allocation, no failure.
#pragma once

#include <cstddef>
#include <cstdint>

using DxtBlockFunc = int (*)(uint8_t* dst, ptrdiff_t stride, const uint8_t* block);

// Decode types of DxtDecoderCtx (which block decoder runs; not the block kinds that size
// texture planes).
enum : int32_t {
  DXT_DECODE_BC1 = 0,        // HAP: RGB, alpha 255
  DXT_DECODE_BC3 = 1,        // HAP Alpha: RGBA
  DXT_DECODE_BC4 = 2,        // HAP Alpha Only: grey, alpha 255
  DXT_DECODE_BC4_GREY = 3,   // same as type 2
  DXT_DECODE_YCOCG = 4,      // HAP Q: scaled YCoCg in BC3 (float decoder)
  DXT_DECODE_YCOCG_BC4 = 5,  // HAP Q Alpha: scaled YCoCg in BC3 plus a BC4 alpha texture
  DXT_DECODE_BC7 = 6,        // HAP R: RGBA
};

struct DxtDecoderCtx {
  int32_t block_type = -1;
  uint16_t width = 0;
  uint16_t height = 0;
  DxtBlockFunc block_func = nullptr;
  DxtBlockFunc alpha_block_func = nullptr;  // type 5 only: decodes the second texture's block
};

// Fills `ctx` and returns 0. Returns 1, leaving the context unusable, for a block type outside
// 0 to 6 or a width or height outside 0 to 65535 (a texture side is 16 bits; a larger value
// is refused rather than truncated). `ycocg_float` chooses the float YCoCg decoder for
// type 5; type 4 always uses it.
int dxt_decoder_ctx_init(DxtDecoderCtx* ctx, int64_t width, int64_t height, int32_t block_type,
                         bool ycocg_float);

// Decodes the whole texture into `dst` and returns 0; returns 1, writing nothing, for an
// unusable context or a type 5 context without its alpha texture `src2`. Blocks are
// written whole: `dst` must hold ceil(width/4)*4 pixels per row and ceil(height/4)*4 rows.
// `src` holds the blocks in row-major order, tightly packed; `src2` (the alpha texture) is
// read for type 5 only.
int dxt_decoder_decode_frame(const DxtDecoderCtx* ctx, const uint8_t* src, const uint8_t* src2,
                             uint8_t* dst, ptrdiff_t stride);

// Four RGBA palette colours (as little-endian 32-bit words, R in the low byte) from two RGB565
// endpoints. Without `force_four`, c0 <= c1 selects three-colour mode, whose fourth colour is
// black with alpha `alpha3`.
void dxt1_build_palette(uint32_t palette[4], uint16_t c0, uint16_t c1, bool force_four,
                        uint8_t alpha3);

// Decodes a 16-byte BC3 block into 16 RGBA words (pixel p = 4 * row + column).
void dxt5_unpack_block(uint32_t out[16], const uint8_t* block);

// Decodes an 8-byte BC4 block into 16 values.
void rgtc1_unpack_block(uint8_t out[16], const uint8_t* block);

int dxt1_decode_block(uint8_t* dst, ptrdiff_t stride, const uint8_t* block);
int dxt5_decode_block(uint8_t* dst, ptrdiff_t stride, const uint8_t* block);
int ycocg_dxt5_decode_block(uint8_t* dst, ptrdiff_t stride, const uint8_t* block);
int ycocg_dxt5_decode_block_float(uint8_t* dst, ptrdiff_t stride, const uint8_t* block);
int rgtc1_decode_block_to_grey(uint8_t* dst, ptrdiff_t stride, const uint8_t* block);
int rgtc1_decode_block_to_alpha(uint8_t* dst, ptrdiff_t stride, const uint8_t* block);
int bc7_decode_block(uint8_t* dst, ptrdiff_t stride, const uint8_t* block);
