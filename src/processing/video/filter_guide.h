// Guide filters: one-pixel rectangle outlines drawn onto a picture, the action-safe and
// title-safe frames (inset by a fraction of the picture) and the video-area frame (pixel
// coordinates). Pixels are overwritten, never blended.
#pragma once

#include <cstdint>

#include "processing/video/video_filter.h"

// A colour in the three depths the packed formats need, computed once.
struct GuideColor {
  float f[4];
  uint16_t c16[4];
  uint8_t c8[4];
};

struct SafeAreaFilterParams {
  float action_margin;  // fraction of width and height left outside on each side
  float title_margin;
  float action_color[4];  // R, G, B, A in 0..1
  float title_color[4];
  uint8_t in_place;  // draw on the input frame instead of a copy
};

struct VideoAreaGuideFilterParams {
  float color[4];
  int32_t left, top, right, bottom;
  uint8_t in_place;
};

GuideColor guide_color_make(const float rgba[4]);

VideoFilter* filter_safe_area_create(const SafeAreaFilterParams& params);
void filter_safe_area_process(VideoFilter* filter);
VideoFilter* filter_guide_video_area_create(const VideoAreaGuideFilterParams& params);
void filter_guide_video_area_process(VideoFilter* filter);

// The input both filters accept: a raw packed RGBA / RGBX picture of 8, 16 or 32-bit float
// samples whose plane holds its rows.
VideoFrame* filter_guide_check_input(const VideoFilter* filter);
// Outline inset by `margin` of the picture's size; a margin leaving no rectangle throws
// "Can't draw safe area (invalid right coord)" (or bottom).
void filter_guide_draw_rect(VideoFrame* frame, const GuideColor& color, float margin);
// Outline with corners (left, top) and (right, bottom), clipped to the picture; the pixel
// at (right, bottom) is not drawn.
void draw_rect_outline(VideoFrame* frame, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       const GuideColor& color);
