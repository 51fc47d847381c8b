// The renderer's view modes and their conversions to the still-image pipeline's codes.
#pragma once

#include <cstdint>

using BaseGpu2dCanvas_ChannelMode = uint32_t;
enum : BaseGpu2dCanvas_ChannelMode {
  CHANNEL_MODE_RGBA = 0,
  CHANNEL_MODE_RGB = 1,
  CHANNEL_MODE_ALPHA = 2
};

using RendererAlphaMode = uint32_t;
enum : RendererAlphaMode { ALPHA_MODE_PREMULTIPLY_BLACK = 0, ALPHA_MODE_STRAIGHT = 1 };

using RendererScalingQuality = uint32_t;
enum : RendererScalingQuality { SCALING_NEAREST = 0, SCALING_BILINEAR = 1, SCALING_BICUBIC = 2 };

using BaseGpu2dCanvas_BackgroundMode = uint32_t;
enum : BaseGpu2dCanvas_BackgroundMode {
  BG_MODE_BLACK = 0,
  BG_MODE_WHITE = 1,
  BG_MODE_CHECKERBOARD = 2,
  BG_MODE_CUSTOM_COLOR = 3,
  BG_MODE_CUSTOM_CHECKERBOARD = 4,
};

using CropBoxDisplayMode = uint32_t;
enum : CropBoxDisplayMode { CROP_BOX_DISPLAY_PICTURE = 0, CROP_BOX_DISPLAY_WINDOW = 1 };

using VideoCursorIndex = uint32_t;
enum : VideoCursorIndex {
  VIDEO_CURSOR_ARROW = 0,
  VIDEO_CURSOR_OPEN_HAND = 1,
  VIDEO_CURSOR_CLOSED_HAND = 2
};

// Background code of the still-image pipeline: 0 -> 0, 1 -> 1, 2 -> 2, 3 -> 4, 4 -> 5; other
// values log "Warning : invalid bg mode : %d" and answer 0.
uint32_t renderer_background_mode_enum(uint32_t bg_mode);
// 0 for 0, 1 for any other value.
uint32_t renderer_alpha_mode_enum(uint32_t alpha_mode);
// 2 for 2, 1 for 1, 0 for any other value.
uint32_t renderer_scaling_quality_enum(uint32_t scaling_quality);
