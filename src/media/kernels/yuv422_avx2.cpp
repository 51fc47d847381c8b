// AVX2 builds of the UYVY unpacking into planar 4:2:2 at 8 and 10 bits.
#include <immintrin.h>

#include "media/kernels/kernel_list.h"

namespace {

// Per 128-bit lane of four UYVY pairs: Y0..Y7, then U0..U3, then V0..V3.
inline __m256i uyvy_split(__m256i v) {
  // The byte shuffle stays inside each 128-bit lane, so the 16 indices appear twice. The permute
  // 0xD8 then takes quarters 0, 2, 1, 3: the low half ends as Y0..Y15, the high half as U0-3 V0-3
  // U4-7 V4-7.
  const __m256i idx = _mm256_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, 0, 4, 8, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13,
                                       15, 0, 4, 8, 12, 2, 6, 10, 14);
  // Then Y of both lanes, followed by U and V of both lanes.
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, idx), 0xD8);
}

// 16 pairs per step.
void uyvy_to_8_run(uint8_t* py, uint8_t* pu, uint8_t* pv, const uint8_t* s, size_t pairs) {
  // A step reads 64 bytes and stores whole vectors, so `pairs` must be a multiple of 16 or the
  // last step would run past the row; 0 does nothing.
  for (size_t k = 0; k < pairs; k += 16) {
    const __m256i a = uyvy_split(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * k)));
    const __m256i b = uyvy_split(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * k + 32)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(py + 2 * k), _mm256_permute2x128_si256(a, b, 0x20));
    // U0-3 V0-3 U4-7 V4-7 | U8-11 V8-11 U12-15 V12-15 -> all U, then all V.
    const __m256i uv = _mm256_permutevar8x32_epi32(_mm256_permute2x128_si256(a, b, 0x31),
                                                   _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pu + k), _mm256_castsi256_si128(uv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pv + k), _mm256_extracti128_si256(uv, 1));
  }
}

// Repeats the top two bits at the bottom, so the full 8-bit range fills the full 10-bit one: 255
// gives 1020 | 3 = 1023, 128 gives 514, 0 stays 0.
inline __m256i widen_10(__m128i b) {
  const __m256i w = _mm256_cvtepu8_epi16(b);
  return _mm256_or_si256(_mm256_slli_epi16(w, 2), _mm256_srli_epi16(w, 6));
}

// 8 pairs per step.
void uyvy_to_10_run(uint8_t* py, uint8_t* pu, uint8_t* pv, const uint8_t* s, size_t pairs) {
  // Swaps the two middle groups of four into U0-7, V0-7, so that widening leaves U in the low half
  // and V in the high half.
  const __m128i uv_order = _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15);
  for (size_t k = 0; k < pairs; k += 8) {
    const __m256i a = uyvy_split(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * k)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(py + 4 * k), widen_10(_mm256_castsi256_si128(a)));
    const __m256i uv = widen_10(_mm_shuffle_epi8(_mm256_extracti128_si256(a, 1), uv_order));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pu + 2 * k), _mm256_castsi256_si128(uv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pv + 2 * k), _mm256_extracti128_si256(uv, 1));
  }
}

using RunFn = void (*)(uint8_t*, uint8_t*, uint8_t*, const uint8_t*, size_t);

// D is the bytes per output sample and StepPairs the pairs one step of Run consumes; both must
// match Run, since the tail's pointers are computed from them.
template <RunFn Run, size_t D, uint32_t StepPairs, PixKernel Scalar>
void uyvy_avx2(PIX_KERNEL_PARAMS) {
  const uint8_t* s = src[0];
  uint8_t* py = dst[0];
  uint8_t* pu = dst[1];
  uint8_t* pv = dst[2];
  const uint32_t pairs = width / 2;
  // Rounded down to whole steps: a width of 50 has 25 pairs, so steps of 16 cover 16, leave 9, and
  // the scalar kernel gets a width of 18.
  const uint32_t vec = pairs / StepPairs * StepPairs;
  for (uint32_t y = 0; y < height; ++y) {
    Run(py, pu, pv, s, vec);
    if (vec < pairs) {  // remaining pairs (and an odd last pixel, left alone) by the scalar kernel
      const uint8_t* ts[4] = {s + 4 * size_t{vec}};
      uint8_t* td[4] = {py + 2 * size_t{vec} * D, pu + size_t{vec} * D, pv + size_t{vec} * D};
      Scalar(td, ts, dst_linesize, src_linesize, width - 2 * vec, 1);
    }
    // Leaves before advancing, so no pointer is formed beyond the last row.
    if (y + 1 == height) break;
    s += src_linesize[0];
    // Rounds the stride down to a multiple of the sample size: with D = 2, 101 becomes 100; with D
    // = 1 nothing changes.
    py += dst_linesize[0] & ~static_cast<int64_t>(D - 1);
    pu += dst_linesize[1] & ~static_cast<int64_t>(D - 1);
    pv += dst_linesize[2] & ~static_cast<int64_t>(D - 1);
  }
}

}  // namespace

void pix_conv_packed_uyvy_to_planar_yuv422_8_avx2(PIX_KERNEL_PARAMS) {
  uyvy_avx2<uyvy_to_8_run, 1, 16, pix_conv_packed_uyvy_to_planar_yuv422_8>(dst, src, dst_linesize, src_linesize,
                                                                            width, height);
}

void pix_conv_packed_uyvy_to_planar_yuv422_10_avx2(PIX_KERNEL_PARAMS) {
  uyvy_avx2<uyvy_to_10_run, 2, 8, pix_conv_packed_uyvy_to_planar_yuv422_10>(dst, src, dst_linesize, src_linesize,
                                                                             width, height);
}
