// Background merge kernels: a packed RGBA / RGBX picture of 8, 16 or 32-bit float samples
// over black, white, a checkerboard or custom colours, at full opacity or scaled by an
// opacity. The scalar and AVX2 builds compute the same single-precision expressions and
// give the same bytes.
#pragma once

#include <cstdint>

#include "media/pixfmt/pixfmt.h"

// Planes point at the first row to process; `first_row` is that row's number in the
// picture and only places the checkerboard. Destination and source may be the same.
using BgMergeKernel = void (*)(uint8_t* const dst[4], const uint8_t* const src[4], const int64_t dst_linesize[4],
                               const int64_t src_linesize[4], uint32_t width, uint32_t rows, float opacity,
                               uint32_t first_col, uint32_t first_row, const float colors[8]);

enum BgMergeKind : uint32_t {
  BG_MERGE_PASS = 0,
  BG_MERGE_FULL = 1,     // full opacity: alpha input flattened onto the background
  BG_MERGE_OPACITY = 2,  // the input's alpha (or its opacity) scaled first
};

// Kernel for (kind, input format 1/4/5/6/7/8, straight alpha, bg_mode, in place); null when
// the member is not a merge kernel (full-opacity black and keep-transparency members).
BgMergeKernel bg_merge_kernel_lookup(uint32_t kind, PixFmt fmt, bool straight, uint32_t bg_mode, bool in_place);
BgMergeKernel bg_merge_kernel_lookup_avx2(uint32_t kind, PixFmt fmt, bool straight, uint32_t bg_mode, bool in_place);
