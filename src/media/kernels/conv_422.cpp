// 4:2:2 kernels: UYVY and V210 unpacked into planar Y, U, V, and planar packed into UYVY.
// Only whole pixel pairs are converted; an odd last pixel is left as it was.
#include <cstdint>
#include <cstring>
#include <type_traits>

// Let the vectoriser take loops whose trip count is known only at run time, and turn the
// float tests into selects (no value changes: floating-point exceptions are never read).
#pragma GCC optimize("vect-cost-model=dynamic", "no-trapping-math")

#include "media/kernels/kernel_list.h"
#include "media/kernels/sample_rules.h"

namespace {

// 8-bit sample to B bits, the top bits repeated in the new low bits.
template <int B>
inline uint16_t widen8(uint8_t v) {
  if constexpr (B == 8)
    return v;
  else
    return static_cast<uint16_t>((v << (B - 8)) | (v >> (16 - B)));
}

template <class T, int Bits>
void uyvy_to_planar(PIX_KERNEL_PARAMS) {
  const uint8_t* s = src[0];
  uint8_t* py = dst[0];
  uint8_t* pu = dst[1];
  uint8_t* pv = dst[2];
  const uint32_t pairs = width / 2;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t k = 0; k < pairs; ++k) {
      const uint8_t* g = s + 4 * static_cast<size_t>(k);
      store_sample<T>(pu + k * sizeof(T), static_cast<T>(widen8<Bits>(g[0])));
      store_sample<T>(py + 2 * k * sizeof(T), static_cast<T>(widen8<Bits>(g[1])));
      store_sample<T>(pv + k * sizeof(T), static_cast<T>(widen8<Bits>(g[2])));
      store_sample<T>(py + (2 * k + 1) * sizeof(T), static_cast<T>(widen8<Bits>(g[3])));
    }
    if (y + 1 == height) break;
    s += src_linesize[0];
    py += row_step<T>(dst_linesize[0]);
    pu += row_step<T>(dst_linesize[1]);
    pv += row_step<T>(dst_linesize[2]);
  }
}

template <class T, int Bits>
void planar_to_uyvy(PIX_KERNEL_PARAMS) {
  const uint8_t* py = src[0];
  const uint8_t* pu = src[1];
  const uint8_t* pv = src[2];
  uint8_t* d = dst[0];
  const uint32_t pairs = width / 2;
  constexpr int shift = Bits - 8;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t k = 0; k < pairs; ++k) {
      uint8_t* g = d + 4 * static_cast<size_t>(k);
      g[0] = static_cast<uint8_t>(load_sample<T>(pu + k * sizeof(T)) >> shift);
      g[1] = static_cast<uint8_t>(load_sample<T>(py + 2 * k * sizeof(T)) >> shift);
      g[2] = static_cast<uint8_t>(load_sample<T>(pv + k * sizeof(T)) >> shift);
      g[3] = static_cast<uint8_t>(load_sample<T>(py + (2 * k + 1) * sizeof(T)) >> shift);
    }
    if (y + 1 == height) break;
    d += dst_linesize[0];
    py += row_step<T>(src_linesize[0]);
    pu += row_step<T>(src_linesize[1]);
    pv += row_step<T>(src_linesize[2]);
  }
}

// V210 rows to planar: T uint8_t keeps bits 2 to 9 of each sample, uint16_t the sample.
template <class T>
struct V210Row {
  uint8_t* py;
  uint8_t* pu;
  uint8_t* pv;

  static uint32_t field(uint32_t w, int i) { return (w >> (10 * i)) & 0x3FF; }
  static T out(uint32_t v) {
    if constexpr (sizeof(T) == 1)
      return static_cast<T>(v >> 2);
    else
      return static_cast<T>(v);
  }
  void y(size_t x, uint32_t v) const { store_sample<T>(py + x * sizeof(T), out(v)); }
  void u(size_t k, uint32_t v) const { store_sample<T>(pu + k * sizeof(T), out(v)); }
  void v(size_t k, uint32_t v) const { store_sample<T>(pv + k * sizeof(T), out(v)); }

  // Group of six pixels starting at pixel x (chroma pair x / 2), words at s.
  void group6(const uint8_t* s, size_t x) const {
    const uint32_t w0 = load_sample<uint32_t>(s), w1 = load_sample<uint32_t>(s + 4);
    const uint32_t w2 = load_sample<uint32_t>(s + 8), w3 = load_sample<uint32_t>(s + 12);
    const size_t k = x / 2;
    u(k, field(w0, 0)), y(x, field(w0, 1)), v(k, field(w0, 2));
    y(x + 1, field(w1, 0)), u(k + 1, field(w1, 1)), y(x + 2, field(w1, 2));
    v(k + 1, field(w2, 0)), y(x + 3, field(w2, 1)), u(k + 2, field(w2, 2));
    y(x + 4, field(w3, 0)), v(k + 2, field(w3, 1)), y(x + 5, field(w3, 2));
  }

  void run(const uint8_t* s, uint32_t width) const {
    size_t x = 0;
    for (uint32_t b = 0; b < width / 12; ++b, x += 12, s += 32) {
      group6(s, x);
      group6(s + 16, x + 6);
    }
    uint32_t rest = width - static_cast<uint32_t>(x);
    if (rest >= 6) {
      group6(s, x);
      x += 6, s += 16, rest -= 6;
    }
    if (rest >= 2) {  // the words a last group of two or four pixels needs
      const size_t k = x / 2;
      const uint32_t w0 = load_sample<uint32_t>(s), w1 = load_sample<uint32_t>(s + 4);
      u(k, field(w0, 0)), y(x, field(w0, 1)), v(k, field(w0, 2));
      y(x + 1, field(w1, 0));
      if (rest >= 4) {
        const uint32_t w2 = load_sample<uint32_t>(s + 8);
        u(k + 1, field(w1, 1)), y(x + 2, field(w1, 2));
        v(k + 1, field(w2, 0)), y(x + 3, field(w2, 1));
      }
    }
  }
};

template <class T>
void v210_to_planar(PIX_KERNEL_PARAMS) {
  const uint8_t* s = src[0];
  V210Row<T> row{dst[0], dst[1], dst[2]};
  for (uint32_t y = 0; y < height; ++y) {
    row.run(s, width);
    if (y + 1 == height) break;
    s += row_step<uint32_t>(src_linesize[0]);
    row.py += row_step<T>(dst_linesize[0]);
    row.pu += row_step<T>(dst_linesize[1]);
    row.pv += row_step<T>(dst_linesize[2]);
  }
}

}  // namespace

#define FORWARD(name, impl) \
  void name(PIX_KERNEL_PARAMS) { impl(dst, src, dst_linesize, src_linesize, width, height); }

FORWARD(pix_conv_packed_uyvy_to_planar_yuv422_8, (uyvy_to_planar<uint8_t, 8>))
FORWARD(pix_conv_packed_uyvy_to_planar_yuv422_10, (uyvy_to_planar<uint16_t, 10>))
FORWARD(pix_conv_packed_uyvy_to_planar_yuv422_12, (uyvy_to_planar<uint16_t, 12>))
FORWARD(pix_conv_packed_v210_to_planar_yuv422_8, v210_to_planar<uint8_t>)
FORWARD(pix_conv_packed_v210_to_planar_yuv422_10, v210_to_planar<uint16_t>)
FORWARD(pix_conv_planar_yuv422_8_to_packed_uyvy, (planar_to_uyvy<uint8_t, 8>))
FORWARD(pix_conv_planar_yuv422_10_to_packed_uyvy, (planar_to_uyvy<uint16_t, 10>))
FORWARD(pix_conv_planar_yuv422_12_to_packed_uyvy, (planar_to_uyvy<uint16_t, 12>))
