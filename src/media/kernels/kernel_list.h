// The kernels by name. Each list calls X once per kernel; the kernel files define them from
// a few loop templates, the registry names them and the lookups refer to them.
#pragma once

#include "media/kernels/pix_kernel.h"

// Shared by declarations and definitions, so kernel bodies can rely on these parameter names.
// Destination comes before source, in pointers and line sizes alike, and the wrapper macros in the
// kernel files pass arguments in that order. Line sizes are signed 64-bit byte counts, one per
// plane. The resulting function type has to agree with PixKernel, since the kernels go into lookup
// tables and serve as template arguments.
#define PIX_KERNEL_PARAMS                                                                              \
  uint8_t *const dst[4], const uint8_t *const src[4], const int64_t dst_linesize[4],                \
      const int64_t src_linesize[4], uint32_t width, uint32_t height
// One plane at a time: single pointers and unsigned line sizes in place of the four-entry signed
// arrays above, so a plane kernel cannot be stored as a PixKernel. Width counts samples of the
// plane, not picture pixels.
#define PLANE_KERNEL_PARAMS \
  uint8_t *dst, const uint8_t *src, uint64_t dst_linesize, uint64_t src_linesize, uint32_t width, uint32_t rows

// Plain RGB conversions: X(source word, destination word).
#define PIX_CONV_RGB_LIST(X)                                                                                   \
  X(packed_argb8, packed_rgba8) X(packed_argb8, packed_rgba16) X(packed_argb8, packed_rgba32f)                 \
  X(packed_argb8, planar_rgb8) X(packed_argb8, planar_rgba8) X(packed_argb8, planar_rgb16)                     \
  X(packed_argb8, planar_rgba16) X(packed_argb8, planar_rgb32f) X(packed_argb8, planar_rgba32f)                \
  X(packed_rgba8, packed_argb8) X(packed_rgba8, packed_rgb8) X(packed_rgba8, packed_bgr8)                      \
  X(packed_rgba8, packed_rgba16) X(packed_rgba8, packed_rgba32f) X(packed_rgba8, planar_rgb8)                  \
  X(packed_rgba8, planar_rgba8) X(packed_rgba8, planar_rgb16) X(packed_rgba8, planar_rgba16)                   \
  X(packed_rgba8, planar_rgb32f) X(packed_rgba8, planar_rgba32f)                                               \
  X(packed_rgb8, packed_rgba8) X(packed_rgb8, packed_rgba16) X(packed_rgb8, packed_rgba32f)                    \
  X(packed_rgb8, planar_rgb8) X(packed_rgb8, planar_rgba8) X(packed_rgb8, planar_rgb16)                        \
  X(packed_rgb8, planar_rgba16) X(packed_rgb8, planar_rgb32f) X(packed_rgb8, planar_rgba32f)                   \
  X(packed_bgr8, packed_rgba8) X(packed_bgr8, packed_rgba16) X(packed_bgr8, packed_rgba32f)                    \
  X(packed_bgr8, planar_rgb8) X(packed_bgr8, planar_rgba8) X(packed_bgr8, planar_rgb16)                        \
  X(packed_bgr8, planar_rgba16) X(packed_bgr8, planar_rgb32f) X(packed_bgr8, planar_rgba32f)                   \
  X(packed_rgbx8, packed_argb8) X(packed_rgbx8, packed_rgba8) X(packed_rgbx8, packed_rgba16)                   \
  X(packed_rgbx8, packed_rgba32f) X(packed_rgbx8, planar_rgba8) X(packed_rgbx8, planar_rgba16)                 \
  X(packed_rgbx8, planar_rgba32f)                                                                              \
  X(packed_rgba16, packed_rgba8) X(packed_rgba16, packed_rgba32f) X(packed_rgba16, planar_rgb8)                \
  X(packed_rgba16, planar_rgba8) X(packed_rgba16, planar_rgb16) X(packed_rgba16, planar_rgba16)                \
  X(packed_rgba16, planar_rgb32f) X(packed_rgba16, planar_rgba32f)                                             \
  X(packed_rgbx16, packed_rgba8) X(packed_rgbx16, packed_rgba16) X(packed_rgbx16, packed_rgba32f)              \
  X(packed_rgbx16, planar_rgba8) X(packed_rgbx16, planar_rgba16) X(packed_rgbx16, planar_rgba32f)              \
  X(packed_rgba32f, packed_rgba8) X(packed_rgba32f, packed_rgba16) X(packed_rgba32f, planar_rgb8)              \
  X(packed_rgba32f, planar_rgba8) X(packed_rgba32f, planar_rgb16) X(packed_rgba32f, planar_rgba16)             \
  X(packed_rgba32f, planar_rgb32f) X(packed_rgba32f, planar_rgba32f)                                           \
  X(packed_rgbx32f, packed_rgba8) X(packed_rgbx32f, packed_rgba16) X(packed_rgbx32f, packed_rgba32f)           \
  X(packed_rgbx32f, planar_rgba8) X(packed_rgbx32f, planar_rgba16) X(packed_rgbx32f, planar_rgba32f)           \
  X(planar_rgb8, packed_argb8) X(planar_rgb8, packed_rgba8) X(planar_rgb8, packed_rgb8)                        \
  X(planar_rgb8, packed_bgr8) X(planar_rgb8, packed_rgba16) X(planar_rgb8, packed_rgba32f)                     \
  X(planar_rgba8, packed_argb8) X(planar_rgba8, packed_rgba8) X(planar_rgba8, packed_rgb8)                     \
  X(planar_rgba8, packed_bgr8) X(planar_rgba8, packed_rgba16) X(planar_rgba8, packed_rgba32f)                  \
  X(planar_rgb16, packed_rgba8) X(planar_rgb16, packed_rgba16) X(planar_rgb16, packed_rgba32f)                 \
  X(planar_rgba16, packed_rgba8) X(planar_rgba16, packed_rgba16) X(planar_rgba16, packed_rgba32f)              \
  X(planar_rgb32f, packed_rgba8) X(planar_rgb32f, packed_rgba16) X(planar_rgb32f, packed_rgba32f)              \
  X(planar_rgba32f, packed_rgba8) X(planar_rgba32f, packed_rgba16) X(planar_rgba32f, packed_rgba32f)

// Alpha weighting: every straight/premultiplied source with every destination.
#define PIX_ALPHA_DST_LIST(X, s)                                                                     \
  X(s, packed_rgba8) X(s, packed_rgba16) X(s, packed_rgba32f) X(s, planar_rgb8) X(s, planar_rgba8)    \
  X(s, planar_rgb16) X(s, planar_rgba16) X(s, planar_rgb32f) X(s, planar_rgba32f)
// Seven sources times nine destinations make 63 pairs. The sources are formats with an alpha
// channel, because the weighting reads c[3]; a destination may lack alpha, and then just the
// colour is stored. X destinations have no entries, as the lookup maps them to the kernel of their
// alpha twin.
#define PIX_ALPHA_PAIR_LIST(X)                                                                             \
  PIX_ALPHA_DST_LIST(X, packed_argb8) PIX_ALPHA_DST_LIST(X, packed_rgba8) PIX_ALPHA_DST_LIST(X, packed_rgba16) \
  PIX_ALPHA_DST_LIST(X, packed_rgba32f) PIX_ALPHA_DST_LIST(X, planar_rgba8)                                \
  PIX_ALPHA_DST_LIST(X, planar_rgba16) PIX_ALPHA_DST_LIST(X, planar_rgba32f)

// Premultiply over black, in place of format: X(word).
#define PIX_PREMULT_OPAQUE_LIST(X) X(packed_rgba8) X(packed_rgba16) X(packed_rgba32f)

// 4:2:2 packing and unpacking: X(kernel name).
#define PIX_CONV_422_LIST(X)                                                                           \
  X(pix_conv_packed_uyvy_to_planar_yuv422_8) X(pix_conv_packed_uyvy_to_planar_yuv422_10)               \
  X(pix_conv_packed_uyvy_to_planar_yuv422_12) X(pix_conv_packed_v210_to_planar_yuv422_8)               \
  X(pix_conv_packed_v210_to_planar_yuv422_10) X(pix_conv_planar_yuv422_8_to_packed_uyvy)               \
  X(pix_conv_planar_yuv422_10_to_packed_uyvy) X(pix_conv_planar_yuv422_12_to_packed_uyvy)

// AVX2 builds of pixel kernels: X(kernel name without the _avx2 suffix).
#define PIX_AVX2_LIST(X)                                                                                  \
  X(pix_conv_packed_uyvy_to_planar_yuv422_8) X(pix_conv_packed_uyvy_to_planar_yuv422_10)                  \
  X(pix_conv_packed_rgba8_to_packed_rgba16) X(pix_conv_packed_rgbx8_to_packed_rgba16)                     \
  X(pix_conv_packed_rgba8_to_packed_rgba32f) X(pix_conv_packed_rgbx8_to_packed_rgba32f)                   \
  X(pix_conv_packed_rgba16_to_packed_rgba32f) X(pix_conv_packed_rgbx16_to_packed_rgba32f)                 \
  X(pix_conv_packed_rgba16_to_packed_rgba8) X(pix_conv_packed_rgbx16_to_packed_rgba8)                     \
  X(pix_conv_packed_rgba32f_to_packed_rgba8) X(pix_conv_packed_rgbx32f_to_packed_rgba8)                   \
  X(pix_conv_packed_rgba32f_to_packed_rgba16) X(pix_conv_packed_rgbx32f_to_packed_rgba16)                 \
  X(pix_premult_packed_rgba8_to_packed_rgba8) X(pix_premult_opaque_packed_rgba8)                          \
  X(pix_unpremult_packed_rgba8_to_packed_rgba8) X(pix_unpremult_packed_rgba16_to_packed_rgba16)           \
  X(pix_premult_packed_rgba32f_to_packed_rgba32f) X(pix_premult_opaque_packed_rgba32f)                    \
  X(pix_unpremult_packed_rgba32f_to_packed_rgba32f) X(scale_half_dim_rgba8) X(scale_half_dim_rgbx8)

// Plane depth converters: X(name, source bits, destination bits).
#define PLANE_CONV_LIST(X)                                                                             \
  X(plane_conv_u8_to_u10, 8, 10) X(plane_conv_u8_to_u12, 8, 12) X(plane_conv_u8_to_u16, 8, 16)         \
  X(plane_conv_u8_to_f32, 8, 32) X(plane_conv_u10_to_u8, 10, 8) X(plane_conv_u10_to_u12, 10, 12)       \
  X(plane_conv_u10_to_u16, 10, 16) X(plane_conv_u10_to_f32, 10, 32) X(plane_conv_u12_to_u8, 12, 8)     \
  X(plane_conv_u12_to_u10, 12, 10) X(plane_conv_u12_to_u16, 12, 16) X(plane_conv_u12_to_f32, 12, 32)   \
  X(plane_conv_u16_to_u8, 16, 8) X(plane_conv_u16_to_u10, 16, 10) X(plane_conv_u16_to_u12, 16, 12)     \
  X(plane_conv_u16_to_f32, 16, 32) X(plane_conv_f32_to_u8, 32, 8) X(plane_conv_f32_to_u10, 32, 10)     \
  X(plane_conv_f32_to_u12, 32, 12) X(plane_conv_f32_to_u16, 32, 16)

// Eight of the twenty depth pairs above; the others run the scalar kernel. A name listed here also
// has to be in PLANE_CONV_LIST, since the vector build calls that scalar function for the end of a
// row. plane_kernel_for in kernel_lookup.cpp names these functions by hand, so an addition here is
// not chosen until it is entered there too.
#define PLANE_AVX2_LIST(X)                                                                                 \
  X(plane_conv_u8_to_u10) X(plane_conv_u8_to_u16) X(plane_conv_u8_to_f32) X(plane_conv_u10_to_u8)          \
  X(plane_conv_u16_to_u8) X(plane_conv_u16_to_f32) X(plane_conv_f32_to_u8) X(plane_conv_f32_to_u16)

// One fill per sample type found in the depth list, passed by name alone, without bit counts.
#define PLANE_FILL_LIST(X) \
  X(plane_fill_u8_opaque) X(plane_fill_u10_opaque) X(plane_fill_u12_opaque) X(plane_fill_u16_opaque) X(plane_fill_f32_opaque)

// Declarations.
#define PIX_DECLARE_CONV(s, d) void pix_conv_##s##_to_##d(PIX_KERNEL_PARAMS);
// One pair yields two declarations: (packed_rgba8, planar_rgb8) gives
// pix_premult_packed_rgba8_to_planar_rgb8 and pix_unpremult_packed_rgba8_to_planar_rgb8. The 63
// pairs thus declare 126 kernels, matching the two definitions made by DEFINE_ALPHA.
#define PIX_DECLARE_PREMULT(s, d) \
  void pix_premult_##s##_to_##d(PIX_KERNEL_PARAMS); void pix_unpremult_##s##_to_##d(PIX_KERNEL_PARAMS);
// A single word is enough because source and destination share the format, as in
// pix_premult_opaque_packed_rgba8.
#define PIX_DECLARE_OPAQUE(w) void pix_premult_opaque_##w(PIX_KERNEL_PARAMS);
// For lists that spell out the full function name, and for the two half_dim scalers, which have no
// scalar list of their own.
#define PIX_DECLARE_NAMED(name) void name(PIX_KERNEL_PARAMS);
// Pastes the suffix, so the list holds scalar names, and both builds share one signature. That
// lets choose in kernel_lookup.cpp return either through the same pointer type.
#define PIX_DECLARE_AVX2(name) void name##_avx2(PIX_KERNEL_PARAMS);
// The bit counts play no part in the declaration; they are accepted because PLANE_CONV_LIST passes
// three arguments.
#define PLANE_DECLARE_CONV(name, from, to) void name(PLANE_KERNEL_PARAMS);
// Follows the naming that PLANE_AVX2 uses for its definitions: plane_conv_u8_to_u10 becomes
// plane_conv_u8_to_u10_avx2.
#define PLANE_DECLARE_AVX2(name) void name##_avx2(PLANE_KERNEL_PARAMS);
// A fill has no source, so it takes its own parameter list instead of PLANE_KERNEL_PARAMS: one
// plane, its line size and the area to write.
#define PLANE_DECLARE_FILL(name) void name(uint8_t* plane, uint64_t linesize, uint32_t width, uint32_t rows);

// The expansions emit a prototype per entry, so a name that is listed but not defined still
// compiles and fails at link time once something refers to it. The half_dim scalers are declared
// singly because just their AVX2 builds are covered by a list, and plane_copy is written out as
// well. The helper macros are undefined afterwards, while the lists and parameter macros stay for
// the files that include this header.
PIX_CONV_RGB_LIST(PIX_DECLARE_CONV)
PIX_ALPHA_PAIR_LIST(PIX_DECLARE_PREMULT)
PIX_PREMULT_OPAQUE_LIST(PIX_DECLARE_OPAQUE)
PIX_CONV_422_LIST(PIX_DECLARE_NAMED)
PIX_DECLARE_NAMED(scale_half_dim_rgba8)
PIX_DECLARE_NAMED(scale_half_dim_rgbx8)
PIX_AVX2_LIST(PIX_DECLARE_AVX2)
PLANE_CONV_LIST(PLANE_DECLARE_CONV)
PLANE_AVX2_LIST(PLANE_DECLARE_AVX2)
PLANE_FILL_LIST(PLANE_DECLARE_FILL)
void plane_copy(PLANE_KERNEL_PARAMS);

#undef PIX_DECLARE_CONV
#undef PIX_DECLARE_PREMULT
#undef PIX_DECLARE_OPAQUE
#undef PIX_DECLARE_NAMED
#undef PIX_DECLARE_AVX2
#undef PLANE_DECLARE_CONV
#undef PLANE_DECLARE_AVX2
#undef PLANE_DECLARE_FILL
