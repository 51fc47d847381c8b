// Per-sample rules shared by the scalar kernels: depth changes, alpha weighting and the
// float-to-integer rounding. Internal linkage, so the AVX2 files never share a copy.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "media/kernels/sample_io.h"

namespace {

constexpr float kInv255 = 1.0f / 255.0f;      // nearest float to 1/255
constexpr float kInv65535 = 1.0f / 65535.0f;  // nearest float to 1/65535
constexpr float kBelowHalf = 0x1.fffffep-2f;  // largest float below 0.5

template <class T>
constexpr T opaque_value() {
  if constexpr (std::is_same_v<T, float>)
    return 1.0f;
  else
    return static_cast<T>(~T{0});
}

// Limited to 0..1 (NaN gives 0), times M, rounded half away from zero. Both tests are
// made on every sample, so the compiler may turn them into vector selects.
template <int M>
inline int32_t float_to_uint(float x) {
  const bool above_zero = x > 0.0f;
  const bool below_one = x < 1.0f;
  float c = below_one ? x : 1.0f;
  c = above_zero ? c : 0.0f;
  return static_cast<int32_t>(c * static_cast<float>(M) + kBelowHalf);
}

template <class S, class D>
inline D depth_change(S v) {
  if constexpr (std::is_same_v<S, D>) {
    return v;
  } else if constexpr (std::is_same_v<S, uint8_t>) {
    if constexpr (std::is_same_v<D, uint16_t>)
      return static_cast<uint16_t>(v * 257u);
    else
      return static_cast<float>(v) * kInv255;
  } else if constexpr (std::is_same_v<S, uint16_t>) {
    if constexpr (std::is_same_v<D, uint8_t>)
      return static_cast<uint8_t>(v >> 8);
    else
      return static_cast<float>(v) * kInv65535;
  } else {
    if constexpr (std::is_same_v<D, uint8_t>)
      return static_cast<uint8_t>(float_to_uint<255>(v));
    else
      return static_cast<uint16_t>(float_to_uint<65535>(v));
  }
}

// 8-bit premultiply: exact at both ends, integers only.
inline uint32_t premult8(uint32_t c, uint32_t a) {
  const uint32_t t = a * (c + (a >> 7));
  return ((t & (255u - a)) >> 7) + (t >> 8);
}

inline uint32_t premult16(uint32_t c, uint32_t a) { return ((c + 1u) * a) >> 16; }

template <class S, class D>
inline D premultiply(S c, S a) {
  if constexpr (std::is_same_v<S, uint8_t>) {
    if constexpr (std::is_same_v<D, uint8_t>)
      return static_cast<uint8_t>(premult8(c, a));
    else if constexpr (std::is_same_v<D, uint16_t>)
      return static_cast<uint16_t>(premult16(c * 257u, a * 257u));
    else
      return (static_cast<float>(c) * kInv255) * (static_cast<float>(a) * kInv255);
  } else if constexpr (std::is_same_v<S, uint16_t>) {
    if constexpr (std::is_same_v<D, uint8_t>)
      return static_cast<uint8_t>(premult16(c, a) >> 8);
    else if constexpr (std::is_same_v<D, uint16_t>)
      return static_cast<uint16_t>(premult16(c, a));
    else
      return (static_cast<float>(c) * kInv65535) * (static_cast<float>(a) * kInv65535);
  } else {
    if constexpr (std::is_same_v<D, float>)
      return c * a;
    else
      return depth_change<float, D>(c * a);
  }
}

// c / a times N in float, rounded half away from zero and limited to N; 0 for alpha 0.
template <int N>
inline int32_t unpremult_int(uint32_t c, uint32_t a) {
  const float q = static_cast<float>(c) / static_cast<float>(a);
  float p = q * static_cast<float>(N);
  p = p < static_cast<float>(N) ? p : static_cast<float>(N);
  return a == 0 ? 0 : static_cast<int32_t>(p + kBelowHalf);
}

template <class S, class D>
inline D unpremultiply(S c, S a) {
  if constexpr (std::is_same_v<S, float>) {
    const float q = c / a;  // computed for every pixel, kept only when a is not 0
    if constexpr (std::is_same_v<D, float>)
      return a == 0.0f ? 0.0f : q;
    else
      return a == 0.0f ? D{0} : depth_change<float, D>(q);
  } else if constexpr (std::is_same_v<D, float>) {
    constexpr float k = std::is_same_v<S, uint8_t> ? kInv255 : kInv65535;
    const float q = (static_cast<float>(c) * k) / (static_cast<float>(a) * k);
    return a == 0 ? 0.0f : q;
  } else if constexpr (std::is_same_v<S, uint8_t> && std::is_same_v<D, uint8_t>) {
    return static_cast<uint8_t>(unpremult_int<255>(c, a));
  } else if constexpr (std::is_same_v<D, uint16_t>) {
    return static_cast<uint16_t>(unpremult_int<65535>(c, a));
  } else {  // 16-bit to 8-bit: weighted at 16 bits, high byte kept
    return static_cast<uint8_t>(unpremult_int<65535>(c, a) >> 8);
  }
}

}  // namespace
