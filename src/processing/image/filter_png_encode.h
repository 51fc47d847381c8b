// PNG encode filter: a raw picture to the bytes of a PNG file in memory (libpng), presented
// as a one-plane output frame of data descriptor 1, valid until the next run.
#pragma once

#include <cstdint>

#include "processing/video/video_filter.h"

struct PngEncodeFilterParams {
  uint8_t channels;           // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  uint8_t bit_depth;          // 8 or 16
  uint32_t compression_mode;  // 0 or 1: fixed zlib level and row filters; other: libpng's defaults
};

VideoFilter* filter_png_encode_create(const PngEncodeFilterParams& params);
// Throws "Invalid channel count", "Fail to encode png 1" / "2" / "3", and
// "Encode Png : input does not match configuration" for an input whose pixel format does
// not hold samples of the configured depth and count.
void filter_png_encode_process(VideoFilter* filter);
