// AVX2 builds of the half-size 2x2 averaging, four destination pixels per step.
#include <immintrin.h>

#include "media/kernels/kernel_list.h"

namespace {

// Vertical sums of four source pixels in 16-bit lanes, then the two horizontal neighbours
// added: the low half of each 128-bit lane holds one destination pixel's sums.
inline __m256i pair_sums(__m128i r0, __m128i r1) {
  const __m256i v = _mm256_add_epi16(_mm256_cvtepu8_epi16(r0), _mm256_cvtepu8_epi16(r1));
  return _mm256_add_epi16(v, _mm256_srli_si256(v, 8));
}

template <bool OpaqueFourth>
void half_run(uint8_t* d, const uint8_t* s0, const uint8_t* s1, size_t out_px) {
  const __m128i fourth = OpaqueFourth ? _mm_set1_epi32(static_cast<int>(0xFF000000u)) : _mm_setzero_si128();
  const __m256i one = _mm256_set1_epi16(1);
  for (size_t x = 0; x < out_px; x += 4) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + 8 * x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + 8 * x));
    const __m256i lo = pair_sums(_mm256_castsi256_si128(a), _mm256_castsi256_si128(b));          // pixels 0, 1
    const __m256i hi = pair_sums(_mm256_extracti128_si256(a, 1), _mm256_extracti128_si256(b, 1));  // pixels 2, 3
    __m256i s = _mm256_unpacklo_epi64(lo, hi);  // lane 0: pixels 0, 2; lane 1: pixels 1, 3
    s = _mm256_srli_epi16(_mm256_add_epi16(s, _mm256_and_si256(_mm256_srli_epi16(s, 1), one)), 2);
    const __m256i p = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(s, s), _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x), _mm_or_si128(_mm256_castsi256_si128(p), fourth));
  }
}

template <bool OpaqueFourth, PixKernel Scalar>
void half_avx2(PIX_KERNEL_PARAMS) {
  const uint32_t out_w = width / 2;
  const uint32_t out_h = height / 2;
  const uint32_t vec = out_w / 4 * 4;
  const uint8_t* s = src[0];
  uint8_t* d = dst[0];
  for (uint32_t y = 0; y < out_h; ++y) {
    half_run<OpaqueFourth>(d, s, s + src_linesize[0], vec);
    if (vec < out_w) {
      const uint8_t* ts[4] = {s + 8 * size_t{vec}};
      uint8_t* td[4] = {d + 4 * size_t{vec}};
      Scalar(td, ts, dst_linesize, src_linesize, 2 * (out_w - vec), 2);
    }
    if (y + 1 == out_h) break;
    s += 2 * src_linesize[0];
    d += dst_linesize[0];
  }
}

}  // namespace

void scale_half_dim_rgba8_avx2(PIX_KERNEL_PARAMS) {
  half_avx2<false, scale_half_dim_rgba8>(dst, src, dst_linesize, src_linesize, width, height);
}

void scale_half_dim_rgbx8_avx2(PIX_KERNEL_PARAMS) {
  half_avx2<true, scale_half_dim_rgbx8>(dst, src, dst_linesize, src_linesize, width, height);
}
