// Background merge filter: flattens a packed picture with alpha onto a background (black,
// white, checkerboard, custom colour, custom checkerboard) and hands on the twin format
// without alpha; or, keeping transparency, scales its alpha by an opacity. A frame can be
// cut into row slices merged in parallel, one per physical core.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/kernels/pix_kernel.h"
#include "processing/video/bg_merge_kernels.h"
#include "processing/video/video_filter.h"

inline constexpr uint32_t kBgMergeMaxSlices = 64;

struct BgMergeParams {
  uint32_t pix_fmt;
  uint32_t width, height;
  float opacity;            // 1.0: full-opacity merge
  uint32_t src_alpha_mode;  // 0 premultiplied, otherwise straight
  uint32_t bg_mode;         // 0 black, 1 white, 2 checkerboard, 3 keep transparency, 4 custom, 5 custom checkerboard
  float bg_custom_col[8];   // colour 1 RGBA, colour 2 RGBA, 0..1
  uint8_t in_place;
  uint8_t use_slice_threading;
  uint8_t allow_avx2;
};

struct BgMergeContext {
  VideoFrame* out_frame;
  PixFmt in_fmt, out_fmt;
  uint32_t width, height;
  uint32_t bg_mode, src_alpha_mode;
  float opacity;
  uint8_t in_place, use_slice_threading;
  uint32_t kind;  // BgMergeKind
  uint32_t slice_first[kBgMergeMaxSlices];
  uint32_t slice_rows[kBgMergeMaxSlices];
  uint32_t slice_count;
  float colors[8];
  BgMergeKernel kernel;
  PixKernel opaque_kernel;  // full opacity over black of straight input: premultiply to opaque
  uint8_t use_avx2;
};

struct BgMergeSliceJob {
  const VideoFrame* in;
  VideoFrame* out;
  uint32_t width;
  float opacity;
  uint32_t first_col;
  float colors[8];
  BgMergeKernel kernel;
  PixKernel opaque_kernel;
};

VideoFilter* filter_bg_merge_create(const BgMergeParams& params);
void filter_bg_merge_process(VideoFilter* filter);

// Throws unless the frame exists and has the context's size and input format.
void filter_bg_merge_check_input(const VideoFrame* frame, const BgMergeContext* ctx);
// Runs the job's kernel on rows [first_row, first_row + rows).
void filter_bg_merge_slice(uint32_t first_row, uint32_t rows, const BgMergeSliceJob& job);

// Cores to slice for: the physical count unless it is below 1 or above the logical count,
// which prints the matching "ERR invalid physical count" line and takes the logical count.
uint32_t bg_merge_core_count(int64_t physical, uint64_t logical);
// At most 64 slices of height / count rows, the first height % count one row taller; one
// row each when the picture is shorter than that. Returns the slice count.
uint32_t bg_merge_slice_plan(uint32_t cores, uint32_t height, uint32_t first[kBgMergeMaxSlices],
                             uint32_t rows[kBgMergeMaxSlices]);
