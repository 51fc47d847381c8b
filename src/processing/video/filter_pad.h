// Pad filter: places its input picture inside a larger frame of the same pixel format,
// centred or with explicit margins, and fills the borders with black, opaque or transparent.
#pragma once

#include <cstdint>

#include "media/pixfmt/pixfmt.h"
#include "processing/video/video_filter.h"

struct PadFilterParams {
  uint32_t transparent_borders;  // nonzero: formats with alpha get alpha 0 in the borders
  PixFmt pix_fmt;
  uint32_t src_width, src_height;
  uint32_t dst_width, dst_height;  // centre mode only
  uint8_t explicit_margins;
  uint32_t left, top, right, bottom;  // explicit mode only
};

// An unsupported format prints its name and throws "Filter Pad : unsupported pix fmt";
// centre mode with a smaller destination throws "Pad filter : src > dst W" (or H).
VideoFilter* filter_pad_create(const PadFilterParams& params);
// The input must be a raw picture of the configured source size and pixel format.
void filter_pad_process(VideoFilter* filter);
