// RGB conversion kernels: plain, premultiply, un-premultiply and premultiply over black.
// One loop template, instantiated per (operation, source format, destination format).
#include <cstdint>
#include <cstring>
#include <type_traits>

// Let the vectoriser take loops whose trip count is known only at run time, and turn the
// float tests into selects (no value changes: floating-point exceptions are never read).
#pragma GCC optimize("vect-cost-model=dynamic", "no-trapping-math")

#include "media/kernels/kernel_list.h"
#include "media/kernels/sample_rules.h"

namespace {

// A packed format: N samples per pixel, component offsets R, G, B and A (-1: none; a
// source X channel is simply not read).
template <class T, int N, int R, int G, int B, int A>
struct Packed {
  using type = T;
  // Alpha may sit at offset 0, as in packed_argb8, so the test is >= 0. rgb_kernel hands the flag
  // to the operation as HasAlpha, which tells it whether c[3] was filled.
  static constexpr bool has_alpha = A >= 0;
  static constexpr int planes = 1;

  static void read(const uint8_t* const p[4], uint32_t x, T c[4]) {
    // Widening x first keeps the byte offset from wrapping at 32 bits. Pixel 2 of packed_argb8
    // starts at byte 8, with A at 8 and R at 9.
    const uint8_t* px = p[0] + static_cast<size_t>(x) * N * sizeof(T);
    c[0] = load_sample<T>(px + R * sizeof(T));
    c[1] = load_sample<T>(px + G * sizeof(T));
    c[2] = load_sample<T>(px + B * sizeof(T));
    // Without alpha c[3] stays uninitialised, so an operation must not read it when HasAlpha is
    // false.
    if constexpr (A >= 0) c[3] = load_sample<T>(px + A * sizeof(T));
  }
  static void write(uint8_t* const p[4], uint32_t x, const T c[4]) {
    uint8_t* px = p[0] + static_cast<size_t>(x) * N * sizeof(T);
    store_sample<T>(px + R * sizeof(T), c[0]);
    store_sample<T>(px + G * sizeof(T), c[1]);
    store_sample<T>(px + B * sizeof(T), c[2]);
    // o[3] is dropped when the format has no alpha offset; a fourth X sample would then keep its
    // old content.
    if constexpr (A >= 0) store_sample<T>(px + A * sizeof(T), c[3]);
  }
};

// A planar format: plane 0 R, 1 G, 2 B, 3 A.
template <class T, bool Alpha>
struct Planar {
  using type = T;
  static constexpr bool has_alpha = Alpha;
  static constexpr int planes = Alpha ? 4 : 3;

  static void read(const uint8_t* const p[4], uint32_t x, T c[4]) {
#pragma GCC unroll 4
    for (int i = 0; i < planes; ++i) c[i] = load_sample<T>(p[i] + static_cast<size_t>(x) * sizeof(T));
  }
  static void write(uint8_t* const p[4], uint32_t x, const T c[4]) {
#pragma GCC unroll 4
    // Component i goes straight to plane i, which is why apply must leave its results in R, G, B,
    // A order.
    for (int i = 0; i < planes; ++i) store_sample<T>(p[i] + static_cast<size_t>(x) * sizeof(T), c[i]);
  }
};

using fmt_packed_argb8 = Packed<uint8_t, 4, 1, 2, 3, 0>;
using fmt_packed_rgba8 = Packed<uint8_t, 4, 0, 1, 2, 3>;
using fmt_packed_rgb8 = Packed<uint8_t, 3, 0, 1, 2, -1>;
using fmt_packed_bgr8 = Packed<uint8_t, 3, 2, 1, 0, -1>;
using fmt_packed_rgbx8 = Packed<uint8_t, 4, 0, 1, 2, -1>;
using fmt_packed_rgba16 = Packed<uint16_t, 4, 0, 1, 2, 3>;
using fmt_packed_rgbx16 = Packed<uint16_t, 4, 0, 1, 2, -1>;
using fmt_packed_rgba32f = Packed<float, 4, 0, 1, 2, 3>;
using fmt_packed_rgbx32f = Packed<float, 4, 0, 1, 2, -1>;
using fmt_planar_rgb8 = Planar<uint8_t, false>;
using fmt_planar_rgba8 = Planar<uint8_t, true>;
using fmt_planar_rgb16 = Planar<uint16_t, false>;
using fmt_planar_rgba16 = Planar<uint16_t, true>;
using fmt_planar_rgb32f = Planar<float, false>;
using fmt_planar_rgba32f = Planar<float, true>;

// Destination samples of one pixel from its source samples (c[3] valid when HasAlpha).
struct OpPlain {
  template <bool HasAlpha, class S, class D>
  static void apply(const S c[4], D o[4]) {
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) o[i] = depth_change<S, D>(c[i]);
    // Decided at compile time, since a source without alpha leaves c[3] unset; the pixel is then
    // written opaque in the destination's own sample type.
    if constexpr (HasAlpha)
      o[3] = depth_change<S, D>(c[3]);
    else
      o[3] = opaque_value<D>();
  }
};

// Weights colour by alpha and keeps alpha. HasAlpha is accepted to match the call in rgb_kernel
// but not consulted, so the source must have alpha; the sources in PIX_ALPHA_PAIR_LIST do.
struct OpPremult {
  template <bool HasAlpha, class S, class D>
  static void apply(const S c[4], D o[4]) {
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) o[i] = premultiply<S, D>(c[i], c[3]);
    o[3] = depth_change<S, D>(c[3]);
  }
};

// Needs a source alpha just as OpPremult does. An alpha of 0 is left to unpremultiply, since
// nothing here tests for it.
struct OpUnpremult {
  template <bool HasAlpha, class S, class D>
  static void apply(const S c[4], D o[4]) {
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) o[i] = unpremultiply<S, D>(c[i], c[3]);
    o[3] = depth_change<S, D>(c[3]);
  }
};

// Over black the background adds nothing, so the weighted colour is the finished result and alpha
// can be replaced by the opaque value.
struct OpPremultOpaque {
  template <bool HasAlpha, class S, class D>
  static void apply(const S c[4], D o[4]) {
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) o[i] = premultiply<S, D>(c[i], c[3]);
    o[3] = opaque_value<D>();
  }
};

// A pixel is read whole into c, turned into o and then written, so layout and component order stay
// inside S and D, and the operation sees plain R, G, B, A.
template <class Op, class S, class D>
void rgb_kernel(PIX_KERNEL_PARAMS) {
  using ST = typename S::type;
  using DT = typename D::type;
  // Local copies that advance row by row; entries past the format's plane count stay null and are
  // not used.
  const uint8_t* sp[4] = {};
  uint8_t* dp[4] = {};
  for (int i = 0; i < S::planes; ++i) sp[i] = src[i];
  for (int i = 0; i < D::planes; ++i) dp[i] = dst[i];
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      ST c[4];
      DT o[4];
      S::read(sp, x, c);
      Op::template apply<S::has_alpha, ST, DT>(c, o);
      D::write(dp, x, o);
    }
    if (y + 1 == height) break;  // never step past the last row
    for (int i = 0; i < S::planes; ++i) sp[i] += row_step<ST>(src_linesize[i]);
    for (int i = 0; i < D::planes; ++i) dp[i] += row_step<DT>(dst_linesize[i]);
  }
}

}  // namespace

// Expands outside the unnamed namespace, so the definition matches the declaration in
// kernel_list.h and other files can link to it.
#define DEFINE_CONV(s, d) \
  void pix_conv_##s##_to_##d(PIX_KERNEL_PARAMS) { rgb_kernel<OpPlain, fmt_##s, fmt_##d>(dst, src, dst_linesize, src_linesize, width, height); }
#define DEFINE_ALPHA(s, d)                                                                                    \
  void pix_premult_##s##_to_##d(PIX_KERNEL_PARAMS) {                                                          \
    rgb_kernel<OpPremult, fmt_##s, fmt_##d>(dst, src, dst_linesize, src_linesize, width, height);            \
  }                                                                                                           \
  void pix_unpremult_##s##_to_##d(PIX_KERNEL_PARAMS) {                                                        \
    rgb_kernel<OpUnpremult, fmt_##s, fmt_##d>(dst, src, dst_linesize, src_linesize, width, height);          \
  }
#define DEFINE_OPAQUE(w)                                                                                      \
  void pix_premult_opaque_##w(PIX_KERNEL_PARAMS) {                                                            \
    rgb_kernel<OpPremultOpaque, fmt_##w, fmt_##w>(dst, src, dst_linesize, src_linesize, width, height);      \
  }

// An entry added to a list gets its definition here and needs an fmt_ alias for each format word
// it names.
PIX_CONV_RGB_LIST(DEFINE_CONV)
PIX_ALPHA_PAIR_LIST(DEFINE_ALPHA)
PIX_PREMULT_OPAQUE_LIST(DEFINE_OPAQUE)
