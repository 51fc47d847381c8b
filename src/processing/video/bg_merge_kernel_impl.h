// The merge kernels as templates, compiled once per build (scalar, AVX2). Internal linkage,
// so the AVX2 file never shares a copy with the scalar one.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "media/kernels/sample_io.h"
#include "processing/video/bg_merge_kernels.h"

namespace {

// The largest float below 0.5. Adding a full 0.5 to 0.49999997 would round the sum to 1.0 and
// truncate to 1; with this constant the sum stays below 1 and gives 0.
constexpr float kBgBelowHalf = 0.49999997f;

// Per sample type: `norm` takes a stored sample to the 0 to 1 range, `max` takes it back, and
// `opaque` is the stored value of full alpha. Floats already are in that range, so both factors
// are 1.
template <class T>
struct BgDepth;
template <>
struct BgDepth<uint8_t> {
  static constexpr float norm = 0.003921569f;
  static constexpr float max = 255.0f;
  static constexpr uint8_t opaque = 255;
};
template <>
struct BgDepth<uint16_t> {
  static constexpr float norm = 1.5259022e-05f;
  static constexpr float max = 65535.0f;
  static constexpr uint16_t opaque = 65535;
};
template <>
struct BgDepth<float> {
  static constexpr float norm = 1.0f;
  static constexpr float max = 1.0f;
  static constexpr float opaque = 1.0f;
};

template <class T>
inline float bg_unit(T v) {
  if constexpr (std::is_same_v<T, float>)
    return v;
  else
    return static_cast<float>(v) * BgDepth<T>::norm;
}

// 1.0 or more gives the maximum; otherwise max(r, 0) x max, plus just under a half,
// truncated. Floats are stored as computed.
template <class T>
inline T bg_quant(float r) {
  if constexpr (std::is_same_v<T, float>) {
    return r;
  } else {
    // Written as a comparison so that a NaN fails it and becomes 0 along with the negatives.
    const float c = r > 0.0f ? r : 0.0f;
    // For 8 bits, 0.5 gives 127.5 plus just under a half, which rounds to 128 as a float and
    // truncates to 128.
    const int32_t q = static_cast<int32_t>(c * BgDepth<T>::max + kBgBelowHalf);
    return r >= 1.0f ? BgDepth<T>::opaque : static_cast<T>(q);
  }
}

// Background component k of the pixel: black, white, grey-and-white checkerboard (10x10
// cells, the top-left one white), custom colour, custom checkerboard.
template <int Bg>
inline float bg_color(uint32_t x, bool row_first, int k, const float* col) {
  if constexpr (Bg == 0) {
    return 0.0f;
  } else if constexpr (Bg == 1) {
    return 1.0f;
  } else if constexpr (Bg == 4) {
    return col[k];
  } else {
    // Cells alternate because the row half and the column half must agree. At x = 12 in row 3 the
    // row is in its first half and the column is not, so the second colour is used; at x = 12 in
    // row 12 both are in the second half and the first colour returns.
    const bool first = row_first == ((x % 20u) < 10u);
    if constexpr (Bg == 2)
      return first ? 1.0f : 0.7f;
    else
      return first ? col[k] : col[4 + k];
  }
}

// Full-opacity merge of input with alpha (white, checkerboard, custom colour, custom
// checkerboard). SkipOpaque: the in-place build that leaves opaque pixels untouched.
template <class T, bool Straight, int Bg, bool SkipOpaque>
void bg_merge_full(uint8_t* const dst[4], const uint8_t* const src[4], const int64_t dst_linesize[4],
                   const int64_t src_linesize[4], uint32_t width, uint32_t rows, float, uint32_t first_col,
                   uint32_t first_row, const float colors[8]) {
  const int64_t ds = row_step<T>(dst_linesize[0]), ss = row_step<T>(src_linesize[0]);
  constexpr T kMax = BgDepth<T>::opaque;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src[0] + r * ss;
    uint8_t* d = dst[0] + r * ds;
    // `first_row` is added so that a picture merged in several row ranges keeps one continuous
    // pattern.
    const bool row_first = ((first_row + r) % 20u) < 10u;
    for (uint32_t x = first_col; x < width; ++x) {
      const uint8_t* sp = s + size_t{x} * 4 * sizeof(T);
      uint8_t* dp = d + size_t{x} * 4 * sizeof(T);
      const T a = load_sample<T>(sp + 3 * sizeof(T));
      // Leaving the pixel unwritten is right only when source and destination are the same memory;
      // bg_full_member picks this build for in-place calls alone.
      if constexpr (SkipOpaque) {
        if (a == kMax) continue;
      }
      T out[4];
      if (a == kMax) {
        // Opaque pixels are copied, transparent ones take the background: no arithmetic.
        for (int k = 0; k < 3; ++k) out[k] = load_sample<T>(sp + k * sizeof(T));
      } else if constexpr (std::is_same_v<T, uint8_t> && Bg == 1) {
        // Integer form of the blend over white. For straight colour 200 and alpha 128, t = 201 x
        // 128 = 25728, t >> 8 = 100, the correction term is 0, and adding ia = 127 gives 227; the
        // exact result is 227.4. White input stays 255 at each alpha, so the sum does not overflow
        // the byte.
        const uint32_t a8 = a, ia = 255u - a8;
        for (int k = 0; k < 3; ++k) {
          const uint32_t c8 = sp[k];
          if constexpr (Straight) {
            const uint32_t t = (c8 + (a8 >> 7)) * a8;
            out[k] = static_cast<uint8_t>(((t & ia) >> 7) + (t >> 8) + ia);
          } else {
            // Premultiplied colour should not exceed its alpha, but if it does the sum passes 255
            // and must be clamped: 200 with alpha 100 gives 355, stored as 255.
            const uint32_t v = c8 + ia;
            out[k] = static_cast<uint8_t>(v < 255u ? v : 255u);
          }
        }
      } else {
        const float af = bg_unit<T>(a);
        const float ia = 1.0f - af;
        for (int k = 0; k < 3; ++k) {
          const T cv = load_sample<T>(sp + k * sizeof(T));
          const float c = bg_unit<T>(cv);
          const float bg = bg_color<Bg>(x, row_first, k, colors);
          // For premultiplied input this also drops colour left in a fully transparent pixel,
          // which the formula would add to the background.
          if (a == T(0)) {
            out[k] = bg_quant<T>(bg);
          } else {
            // Premultiplied colour already contains its alpha, so only the background is weighted.
            // Straight 1.0 at alpha 0.5 over 0.7 gives 0.5 + 0.35 = 0.85.
            const float m = Straight ? c * af + ia * bg : c + ia * bg;
            out[k] = bg_quant<T>(m);
          }
        }
      }
      out[3] = kMax;
      for (int k = 0; k < 4; ++k) store_sample<T>(dp + k * sizeof(T), out[k]);
    }
  }
}

// Opacity merge. Alpha: 0 no alpha, 1 straight, 2 premultiplied. Bg 3 keeps transparency.
template <class T, int Alpha, int Bg>
void bg_merge_opacity(uint8_t* const dst[4], const uint8_t* const src[4], const int64_t dst_linesize[4],
                      const int64_t src_linesize[4], uint32_t width, uint32_t rows, float op, uint32_t first_col,
                      uint32_t first_row, const float colors[8]) {
  const int64_t ds = row_step<T>(dst_linesize[0]), ss = row_step<T>(src_linesize[0]);
  constexpr bool k8 = std::is_same_v<T, uint8_t>;
  // Alpha 0 gives the background outright, except where the 8-bit members keep the formula.
  constexpr bool zero_gives_bg = Alpha != 0 && (Bg == 2 || Bg == 4 || Bg == 5 || !k8);
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src[0] + r * ss;
    uint8_t* d = dst[0] + r * ds;
    const bool row_first = ((first_row + r) % 20u) < 10u;
    for (uint32_t x = first_col; x < width; ++x) {
      const uint8_t* sp = s + size_t{x} * 4 * sizeof(T);
      uint8_t* dp = d + size_t{x} * 4 * sizeof(T);
      const T a = load_sample<T>(sp + 3 * sizeof(T));
      // Without alpha the fourth sample is padding, so its stored value is ignored and the pixel
      // counts as opaque.
      const float af = Alpha != 0 ? bg_unit<T>(a) : 1.0f;
      T out[4];
      // No background is mixed in here; opacity only fades the picture. Straight colours stay and
      // just the alpha is scaled, while premultiplied colours must shrink together with their
      // alpha.
      if constexpr (Bg == 3) {
        for (int k = 0; k < 3; ++k) {
          const T cv = load_sample<T>(sp + k * sizeof(T));
          const T scaled = bg_quant<T>(bg_unit<T>(cv) * op);
          out[k] = Alpha == 1 ? cv : scaled;
        }
        out[3] = Alpha == 0 ? bg_quant<T>(op) : bg_quant<T>(af * op);
        // In this mode it applies to the 16-bit and float builds with alpha: a transparent pixel
        // is cleared completely. The 8-bit build keeps a straight pixel's colour.
        if constexpr (zero_gives_bg) {
          if (a == T(0)) out[0] = out[1] = out[2] = out[3] = T(0);
        }
      } else {
        // The background gets 1 - A in both alpha forms, but premultiplied colour is scaled by
        // `op` alone. With alpha 0.5, opacity 0.5 and a white background, straight 0.8 gives 0.8 x
        // 0.25 + 0.75 = 0.95, and its premultiplied form 0.4 gives 0.4 x 0.5 + 0.75 = 0.95.
        const float A = af * op;
        for (int k = 0; k < 3; ++k) {
          const T cv = load_sample<T>(sp + k * sizeof(T));
          const float c = bg_unit<T>(cv);
          const float bg = bg_color<Bg>(x, row_first, k, colors);
          float m;
          if constexpr (Alpha == 1)
            m = c * A + (1.0f - A) * bg;
          else if constexpr (Alpha == 2)
            m = c * op + (1.0f - A) * bg;
          else
            m = c * op + (1.0f - op) * bg;
          const T merged = bg_quant<T>(m);
          if constexpr (zero_gives_bg)
            out[k] = a == T(0) ? bg_quant<T>(bg) : merged;
          else
            out[k] = merged;
        }
        out[3] = BgDepth<T>::opaque;
      }
      for (int k = 0; k < 4; ++k) store_sample<T>(dp + k * sizeof(T), out[k]);
    }
  }
}

// Turns the run-time background number into a template argument, so the pixel loops carry no test
// for the mode. A new mode needs a case here and a branch in bg_color.
template <class T, int Alpha>
BgMergeKernel bg_opacity_member(uint32_t bg) {
  switch (bg) {
    case 0: return bg_merge_opacity<T, Alpha, 0>;
    case 1: return bg_merge_opacity<T, Alpha, 1>;
    case 2: return bg_merge_opacity<T, Alpha, 2>;
    case 3: return bg_merge_opacity<T, Alpha, 3>;
    case 4: return bg_merge_opacity<T, Alpha, 4>;
    case 5: return bg_merge_opacity<T, Alpha, 5>;
    default: return nullptr;
  }
}

template <class T, bool Straight>
BgMergeKernel bg_full_member(uint32_t bg, bool in_place) {
  switch (bg) {
    case 1: return bg_merge_full<T, Straight, 1, false>;
    case 2:
      // Only the 8-bit checkerboard has a build that skips opaque pixels; the other depths use the
      // ordinary kernel in place too, with the same resulting pixels.
      if constexpr (std::is_same_v<T, uint8_t>)
        if (in_place) return bg_merge_full<T, Straight, 2, true>;
      return bg_merge_full<T, Straight, 2, false>;
    case 4: return bg_merge_full<T, Straight, 4, false>;
    case 5: return bg_merge_full<T, Straight, 5, false>;
    default: return nullptr;  // black is the premultiply kernel or a copy; 3 a copy
  }
}

template <class T>
BgMergeKernel bg_member(uint32_t kind, bool has_alpha, bool straight, uint32_t bg, bool in_place) {
  if (kind == BG_MERGE_FULL) {
    // At full opacity a picture without alpha covers the background entirely, so there is nothing
    // to merge.
    if (!has_alpha) return nullptr;
    return straight ? bg_full_member<T, true>(bg, in_place) : bg_full_member<T, false>(bg, in_place);
  }
  if (kind == BG_MERGE_OPACITY) {
    if (!has_alpha) return bg_opacity_member<T, 0>(bg);
    return straight ? bg_opacity_member<T, 1>(bg) : bg_opacity_member<T, 2>(bg);
  }
  return nullptr;
}

// The format fixes both the sample type and whether alpha is read; for the X formats `straight`
// has no effect. A null result means that no kernel here serves the combination, so test it before
// calling.
inline BgMergeKernel bg_merge_lookup_impl(uint32_t kind, PixFmt fmt, bool straight, uint32_t bg, bool in_place) {
  switch (fmt) {
    case PIX_FMT_PACKED_RGBA8: return bg_member<uint8_t>(kind, true, straight, bg, in_place);
    case PIX_FMT_PACKED_RGBX8: return bg_member<uint8_t>(kind, false, straight, bg, in_place);
    case PIX_FMT_PACKED_RGBA16_LE: return bg_member<uint16_t>(kind, true, straight, bg, in_place);
    case PIX_FMT_PACKED_RGBX16_LE: return bg_member<uint16_t>(kind, false, straight, bg, in_place);
    case PIX_FMT_PACKED_RGBA32F_LE: return bg_member<float>(kind, true, straight, bg, in_place);
    case PIX_FMT_PACKED_RGBX32F_LE: return bg_member<float>(kind, false, straight, bg, in_place);
    default: return nullptr;
  }
}

}  // namespace
