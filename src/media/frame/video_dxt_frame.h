// VideoDXTFrame: the pair of texture buffers HAP frames are decoded into by the file tester.
#pragma once

#include <cstdint>

#include "media/hap/hap_codec.h"

struct VideoDXTFrame {
  uint32_t width, height;     // pixels
  uint8_t* textures[2];       // texture 1 exists only for HAP Q Alpha
  uint64_t row_bytes[2];      // bytes per row of 4x4 blocks
  uint32_t block_bytes[2];
  uint32_t texture_sizes[2];  // bytes allocated
  HapCodec hap_codec;
};

// Zeroes the whole record.
void video_dxt_frame_init(VideoDXTFrame* frame);
// Sizes the textures for width, height and hap_codec; reallocates only a missing texture or
// one whose size changed. Throws "size unset", "codec hap unknown" or std::bad_alloc.
void video_dxt_frame_alloc(VideoDXTFrame* frame);
void video_dxt_frame_free(VideoDXTFrame* frame);
