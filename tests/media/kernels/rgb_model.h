// Per-pixel model of the RGB conversion and alpha kernels, written from the rules of the
// depth changes and the weighting formulas, one sample at a time.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel_test_util.h"

namespace kernel_test {

// Says how a sample is stored. The plane converters also keep 10-bit and 12-bit samples in U16.
enum class SampleType { U8, U16, F32 };

inline size_t sample_size(SampleType t) { return t == SampleType::U8 ? 1 : t == SampleType::U16 ? 2 : 4; }

// A format word: packed (n samples per pixel at offsets r, g, b, a) or planar (n planes).
struct Word {
  // Spelled as it appears inside kernel names, because find_word matches it against pieces of
  // them.
  const char* name;
  SampleType type;
  bool planar;
  // Samples per pixel counting X, or the number of planes that planes_for creates.
  int n;
  int r, g, b, a;  // a = -1: no alpha (an X channel is not read)
};

// Returns a pointer into a static table, which RgbKernel can keep without owning it, or null for
// an unknown word. parse_rgb_kernel uses the null to reject other formats.
inline const Word* find_word(const std::string& name) {
  static const Word words[] = {
      {"packed_argb8", SampleType::U8, false, 4, 1, 2, 3, 0},
      {"packed_rgba8", SampleType::U8, false, 4, 0, 1, 2, 3},
      {"packed_rgb8", SampleType::U8, false, 3, 0, 1, 2, -1},
      {"packed_bgr8", SampleType::U8, false, 3, 2, 1, 0, -1},
      {"packed_rgbx8", SampleType::U8, false, 4, 0, 1, 2, -1},
      {"packed_rgba16", SampleType::U16, false, 4, 0, 1, 2, 3},
      {"packed_rgbx16", SampleType::U16, false, 4, 0, 1, 2, -1},
      {"packed_rgba32f", SampleType::F32, false, 4, 0, 1, 2, 3},
      {"packed_rgbx32f", SampleType::F32, false, 4, 0, 1, 2, -1},
      {"planar_rgb8", SampleType::U8, true, 3, 0, 1, 2, -1},
      {"planar_rgba8", SampleType::U8, true, 4, 0, 1, 2, 3},
      {"planar_rgb16", SampleType::U16, true, 3, 0, 1, 2, -1},
      {"planar_rgba16", SampleType::U16, true, 4, 0, 1, 2, 3},
      {"planar_rgb32f", SampleType::F32, true, 3, 0, 1, 2, -1},
      {"planar_rgba32f", SampleType::F32, true, 4, 0, 1, 2, 3},
  };
  for (const Word& w : words)
    if (name == w.name) return &w;
  return nullptr;
}

// A sample as read: integers in i, floats in f.
struct Sample {
  // The sample's type is not stored, so the reader has to know which field counts.
  uint32_t i = 0;
  float f = 0.0f;
};

// The largest float below 0.5. Adding a full 0.5 to 0.49999997 would round to 1.0 in float and
// give 1; with this constant the sum stays below 1 and gives 0, while 0.5 itself still reaches 1.
constexpr float kModelBelowHalf = 0.49999997f;

// Float to integer: limited to 0..1, NaN 0, times M in float, + 0.49999997 in float, truncated.
inline uint32_t model_f_to_u(float x, uint32_t m) {
  // NaN needs its own test: it fails both comparisons and would reach the integer cast, which is
  // undefined for it.
  if (std::isnan(x) || x <= 0.0f) return 0;
  // Values from 1 up, infinity included, take m directly, so the product can't exceed the range.
  const float s = x >= 1.0f ? static_cast<float>(m) : x * static_cast<float>(m);
  const float t = s + kModelBelowHalf;
  return static_cast<uint32_t>(t);
}

// The reciprocal is rounded to float before use, so multiplying by it is not the same as dividing
// by 255.
inline float k8() { return 1.0f / 255.0f; }
inline float k16() { return 1.0f / 65535.0f; }

inline Sample model_depth(Sample v, SampleType from, SampleType to) {
  Sample o;
  // Equal types pass through unlimited, so a float of 2.0 stays 2.0. It also means the float
  // branch below has just the two integer targets left.
  if (from == to) return v;
  if (from == SampleType::U8 && to == SampleType::U16) o.i = v.i * 257;
  if (from == SampleType::U8 && to == SampleType::F32) o.f = static_cast<float>(v.i) * k8();
  if (from == SampleType::U16 && to == SampleType::U8) o.i = v.i >> 8;
  if (from == SampleType::U16 && to == SampleType::F32) o.f = static_cast<float>(v.i) * k16();
  if (from == SampleType::F32) o.i = model_f_to_u(v.f, to == SampleType::U8 ? 255 : 65535);
  return o;
}

// Sets both fields, so write_sample finds full scale whichever type it stores.
inline Sample opaque(SampleType t) {
  Sample o;
  o.i = t == SampleType::U8 ? 255 : 65535;
  o.f = 1.0f;
  return o;
}

// Approximates c * a / 255 without a division. For c = 255, a = 3: t = 765, t >> 8 is 2, and the
// masked term (765 & 252) >> 7 adds 1, giving 3. Both arguments must be at most 255.
inline uint32_t model_p8(uint32_t c, uint32_t a) {
  const uint32_t t = a * (c + (a >> 7));
  return ((t & (255 - a)) >> 7) + (t >> 8);
}
// The + 1 makes full scale neutral on both sides: c = 65535 returns a, and a = 65535 returns c.
inline uint32_t model_p16(uint32_t c, uint32_t a) { return static_cast<uint32_t>((uint64_t{c} + 1) * a >> 16); }

inline Sample model_premult(Sample c, Sample a, SampleType from, SampleType to) {
  Sample o;
  using T = SampleType;
  if (from == T::U8 && to == T::U8) o.i = model_p8(c.i, a.i);
  // Both values are widened before weighting, which keeps precision: 128 at alpha 128 gives 16512,
  // not a multiple of 257.
  if (from == T::U8 && to == T::U16) o.i = model_p16(257 * c.i, 257 * a.i);
  if (from == T::U8 && to == T::F32) o.f = (static_cast<float>(c.i) * k8()) * (static_cast<float>(a.i) * k8());
  // Weighted in 16 bits first, then cut to the high byte without rounding.
  if (from == T::U16 && to == T::U8) o.i = model_p16(c.i, a.i) >> 8;
  if (from == T::U16 && to == T::U16) o.i = model_p16(c.i, a.i);
  if (from == T::U16 && to == T::F32) o.f = (static_cast<float>(c.i) * k16()) * (static_cast<float>(a.i) * k16());
  if (from == T::F32 && to == T::U8) o.i = model_f_to_u(c.f * a.f, 255);
  if (from == T::F32 && to == T::U16) o.i = model_f_to_u(c.f * a.f, 65535);
  if (from == T::F32 && to == T::F32) o.f = c.f * a.f;
  return o;
}

// U(c, a, N): 0 for alpha 0, else min(N, c / a * N rounded half away from zero), in float.
inline uint32_t model_u(uint32_t c, uint32_t a, uint32_t n) {
  if (a == 0) return 0;
  // The order matters for the last bit: quotient first, then the product, each rounded to float.
  const float q = static_cast<float>(c) / static_cast<float>(a);
  const float p = q * static_cast<float>(n);
  const float t = p + kModelBelowHalf;
  const double r = std::floor(static_cast<double>(t));
  // Limits colours larger than their alpha: 200 / 128 * 255 is about 398 and becomes 255.
  return r >= n ? n : static_cast<uint32_t>(r);
}

inline Sample model_unpremult(Sample c, Sample a, SampleType from, SampleType to) {
  Sample o;
  using T = SampleType;
  if (from == T::U8 && to == T::U8) o.i = model_u(c.i, a.i, 255);
  if (from == T::U8 && to == T::U16) o.i = model_u(c.i, a.i, 65535);
  if (from == T::U8 && to == T::F32)
    o.f = a.i == 0 ? 0.0f : (static_cast<float>(c.i) * k8()) / (static_cast<float>(a.i) * k8());
  // Scales to 65535 and drops the low byte, which differs from scaling to 255: 257 / 17968 gives
  // 937 >> 8 = 3, where 255 would round 3.65 up to 4.
  if (from == T::U16 && to == T::U8) o.i = model_u(c.i, a.i, 65535) >> 8;
  if (from == T::U16 && to == T::U16) o.i = model_u(c.i, a.i, 65535);
  if (from == T::U16 && to == T::F32)
    o.f = a.i == 0 ? 0.0f : (static_cast<float>(c.i) * k16()) / (static_cast<float>(a.i) * k16());
  // The comparison also holds for -0.0, so either zero gives colour 0 without dividing.
  if (from == T::F32 && to != T::F32) o.i = a.f == 0.0f ? 0 : model_f_to_u(c.f / a.f, to == T::U8 ? 255 : 65535);
  if (from == T::F32 && to == T::F32) o.f = a.f == 0.0f ? 0.0f : c.f / a.f;
  return o;
}

inline Sample read_sample(const uint8_t* p, SampleType t) {
  Sample s;
  if (t == SampleType::U8) s.i = p[0];
  // Built from single bytes, low byte first, so p needs no alignment. write_sample stores the same
  // order.
  if (t == SampleType::U16) s.i = static_cast<uint32_t>(p[0] | p[1] << 8);
  if (t == SampleType::F32) std::memcpy(&s.f, p, 4);
  return s;
}

inline void write_sample(uint8_t* p, SampleType t, Sample s) {
  if (t == SampleType::U8) p[0] = static_cast<uint8_t>(s.i);
  if (t == SampleType::U16) p[0] = static_cast<uint8_t>(s.i), p[1] = static_cast<uint8_t>(s.i >> 8);
  if (t == SampleType::F32) std::memcpy(p, &s.f, 4);
}

enum class Op { Plain, Premult, Unpremult, Opaque };

struct RgbKernel {
  std::string name;
  PixKernel fn;
  Op op;
  const Word* src;
  const Word* dst;
};

// An RGB kernel's operation and formats, read from its name; false for other kernels.
inline bool parse_rgb_kernel(const std::string& name, PixKernel fn, RgbKernel& k) {
  // Names with this suffix are rejected, so rgb_kernels lists just the scalar entries.
  if (name.size() > 5 && name.substr(name.size() - 5) == "_avx2") return false;
  std::string rest;
  // Must come before the pix_premult_ test, whose prefix these names share. They hold one word and
  // no "_to_", so that branch would reject them.
  if (name.rfind("pix_premult_opaque_", 0) == 0) {
    const Word* w = find_word(name.substr(19));
    k = {name, fn, Op::Opaque, w, w};
    return w != nullptr;
  }
  if (name.rfind("pix_conv_", 0) == 0)
    k.op = Op::Plain, rest = name.substr(9);
  else if (name.rfind("pix_premult_", 0) == 0)
    k.op = Op::Premult, rest = name.substr(12);
  else if (name.rfind("pix_unpremult_", 0) == 0)
    k.op = Op::Unpremult, rest = name.substr(14);
  else
    return false;
  const size_t to = rest.find("_to_");
  if (to == std::string::npos) return false;
  k.name = name, k.fn = fn;
  // On a false return k may already be partly filled, with null words, so callers use it only
  // after true.
  k.src = find_word(rest.substr(0, to));
  k.dst = find_word(rest.substr(to + 4));
  return k.src && k.dst;  // not the 4:2:2 kernels
}

// Every scalar RGB kernel of the registry.
inline std::vector<RgbKernel> rgb_kernels() {
  // Keeps the registry's order and skips entries whose names don't parse.
  std::vector<RgbKernel> out;
  size_t n = 0;
  const PixKernelEntry* e = pix_kernel_registry(&n);
  for (size_t i = 0; i < n; ++i) {
    RgbKernel k;
    if (parse_rgb_kernel(e[i].name, e[i].fn, k)) out.push_back(k);
  }
  return out;
}

inline std::vector<Plane> planes_for(const Word& w, uint32_t width, uint32_t height, std::mt19937& rng) {
  const size_t sz = sample_size(w.type);
  std::vector<Plane> p;
  if (w.planar) {
    // One sample per pixel in each plane; a packed word instead gets a single plane n times as
    // wide, so packed_rgba16 at width 5 has 40 bytes per row.
    for (int i = 0; i < w.n; ++i) p.push_back(make_plane(sz * width, height, sz, rng));
  } else {
    p.push_back(make_plane(sz * w.n * width, height, sz, rng));
  }
  if (w.type == SampleType::F32)
    for (auto& plane : p) fill_floats(plane, rng);
  return p;
}

}  // namespace kernel_test
