// AVX2 builds of the alpha weighting of packed RGBA pictures (8-bit, 16-bit, float).
// Eight pixels per vector step; the rest of a row goes through the scalar kernel.
#include <immintrin.h>

#include "media/kernels/kernel_list.h"

namespace {

// Added before truncation to round to nearest. A plain 0.5 would take 0.49999997 up to 1.0 in
// float addition, while this gives 0.99999994, which truncates to 0; an exact 0.5 still reaches 1.
constexpr float kAvx2BelowHalf = 0x1.fffffep-2f;  // largest float below 0.5

// 8-bit premultiply of four pixels widened to 16-bit lanes.
inline __m256i premult8_lanes(__m256i c) {
  // Copies each pixel's alpha word over its four words; the indices repeat because the shuffle
  // works within each 128-bit half.
  const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                          6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  const __m256i a = _mm256_shuffle_epi8(c, spread);
  // Works out c * a / 255 without a division. Alpha from 128 up adds 1 to the colour, and the
  // largest product, 255 * 256 = 65280, still fits 16 bits. For alphas below 128 the masked term
  // can add 1 instead: c 255 and a 100 give t 25500, m 155, and 1 + 99 = 100.
  const __m256i t = _mm256_mullo_epi16(a, _mm256_add_epi16(c, _mm256_srli_epi16(a, 7)));
  const __m256i m = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  return _mm256_add_epi16(_mm256_srli_epi16(_mm256_and_si256(t, m), 7), _mm256_srli_epi16(t, 8));
}

template <bool Opaque>
void premult8_run(uint8_t* d, const uint8_t* s, size_t px) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  // px has to be a multiple of 8, or the last step would run past the pixels asked for.
  for (size_t i = 0; i < px; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
    const __m256i lo = premult8_lanes(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
    const __m256i hi = premult8_lanes(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
    // The pack works per 128-bit half and leaves pixels 0 1 4 5 2 3 6 7; swapping the middle
    // quarters restores the order.
    __m256i r = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
    // The multiply also scaled alpha by itself, so alpha is set to 255 or taken back from the
    // source.
    r = Opaque ? _mm256_or_si256(r, alpha) : _mm256_blendv_epi8(r, v, alpha);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), r);
  }
}

template <bool Opaque>
void premult_f32_run(uint8_t* d, const uint8_t* s, size_t px) {
  const float* f = reinterpret_cast<const float*>(s);
  float* o = reinterpret_cast<float*>(d);
  const __m256 one = _mm256_set1_ps(1.0f);
  for (size_t i = 0; i < 4 * px; i += 8) {
    const __m256 v = _mm256_loadu_ps(f + i);
    const __m256 r = _mm256_mul_ps(v, _mm256_permute_ps(v, 0xFF));
    _mm256_storeu_ps(o + i, _mm256_blend_ps(r, Opaque ? one : v, 0x88));
  }
}

// Two pixels of integer samples (as int32) un-premultiplied to 0..N, alpha kept.
template <int N>
inline __m256i unpremult_int_lanes(__m256i w) {
  const __m256 c = _mm256_cvtepi32_ps(w);
  const __m256 a = _mm256_permute_ps(c, 0xFF);
  const __m256 n = _mm256_set1_ps(static_cast<float>(N));
  // A colour of 64 at alpha 128 gives 0.5 * 255 = 127.5, rounded to 128 below; a colour above its
  // alpha is cut to N by the next line.
  __m256 p = _mm256_mul_ps(_mm256_div_ps(c, a), n);
  p = _mm256_min_ps(p, n);  // a NaN quotient (0 / 0) gives N here and is masked below
  __m256i r = _mm256_cvttps_epi32(_mm256_add_ps(p, _mm256_set1_ps(kAvx2BelowHalf)));
  // Alpha 0 turns the colours to 0 instead of the N left by the clamp.
  r = _mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_EQ_OQ)), r);
  return _mm256_blend_epi32(r, w, 0x88);
}

void unpremult8_run(uint8_t* d, const uint8_t* s, size_t px) {
  for (size_t i = 0; i < px; i += 8) {
    const uint8_t* p = s + 4 * i;
    const __m256i a = unpremult_int_lanes<255>(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    const __m256i b = unpremult_int_lanes<255>(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8))));
    const __m256i c = unpremult_int_lanes<255>(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16))));
    const __m256i e = unpremult_int_lanes<255>(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 24))));
    const __m256i ab = _mm256_packs_epi32(a, b);
    const __m256i ce = _mm256_packs_epi32(c, e);
    // The two packs leave the pixels as 0 2 4 6 1 3 5 7, so this puts them back in order.
    const __m256i r = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(ab, ce), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), r);
  }
}

void unpremult16_run(uint8_t* d, const uint8_t* s, size_t px) {
  for (size_t i = 0; i < px; i += 8) {
    for (size_t h = 0; h < 2; ++h) {  // four pixels, 32 bytes in and out
      const uint8_t* p = s + 8 * i + 32 * h;
      const __m256i a = unpremult_int_lanes<65535>(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
      const __m256i b = unpremult_int_lanes<65535>(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))));
      const __m256i r = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 8 * i + 32 * h), r);
    }
  }
}

void unpremult_f32_run(uint8_t* d, const uint8_t* s, size_t px) {
  const float* f = reinterpret_cast<const float*>(s);
  float* o = reinterpret_cast<float*>(d);
  for (size_t i = 0; i < 4 * px; i += 8) {
    const __m256 v = _mm256_loadu_ps(f + i);
    const __m256 a = _mm256_permute_ps(v, 0xFF);
    __m256 q = _mm256_div_ps(v, a);
    // Zero alpha gives zero colour here too, but other quotients are not clamped, so colours above
    // 1.0 stay.
    q = _mm256_andnot_ps(_mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_EQ_OQ), q);
    _mm256_storeu_ps(o + i, _mm256_blend_ps(q, v, 0x88));
  }
}

using RunFn = void (*)(uint8_t*, const uint8_t*, size_t);

// Packed RGBA pictures of S-byte samples, 8 pixels per step.
template <RunFn Run, size_t S, PixKernel Scalar>
void alpha_avx2(PIX_KERNEL_PARAMS) {
  const uint8_t* s = src[0];
  uint8_t* d = dst[0];
  // A width of 21 gives 16 pixels to Run and 5 to the scalar kernel.
  const uint32_t vec = width / 8 * 8;
  for (uint32_t y = 0; y < height; ++y) {
    Run(d, s, vec);
    if (vec < width) {
      const uint8_t* ts[4] = {s + size_t{vec} * 4 * S};
      uint8_t* td[4] = {d + size_t{vec} * 4 * S};
      Scalar(td, ts, dst_linesize, src_linesize, width - vec, 1);
    }
    if (y + 1 == height) break;
    // Rounds the stride down to whole samples, so a float stride of 1030 steps 1028 bytes; 8-bit
    // strides are unchanged.
    s += src_linesize[0] & ~static_cast<int64_t>(S - 1);
    d += dst_linesize[0] & ~static_cast<int64_t>(S - 1);
  }
}

}  // namespace

// The name passed in is the scalar kernel that finishes the rows, and with the _avx2 suffix it
// becomes the vector version.
#define ALPHA_AVX2(name, run, s) \
  void name##_avx2(PIX_KERNEL_PARAMS) { alpha_avx2<run, s, name>(dst, src, dst_linesize, src_linesize, width, height); }

ALPHA_AVX2(pix_premult_packed_rgba8_to_packed_rgba8, premult8_run<false>, 1)
ALPHA_AVX2(pix_premult_opaque_packed_rgba8, premult8_run<true>, 1)
ALPHA_AVX2(pix_unpremult_packed_rgba8_to_packed_rgba8, unpremult8_run, 1)
ALPHA_AVX2(pix_unpremult_packed_rgba16_to_packed_rgba16, unpremult16_run, 2)
ALPHA_AVX2(pix_premult_packed_rgba32f_to_packed_rgba32f, premult_f32_run<false>, 4)
ALPHA_AVX2(pix_premult_opaque_packed_rgba32f, premult_f32_run<true>, 4)
ALPHA_AVX2(pix_unpremult_packed_rgba32f_to_packed_rgba32f, unpremult_f32_run, 4)
