// HAP decode filter: undoes the HAP container and its second-stage compression of one
// encoded sample, leaving the DXT/BC texture planes in its output frame.
#pragma once

#include <cstdint>

#include "media/hap/hap_codec.h"
#include "processing/video/video_filter.h"

struct HapDecodeFilterParams {
  HapCodec codec;  // variant the frames must be
  uint32_t width, height;
  uint32_t texture_select;  // HAP Q Alpha: 0 both textures, 1 colour only, other alpha only
  uint8_t parallel_chunks;
};

// A codec above 5 throws "Invalid codec".
VideoFilter* filter_hap_decode_create(const HapDecodeFilterParams& params);
void filter_hap_decode_process(VideoFilter* filter);
