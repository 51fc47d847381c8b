// Scale and convert filter: one picture of one size, pixel format and alpha mode into
// another. The way (a direct kernel chain, the 2x2 half-size kernel, or zimg between two
// kernels) is chosen once at creation; processing allocates nothing.
#pragma once

#include <cstdint>

#include "media/frame/video_frame.h"
#include "media/kernels/pix_kernel.h"
#include "processing/video/video_filter.h"

struct zimg_filter_graph;

struct ScaleFilterParams {
  uint32_t src_pix_fmt;
  uint32_t src_color_range;      // 1 full, otherwise limited (YUV only)
  uint32_t src_chroma_location;  // zimg siting 1 to 5, otherwise left (YUV only)
  uint32_t src_color_standard;   // 1 BT.601 with BT.470 B/G primaries, otherwise BT.709
  uint32_t src_alpha_mode;       // 0 premultiplied, 1 straight, 2 unspecified
  uint32_t src_width, src_height;
  uint32_t dst_pix_fmt;
  uint32_t dst_color_range;
  uint32_t dst_chroma_location;
  uint32_t dst_color_standard;
  uint32_t dst_alpha_mode;
  uint32_t dst_width, dst_height;
  uint32_t scale_quality;  // 0 nearest, 1 bilinear, 2 bicubic, 3 Lanczos
  uint32_t field_order;    // 0 progressive; 1 even lines are the top field; other: bottom
  uint8_t no_fast_path;
  uint8_t use_ff_scaling;
  uint8_t allow_avx2;
};

// How a scale filter does its work, fixed at creation.
enum ScaleWay : uint32_t {
  SCALE_WAY_NONE = 0,       // only while the filter is being created
  SCALE_WAY_DIRECT = 1,     // one kernel, a kernel chain or a plane copy
  SCALE_WAY_HALF_SIZE = 2,  // the 2x2 averaging kernel (a direct way with one kernel)
  SCALE_WAY_LIBRARY = 3,    // zimg between a pre- and a post-conversion kernel
};

struct ScaleFilterContext {
  uint32_t src_width, src_height, dst_width, dst_height;
  PixFmt pre_fmt, post_fmt;  // PIX_FMT_UNDEFINED when there is none
  ScaleFilterParams params;
  uint8_t need_alpha_fill;
  uint8_t need_plane_step;
  uint8_t is_interlaced;
  PlaneConvPlan plane_plan;
  uint32_t way;         // ScaleWay
  uint32_t alpha_conv;  // 0 none, 1 premultiply, 2 un-premultiply, 3 keep
  PixKernel first_kernel;
  PixKernel second_kernel;
  PlaneFillKernel alpha_fill;
  zimg_filter_graph* graph[2];  // whole picture or even lines; odd lines
  void* graph_tmp[2];
  uint32_t field_height_src[2], field_height_dst[2];
  uint8_t pre_planes, post_planes;
  uint8_t use_avx2;
  VideoFrame pre_frame;   // source size, pre-conversion format
  VideoFrame post_frame;  // destination size, post-conversion format
  VideoFrame* out_frame;  // destination size and format; the filter's output
};

// The filter of type 1 whose private slot holds the context and whose output is its
// output frame. Throws the context's errors; nothing survives a failed creation.
VideoFilter* filter_scale_create(const ScaleFilterParams& params);
void filter_scale_process(VideoFilter* filter);

// Builds the context alone (the filter wraps it). Throws std::runtime_error with the
// filter's texts or std::bad_alloc; nothing survives a failed creation.
ScaleFilterContext* filter_scale_ctx_create(const ScaleFilterParams& params);

// Converts `input` into ctx->out_frame. A failed call leaves the context usable.
void filter_scale_ctx_process(ScaleFilterContext* ctx, const VideoFrame* input);

// Frees the frames, graphs, temporary buffers and the context; null does nothing.
void filter_scale_free_priv(ScaleFilterContext* ctx);

// Name of an alpha mode in the filter's messages.
const char* scale_alpha_mode_name(uint32_t mode);
