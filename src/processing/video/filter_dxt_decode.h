// DXT decode filter: turns the texture planes left by the HAP decode filter into packed
// 8-bit R, G, B, A pixels with the texture block decoders.
#pragma once

#include <cstdint>

#include "media/hap/hap_codec.h"
#include "media/pixfmt/pixfmt.h"
#include "processing/video/video_filter.h"

struct DxtDecodeFilterParams {
  HapCodec codec;  // kind of the input texture frame
  uint32_t width, height;
  PixFmt out_pix_fmt;   // PIX_FMT_PACKED_RGBA8 or PIX_FMT_PACKED_RGBX8
  uint8_t ycocg_float;  // HAP Q Alpha: float YCoCg decoder instead of the integer one
};

// A codec above 5 throws "invalid codec", an output format other than RGBA8 / RGBX8
// "Invalid out pix fmt", a size the decoders cannot take "Can't create dxt decodeur ctx".
VideoFilter* filter_dxt_decode_create(const DxtDecodeFilterParams& params);
// The input must be the texture frame of the configured codec and size.
void filter_dxt_decode_process(VideoFilter* filter);
