// JPEG encode filter: a packed RGBA8 / RGBX8 picture to the bytes of a 4:2:0 JPEG file in
// memory (TurboJPEG), presented as a one-plane output frame of data descriptor 2, valid
// until the next run. Alpha is dropped.
#pragma once

#include <cstdint>

#include "processing/video/video_filter.h"

struct JpegEncodeFilterParams {
  uint32_t width, height;
  uint32_t quality;  // 0 is taken as 1, above 100 as 100
};

// A compressor that cannot be created throws "Fail to init jpeg encoding".
VideoFilter* filter_jpeg_encode_create(const JpegEncodeFilterParams& params);
// Another input format throws "Encode Jpeg : unsupported pix fmt", another size
// "Encode Jpeg : input size mismatch"; a compression failure throws TurboJPEG's text.
void filter_jpeg_encode_process(VideoFilter* filter);
