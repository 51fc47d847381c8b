// AVX2 build of the background merge kernels. The 8-bit full-opacity merges over a
// checkerboard or custom colours (the snapshot's usual case) are written with intrinsics,
// eight pixels at a time; the other members are the shared templates compiled for AVX2.
// Every operation is the scalar one in the same order (no fused multiply-add), so the
// bytes are the scalar build's.
#include <immintrin.h>

#include "processing/video/bg_merge_kernel_impl.h"

namespace {

// Two pixels of one background colour, alpha lane unused.
__m256 pair_color(const float* c) { return _mm256_setr_ps(c[0], c[1], c[2], 0.0f, c[0], c[1], c[2], 0.0f); }

// max(r, 0) x 255 + just under a half, truncated; 1.0 or more gives 255.
__m256i quant8(__m256 r) {
  const __m256 c = _mm256_max_ps(r, _mm256_setzero_ps());
  const __m256i q =
      _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(c, _mm256_set1_ps(255.0f)), _mm256_set1_ps(kBgBelowHalf)));
  const __m256 ge1 = _mm256_cmp_ps(r, _mm256_set1_ps(1.0f), _CMP_GE_OQ);
  return _mm256_blendv_epi8(q, _mm256_set1_epi32(255), _mm256_castps_si256(ge1));
}

template <bool Straight, int Bg, bool SkipOpaque>
void merge_full8_avx2(uint8_t* const dst[4], const uint8_t* const src[4], const int64_t dst_linesize[4],
                      const int64_t src_linesize[4], uint32_t width, uint32_t rows, float opacity, uint32_t first_col,
                      uint32_t first_row, const float colors[8]) {
  static const float kGrey[4] = {1.0f, 1.0f, 1.0f, 0.0f}, kDark[4] = {0.7f, 0.7f, 0.7f, 0.0f};
  const float* first_color = Bg == 2 ? kGrey : colors;
  const float* second_color = Bg == 2 ? kDark : Bg == 4 ? colors : colors + 4;
  const __m256 bg_first = pair_color(first_color), bg_second = pair_color(second_color);
  const __m256i back_first = quant8(bg_first), back_second = quant8(bg_second);
  const __m256 norm = _mm256_set1_ps(BgDepth<uint8_t>::norm);
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi32(255);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const uint32_t start = first_col;
  const uint32_t vec_end = width > start ? start + (width - start) / 8 * 8 : start;

  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src[0] + r * src_linesize[0];
    uint8_t* d = dst[0] + r * dst_linesize[0];
    const bool row_first = ((first_row + r) % 20u) < 10u;
    for (uint32_t x = start; x < vec_end; x += 8) {
      const uint8_t* sp = s + size_t{x} * 4;
      __m256i res[4];
      __m256i opaque_all = _mm256_set1_epi32(-1);
      for (int g = 0; g < 4; ++g) {
        // Pixels x + 2g and x + 2g + 1 share a 10-pixel cell only when x + 2g is even.
        const uint32_t x0 = x + 2 * g;
        const bool first0 = row_first == ((x0 % 20u) < 10u);
        const bool first1 = row_first == (((x0 + 1) % 20u) < 10u);
        __m256 bg;
        __m256i back;
        if (Bg == 4 || first0 == first1) {
          bg = Bg == 4 || first0 ? bg_first : bg_second;
          back = Bg == 4 || first0 ? back_first : back_second;
        } else {
          bg = _mm256_blend_ps(first0 ? bg_first : bg_second, first1 ? bg_first : bg_second, 0xF0);
          back = _mm256_blend_epi32(first0 ? back_first : back_second, first1 ? back_first : back_second, 0xF0);
        }
        const __m256i ci = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sp + 8 * g)));
        const __m256i ai = _mm256_shuffle_epi32(ci, _MM_SHUFFLE(3, 3, 3, 3));
        const __m256 c = _mm256_mul_ps(_mm256_cvtepi32_ps(ci), norm);
        const __m256 af = _mm256_mul_ps(_mm256_cvtepi32_ps(ai), norm);
        const __m256 ia = _mm256_sub_ps(one, af);
        const __m256 m = Straight ? _mm256_add_ps(_mm256_mul_ps(c, af), _mm256_mul_ps(ia, bg))
                                  : _mm256_add_ps(c, _mm256_mul_ps(ia, bg));
        __m256i out = quant8(m);
        const __m256i is_opaque = _mm256_cmpeq_epi32(ai, full);
        out = _mm256_blendv_epi8(out, back, _mm256_cmpeq_epi32(ai, zero));
        out = _mm256_blendv_epi8(out, ci, is_opaque);
        res[g] = _mm256_blend_epi32(out, full, 0x88);
        opaque_all = _mm256_and_si256(opaque_all, is_opaque);
      }
      // In place, a run of opaque pixels is left untouched.
      if (SkipOpaque && _mm256_movemask_epi8(opaque_all) == -1) continue;
      const __m256i p01 = _mm256_packus_epi32(res[0], res[1]);
      const __m256i p23 = _mm256_packus_epi32(res[2], res[3]);
      const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p01, p23), order);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + size_t{x} * 4), bytes);
    }
    if (vec_end < width) {
      uint8_t* const drow[4] = {d, nullptr, nullptr, nullptr};
      const uint8_t* const srow[4] = {s, nullptr, nullptr, nullptr};
      bg_merge_full<uint8_t, Straight, Bg, SkipOpaque>(drow, srow, dst_linesize, src_linesize, width, 1, opacity,
                                                       vec_end, first_row + r, colors);
    }
  }
}

template <bool Straight>
BgMergeKernel full8_member(uint32_t bg, bool in_place) {
  switch (bg) {
    case 2: return in_place ? merge_full8_avx2<Straight, 2, true> : merge_full8_avx2<Straight, 2, false>;
    case 4: return merge_full8_avx2<Straight, 4, false>;
    case 5: return merge_full8_avx2<Straight, 5, false>;
    default: return nullptr;
  }
}

}  // namespace

BgMergeKernel bg_merge_kernel_lookup_avx2(uint32_t kind, PixFmt fmt, bool straight, uint32_t bg_mode, bool in_place) {
  if (kind == BG_MERGE_FULL && fmt == PIX_FMT_PACKED_RGBA8) {
    const BgMergeKernel k = straight ? full8_member<true>(bg_mode, in_place) : full8_member<false>(bg_mode, in_place);
    if (k) return k;
  }
  return bg_merge_lookup_impl(kind, fmt, straight, bg_mode, in_place);
}
