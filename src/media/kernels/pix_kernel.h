// Signatures of the pixel and plane kernels, the lookups that choose them and the
// format mappings of the scale and convert filter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/pixfmt/pixfmt.h"

// Converts a width x height picture. Plane pointers and line sizes beyond the formats'
// plane counts are ignored; rows of 16-bit samples advance by their line size rounded
// down to an even count, rows of floats or V210 words to a multiple of 4.
using PixKernel = void (*)(uint8_t* const dst[4], const uint8_t* const src[4], const int64_t dst_linesize[4],
                           const int64_t src_linesize[4], uint32_t width, uint32_t height);

// Converts `rows` rows of `width` samples of one plane (bytes for plane_copy).
using PlaneKernel = void (*)(uint8_t* dst, const uint8_t* src, uint64_t dst_linesize, uint64_t src_linesize,
                             uint32_t width, uint32_t rows);

// Writes the opaque value into `rows` rows of `width` samples.
using PlaneFillKernel = void (*)(uint8_t* plane, uint64_t linesize, uint32_t width, uint32_t rows);

// Conversion asked of pix_conv_lookup; any other value is a plain conversion.
enum PixConvKind : uint32_t {
  PIX_CONV_PLAIN = 0,
  PIX_CONV_PREMULT = 1,
  PIX_CONV_UNPREMULT = 2,
};

PixKernel pix_conv_lookup(PixFmt src, PixFmt dst, uint32_t kind, uint32_t* scratch_size, bool avx2);
PixKernel pix_conv_kernel_lookup(PixFmt src, PixFmt dst, uint32_t* scratch_size, bool avx2);
PixKernel pix_premult_kernel_lookup(PixFmt src, PixFmt dst, bool avx2);
PixKernel pix_unpremult_kernel_lookup(PixFmt src, PixFmt dst, bool avx2);

// Planar working format of `fmt`. Throws std::runtime_error "Can't find no alpha planar fmt"
// or "Can't find packed to planar fmt" after printing the format's name.
PixFmt pix_fmt_to_planar(PixFmt fmt, bool keep_alpha);

// The twin of `fmt` without alpha, or `fmt` itself.
PixFmt pix_fmt_without_alpha(PixFmt fmt);

// Per-plane depth conversion plan of the scale filter. `alpha_conv` (0 none, 1 premultiply,
// 2 un-premultiply, 3 keep) and the source size are read; the rest is written.
struct PlaneConvPlan {
  uint32_t alpha_conv = 0;
  uint32_t src_width = 0;
  uint32_t src_height = 0;
  uint8_t plane_step = 0;
  uint32_t row_width[4] = {};
  uint32_t row_count[4] = {};
  PlaneKernel kernel[4] = {};
};

// Chooses a depth converter per plane from `src` to `dst`. Never throws: an unsupported
// plane prints its warning, clears plane_step and zeroes the plan.
void plane_conv_kernel_assign(PlaneConvPlan& plan, PixFmt src, PixFmt dst, bool avx2);

// Every kernel under its name, for tests and diagnostics.
struct PixKernelEntry {
  const char* name;
  PixKernel fn;
};
struct PlaneKernelEntry {
  const char* name;
  PlaneKernel fn;
};
struct PlaneFillEntry {
  const char* name;
  PlaneFillKernel fn;
};

const PixKernelEntry* pix_kernel_registry(size_t* count);
const PlaneKernelEntry* plane_kernel_registry(size_t* count);
const PlaneFillEntry* plane_fill_registry(size_t* count);
