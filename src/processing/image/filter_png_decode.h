// PNG decode filter: the bytes of a PNG file (data descriptor 1) to packed RGBA or RGBX
// pixels of 8 or 16 bits, with libpng reading from memory.
#pragma once

#include <cstdint>

#include "media/pixfmt/pixfmt.h"
#include "processing/video/video_filter.h"

struct PngDecodeFilterParams {
  uint32_t width, height;  // size the PNG must have
  PixFmt out_pix_fmt;      // PIX_FMT_PACKED_RGBA8, RGBX8, RGBA16_LE or RGBX16_LE
  uint8_t alpha_expected;
};

// Width or height 0 throws "Invalid decoding resolution", another format "Invalid out pix fmt".
VideoFilter* filter_png_decode_create(const PngDecodeFilterParams& params);
void filter_png_decode_process(VideoFilter* filter);
// The output frame, now the caller's; the filter lets go of it (null without private record).
// A later run decodes into a new frame.
VideoFrame* filter_png_decode_take_frame(VideoFilter* filter);
