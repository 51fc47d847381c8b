// AVX2 builds of the depth changes between 8-bit, 10-bit, 16-bit and float samples, for
// packed 4-channel pixels and for single planes. Each row runs in vector steps; the rest
// of the row, less than one step, goes through the scalar kernel.
#include <immintrin.h>

#include "media/kernels/kernel_list.h"

namespace {

constexpr float kAvx2Inv255 = 1.0f / 255.0f;
constexpr float kAvx2Inv65535 = 1.0f / 65535.0f;

// Mask of the fourth channel of packed pixels, set when the build writes it opaque.
template <bool OpaqueX>
inline __m256i fourth_words() {
  // The constant sets the highest 16-bit word of each 64-bit pixel, which is the fourth channel in
  // little-endian order. ORed over the result it gives 65535; the zero mask changes nothing.
  return OpaqueX ? _mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull)) : _mm256_setzero_si256();
}

// Sample stream converters: run(d, s, n) converts n samples, n a multiple of Block.
template <int Shift, bool OpaqueX>  // 8-bit to 16-bit (Shift 8: x 257) or to 10-bit (Shift 2)
struct U8ToU16 {
  // Sixteen samples are four packed pixels, the StepPx that PACKED_AVX2 passes for this converter.
  // StepPx times 4 must be a multiple of Block, or run would go past the vector part of the row.
  static constexpr size_t Block = 16;
  static void run(uint8_t* d, const uint8_t* s, size_t n) {
    const __m256i x = fourth_words<OpaqueX>();
    for (size_t i = 0; i < n; i += Block) {
      __m256i w = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
      // Copies the top bits into the freed low bits, so that full scale stays full scale. Shift 8
      // turns 0x80 into 0x8080; Shift 2 turns 255 into 1020 | 3 = 1023 and 128 into 512 | 2 = 514.
      w = _mm256_or_si256(_mm256_slli_epi16(w, Shift), _mm256_srli_epi16(w, 8 - Shift));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * i), _mm256_or_si256(w, x));
    }
  }
};

template <bool OpaqueX>
struct U8ToF32 {
  static constexpr size_t Block = 8;
  static void run(uint8_t* d, const uint8_t* s, size_t n) {
    const __m256 k = _mm256_set1_ps(kAvx2Inv255);
    const __m256 one = _mm256_set1_ps(1.0f);
    for (size_t i = 0; i < n; i += Block) {
      const __m256i w = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i)));
      __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(w), k);
      // Bits 3 and 7 of 0x88 pick the fourth float of the two pixels in the vector, which is
      // replaced by 1.0.
      if (OpaqueX) f = _mm256_blend_ps(f, one, 0x88);
      _mm256_storeu_ps(reinterpret_cast<float*>(d + 4 * i), f);
    }
  }
};

template <bool OpaqueX>
struct U16ToF32 {
  static constexpr size_t Block = 8;
  static void run(uint8_t* d, const uint8_t* s, size_t n) {
    const __m256 k = _mm256_set1_ps(kAvx2Inv65535);
    const __m256 one = _mm256_set1_ps(1.0f);
    for (size_t i = 0; i < n; i += Block) {
      // Zero extension keeps words above 32767 positive for the signed integer to float conversion
      // that follows.
      const __m256i w = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i)));
      __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(w), k);
      if (OpaqueX) f = _mm256_blend_ps(f, one, 0x88);
      _mm256_storeu_ps(reinterpret_cast<float*>(d + 4 * i), f);
    }
  }
};

template <int Shift, bool OpaqueX>  // 16-bit words to bytes: the low 8 bits of w >> Shift
struct U16ToU8 {
  static constexpr size_t Block = 16;
  static void run(uint8_t* d, const uint8_t* s, size_t n) {
    const __m128i x = OpaqueX ? _mm_set1_epi32(static_cast<int>(0xFF000000u)) : _mm_setzero_si128();
    const __m256i low = _mm256_set1_epi16(0xFF);
    for (size_t i = 0; i < n; i += Block) {
      __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 2 * i));
      // The mask matters for Shift 2: a word of 1024 gives 256, which the saturating pack would
      // turn into 255, whereas the mask makes it 0. Values up to 1023 are unaffected, as 1023 >> 2
      // is 255. Low bits are cut, not rounded.
      w = _mm256_and_si256(_mm256_srli_epi16(w, Shift), low);
      // Packing the two 128-bit halves as separate operands keeps the bytes in order; a 256-bit
      // pack would work per lane and need a permute.
      const __m128i b = _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(b, x));
    }
  }
};

// Vector float rule: NaN to 0, limited to 0..1, x * M + 0.5 in one rounding, truncated.
template <int M>
inline __m256i float_to_int(__m256 x) {
  // Has to come before the limits: min_ps returns its second operand for a NaN, so a NaN would
  // otherwise come out as 1.0 and then as full scale.
  x = _mm256_and_ps(x, _mm256_cmp_ps(x, x, _CMP_ORD_Q));
  x = _mm256_max_ps(_mm256_min_ps(x, _mm256_set1_ps(1.0f)), _mm256_setzero_ps());
  // With M = 255, an input of 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, truncated to 255.
  return _mm256_cvttps_epi32(_mm256_fmadd_ps(x, _mm256_set1_ps(static_cast<float>(M)), _mm256_set1_ps(0.5f)));
}

// Four vectors of eight int32 (0..255) to 32 bytes in order.
inline __m256i pack_i32_to_u8(__m256i a, __m256i b, __m256i c, __m256i d) {
  // The packs work within 128-bit lanes, giving a0-3 b0-3 c0-3 d0-3, then a4-7 b4-7 c4-7 d4-7. The
  // permute takes dwords 0 and 4, 1 and 5, and so on, to rejoin the halves of each input.
  const __m256i ab = _mm256_packs_epi32(a, b);
  const __m256i cd = _mm256_packs_epi32(c, d);
  return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(ab, cd), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Two vectors of eight int32 (0..65535) to 16 words in order.
inline __m256i pack_i32_to_u16(__m256i a, __m256i b) {
  // 0xD8 swaps the two middle quadwords, undoing the lane split. The pack is unsigned because a
  // signed one would stop at 32767.
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
}

template <bool OpaqueX>
struct F32ToU8 {
  static constexpr size_t Block = 32;
  static void run(uint8_t* d, const uint8_t* s, size_t n) {
    const __m256i x = OpaqueX ? _mm256_set1_epi32(static_cast<int>(0xFF000000u)) : _mm256_setzero_si256();
    const float* f = reinterpret_cast<const float*>(s);
    for (size_t i = 0; i < n; i += Block) {
      const __m256i a = float_to_int<255>(_mm256_loadu_ps(f + i));
      const __m256i b = float_to_int<255>(_mm256_loadu_ps(f + i + 8));
      const __m256i c = float_to_int<255>(_mm256_loadu_ps(f + i + 16));
      const __m256i e = float_to_int<255>(_mm256_loadu_ps(f + i + 24));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_or_si256(pack_i32_to_u8(a, b, c, e), x));
    }
  }
};

template <bool OpaqueX>
struct F32ToU16 {
  static constexpr size_t Block = 16;
  static void run(uint8_t* d, const uint8_t* s, size_t n) {
    const __m256i x = fourth_words<OpaqueX>();
    const float* f = reinterpret_cast<const float*>(s);
    for (size_t i = 0; i < n; i += Block) {
      const __m256i a = float_to_int<65535>(_mm256_loadu_ps(f + i));
      const __m256i b = float_to_int<65535>(_mm256_loadu_ps(f + i + 8));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * i), _mm256_or_si256(pack_i32_to_u16(a, b), x));
    }
  }
};

using U8x257 = U8ToU16<8, false>;
using U8x257X = U8ToU16<8, true>;
using U8To10 = U8ToU16<2, false>;
using U16High = U16ToU8<8, false>;
using U16HighX = U16ToU8<8, true>;
using U10Low = U16ToU8<2, false>;

// Packed 4-channel pictures: StepPx pixels per vector step, S and D bytes per sample.
template <class Op, size_t S, size_t D, uint32_t StepPx, PixKernel Scalar>
void packed_avx2(PIX_KERNEL_PARAMS) {
  const uint8_t* s = src[0];
  uint8_t* d = dst[0];
  // Rounds down to whole steps: width 10 with StepPx 4 gives 8 vector pixels and leaves 2 for
  // Scalar. Below one step vec is 0 and run does nothing.
  const uint32_t vec = width / StepPx * StepPx;
  for (uint32_t y = 0; y < height; ++y) {
    Op::run(d, s, size_t{vec} * 4);
    if (vec < width) {
      // Scalar gets pointers moved to the first leftover pixel and a height of 1, so it has no
      // next row to step to. Just plane 0 is set, which is enough for packed formats.
      const uint8_t* ts[4] = {s + size_t{vec} * 4 * S};
      uint8_t* td[4] = {d + size_t{vec} * 4 * D};
      Scalar(td, ts, dst_linesize, src_linesize, width - vec, 1);
    }
    if (y + 1 == height) break;
    // Clears the low bits so that rows start a whole number of samples apart: with S = 4 a line
    // size of 1030 steps 1028, and -1030 steps -1032.
    s += src_linesize[0] & ~static_cast<int64_t>(S - 1);
    d += dst_linesize[0] & ~static_cast<int64_t>(D - 1);
  }
}

// Single planes: Step samples per vector step.
template <class Op, size_t S, size_t D, uint32_t Step, PlaneKernel Scalar>
void plane_avx2(PLANE_KERNEL_PARAMS) {
  // Width counts samples here. Step can span several blocks: the 8-bit to float entry uses 32, so
  // a row of 20 samples goes entirely to Scalar.
  const uint32_t vec = width / Step * Step;
  for (uint32_t y = 0; y < rows; ++y) {
    Op::run(dst, src, vec);
    if (vec < width) Scalar(dst + size_t{vec} * D, src + size_t{vec} * S, dst_linesize, src_linesize, width - vec, 1);
    if (y + 1 == rows) break;
    src += src_linesize & ~static_cast<uint64_t>(S - 1);
    dst += dst_linesize & ~static_cast<uint64_t>(D - 1);
  }
}

}  // namespace

// The name serves twice: with _avx2 added it is the function defined, and alone it is the scalar
// kernel for the end of the row.
#define PACKED_AVX2(name, op, s, d, step) \
  void name##_avx2(PIX_KERNEL_PARAMS) { packed_avx2<op, s, d, step, name>(dst, src, dst_linesize, src_linesize, width, height); }
#define PLANE_AVX2(name, op, s, d, step) \
  void name##_avx2(PLANE_KERNEL_PARAMS) { plane_avx2<op, s, d, step, name>(dst, src, dst_linesize, src_linesize, width, rows); }

// The numbers are source bytes, destination bytes and pixels per step. Entries with an rgbx source
// use the OpaqueX converters, as their fourth sample carries no alpha.
PACKED_AVX2(pix_conv_packed_rgba8_to_packed_rgba16, U8x257, 1, 2, 4)
PACKED_AVX2(pix_conv_packed_rgbx8_to_packed_rgba16, U8x257X, 1, 2, 4)
PACKED_AVX2(pix_conv_packed_rgba8_to_packed_rgba32f, U8ToF32<false>, 1, 4, 4)
PACKED_AVX2(pix_conv_packed_rgbx8_to_packed_rgba32f, U8ToF32<true>, 1, 4, 4)
PACKED_AVX2(pix_conv_packed_rgba16_to_packed_rgba32f, U16ToF32<false>, 2, 4, 2)
PACKED_AVX2(pix_conv_packed_rgbx16_to_packed_rgba32f, U16ToF32<true>, 2, 4, 2)
PACKED_AVX2(pix_conv_packed_rgba16_to_packed_rgba8, U16High, 2, 1, 4)
PACKED_AVX2(pix_conv_packed_rgbx16_to_packed_rgba8, U16HighX, 2, 1, 4)
PACKED_AVX2(pix_conv_packed_rgba32f_to_packed_rgba8, F32ToU8<false>, 4, 1, 8)
PACKED_AVX2(pix_conv_packed_rgbx32f_to_packed_rgba8, F32ToU8<true>, 4, 1, 8)
PACKED_AVX2(pix_conv_packed_rgba32f_to_packed_rgba16, F32ToU16<false>, 4, 2, 8)
PACKED_AVX2(pix_conv_packed_rgbx32f_to_packed_rgba16, F32ToU16<true>, 4, 2, 8)

PLANE_AVX2(plane_conv_u8_to_u10, U8To10, 1, 2, 16)
PLANE_AVX2(plane_conv_u8_to_u16, U8x257, 1, 2, 16)
PLANE_AVX2(plane_conv_u8_to_f32, U8ToF32<false>, 1, 4, 32)
PLANE_AVX2(plane_conv_u10_to_u8, U10Low, 2, 1, 16)
PLANE_AVX2(plane_conv_u16_to_u8, U16High, 2, 1, 16)
PLANE_AVX2(plane_conv_u16_to_f32, U16ToF32<false>, 2, 4, 8)
PLANE_AVX2(plane_conv_f32_to_u8, F32ToU8<false>, 4, 1, 32)
PLANE_AVX2(plane_conv_f32_to_u16, F32ToU16<false>, 4, 2, 32)
