// HAP variants, decoder results and the texture format codes of HAP sections.
#pragma once

#include <cstdint>

// The HAP variant of a frame or a track.
using HapCodec = uint32_t;
enum : HapCodec {
  HAP_CODEC_HAP = 0,             // "Hap1": one DXT1 texture
  HAP_CODEC_HAP_ALPHA = 1,       // "Hap5": one DXT5 texture
  HAP_CODEC_HAP_Q = 2,           // "HapY": one scaled YCoCg DXT5 texture
  HAP_CODEC_HAP_Q_ALPHA = 3,     // "HapM": scaled YCoCg DXT5, then RGTC1 alpha
  HAP_CODEC_HAP_ALPHA_ONLY = 4,  // "HapA": one RGTC1 texture
  HAP_CODEC_HAP_R = 5,           // "Hap7": one BPTC texture
};

using HapResult = uint32_t;
enum : HapResult {
  HAP_RESULT_NO_ERROR = 0,
  HAP_RESULT_BAD_ARGUMENTS = 1,
  HAP_RESULT_BUFFER_TOO_SMALL = 2,
  HAP_RESULT_BAD_FRAME = 3,
  HAP_RESULT_INTERNAL_ERROR = 4,
};

// Texture format codes: the OpenGL compressed format numbers, plus 0x01 for scaled YCoCg DXT5.
enum : uint32_t {
  HAP_TEX_YCOCG_DXT5 = 0x01,
  HAP_TEX_RGB_DXT1 = 0x83F0,
  HAP_TEX_RGBA_DXT5 = 0x83F3,
  HAP_TEX_RED_RGTC1 = 0x8DBB,
  HAP_TEX_RGBA_BPTC = 0x8E8C,
};

// Text of a result; "HapResult : Error unknown" for values outside the table.
const char* hap_result_to_string(HapResult result);
