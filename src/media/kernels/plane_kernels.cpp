// One-plane kernels: copy, opaque fills and bit-depth converters.
#include <cstdint>
#include <cstring>
#include <type_traits>

// Let the vectoriser take loops whose trip count is known only at run time, and turn the
// float tests into selects (no value changes: floating-point exceptions are never read).
#pragma GCC optimize("vect-cost-model=dynamic", "no-trapping-math")

#include "media/kernels/kernel_list.h"
#include "media/kernels/sample_rules.h"

namespace {

// Walks a plane sample by sample. The converter F is a template argument rather than a run-time
// pointer, so every instantiation has its own loop into which F can be inlined and vectorised.
template <class S, class D, D (*F)(S)>
void plane_map(PLANE_KERNEL_PARAMS) {
  // Clears the low bits so that rows advance by whole samples: a line size of 7 with 2-byte
  // samples steps 6 bytes.
  const uint64_t sstep = src_linesize & ~static_cast<uint64_t>(sizeof(S) - 1);
  const uint64_t dstep = dst_linesize & ~static_cast<uint64_t>(sizeof(D) - 1);
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < width; ++x)
      store_sample<D>(dst + x * sizeof(D), F(load_sample<S>(src + x * sizeof(S))));
    // Leaves before stepping, so the pointers are never moved past the last row, where even
    // forming the address could be undefined.
    if (y + 1 == rows) break;
    src += sstep;
    dst += dstep;
  }
}

// Widening repeats the top bits in the new low bits, so full scale maps to full scale: 255 gives
// 1020 + 3 = 1023, and 128 gives 512 + 2 = 514.
uint16_t plane_conv_u8_to_u10_one(uint8_t b) { return static_cast<uint16_t>(b * 4 + (b >> 6)); }
uint16_t plane_conv_u8_to_u12_one(uint8_t b) { return static_cast<uint16_t>(b * 16 + (b >> 4)); }
uint16_t plane_conv_u8_to_u16_one(uint8_t b) { return static_cast<uint16_t>(b * 257); }
float plane_conv_u8_to_f32_one(uint8_t b) { return static_cast<float>(b) * kInv255; }
uint8_t plane_conv_u10_to_u8_one(uint16_t w) { return static_cast<uint8_t>((w >> 2) & 0xFF); }
uint16_t plane_conv_u10_to_u12_one(uint16_t w) {
  // Bits above the ten are cleared first, otherwise the result could exceed 12 bits. Full scale
  // 1023 gives 4092 + 3 = 4095.
  const uint32_t c = w & 0x3FFu;
  return static_cast<uint16_t>(c * 4 + (c >> 8));
}
uint16_t plane_conv_u10_to_u16_one(uint16_t w) {
  const uint32_t c = w & 0x3FFu;
  return static_cast<uint16_t>(c * 64 + (c >> 4));
}
// Dividing, instead of multiplying by a rounded reciprocal, makes 1023 come out as exactly 1.0.
float plane_conv_u10_to_f32_one(uint16_t w) { return static_cast<float>(w) / 1023.0f; }
uint8_t plane_conv_u12_to_u8_one(uint16_t w) { return static_cast<uint8_t>((w >> 4) & 0xFF); }
uint16_t plane_conv_u12_to_u10_one(uint16_t w) { return static_cast<uint16_t>((w >> 2) & 0x3FF); }
uint16_t plane_conv_u12_to_u16_one(uint16_t w) {
  const uint32_t c = w & 0xFFFu;
  return static_cast<uint16_t>(c * 16 + (c >> 8));
}
float plane_conv_u12_to_f32_one(uint16_t w) { return static_cast<float>(w) / 4095.0f; }
uint8_t plane_conv_u16_to_u8_one(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
// Narrowing truncates without rounding. The shift alone bounds the result (65535 >> 6 is 1023), so
// no mask is needed.
uint16_t plane_conv_u16_to_u10_one(uint16_t w) { return static_cast<uint16_t>(w >> 6); }
uint16_t plane_conv_u16_to_u12_one(uint16_t w) { return static_cast<uint16_t>(w >> 4); }
float plane_conv_u16_to_f32_one(uint16_t w) { return static_cast<float>(w) * kInv65535; }
// float_to_uint limits the input first, so the cast cannot overflow: 2.0 gives 255, NaN gives 0,
// and 0.5 (127.5 after scaling) gives 128.
uint8_t plane_conv_f32_to_u8_one(float x) { return static_cast<uint8_t>(float_to_uint<255>(x)); }
uint16_t plane_conv_f32_to_u10_one(float x) { return static_cast<uint16_t>(float_to_uint<1023>(x)); }
uint16_t plane_conv_f32_to_u12_one(float x) { return static_cast<uint16_t>(float_to_uint<4095>(x)); }
uint16_t plane_conv_f32_to_u16_one(float x) { return static_cast<uint16_t>(float_to_uint<65535>(x)); }

// Depths 10, 12 and 16 share uint16_t, so the type alone does not tell them apart; the range is
// kept by the _one converter or the fill value.
template <int Bits>
using sample_t = std::conditional_t<Bits == 8, uint8_t, std::conditional_t<Bits == 32, float, uint16_t>>;

// Repeats one sample over every row; 16-bit and float rows advance by whole samples.
template <class T>
void fill_rows(uint8_t* plane, uint64_t linesize, uint32_t width, uint32_t rows, T value) {
  const uint64_t step = linesize & ~static_cast<uint64_t>(sizeof(T) - 1);
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < width; ++x) store_sample<T>(plane + x * sizeof(T), value);
    if (y + 1 == rows) break;
    plane += step;
  }
}

}  // namespace

// Builds the public kernel from the list entry's name and depths. An entry needs a matching
// name_one function above with these sample types, or the expansion does not compile.
#define DEFINE_PLANE_CONV(name, from, to)                                                                  \
  void name(PLANE_KERNEL_PARAMS) {                                                                         \
    plane_map<sample_t<from>, sample_t<to>, name##_one>(dst, src, dst_linesize, src_linesize, width, rows); \
  }

PLANE_CONV_LIST(DEFINE_PLANE_CONV)

void plane_copy(PLANE_KERNEL_PARAMS) {
  if (width == 0 || rows == 0) return;
  // Without padding in either plane the rows are contiguous and one copy does it all. Otherwise
  // only width bytes per row are written, leaving the destination's padding untouched.
  if (width == dst_linesize && width == src_linesize) {
    // Widened before multiplying: 65536 rows of 65536 bytes would wrap to 0 in 32 bits.
    std::memcpy(dst, src, static_cast<size_t>(rows) * width);
    return;
  }
  for (uint32_t y = 0; y < rows; ++y) {
    std::memcpy(dst, src, width);
    if (y + 1 == rows) break;
    src += src_linesize;
    dst += dst_linesize;
  }
}

void plane_fill_u8_opaque(uint8_t* plane, uint64_t linesize, uint32_t width, uint32_t rows) {
  if (width == 0 || rows == 0) return;
  if (width == linesize) {
    std::memset(plane, 0xFF, static_cast<size_t>(rows) * linesize);
    return;
  }
  fill_rows<uint8_t>(plane, linesize, width, rows, 0xFF);
}

void plane_fill_u16_opaque(uint8_t* plane, uint64_t linesize, uint32_t width, uint32_t rows) {
  if (width == 0 || rows == 0) return;
  if (2 * uint64_t{width} == linesize) {  // 64-bit: a huge width must not wrap into a match
    // A byte fill works because both bytes of 0xFFFF are equal.
    std::memset(plane, 0xFF, static_cast<size_t>(rows) * linesize);
    return;
  }
  fill_rows<uint16_t>(plane, linesize, width, rows, 0xFFFF);
}

void plane_fill_u10_opaque(uint8_t* plane, uint64_t linesize, uint32_t width, uint32_t rows) {
  // The two bytes of 0x03FF differ, so no memset shortcut is possible and samples are stored one
  // by one.
  fill_rows<uint16_t>(plane, linesize, width, rows, 0x03FF);
}

void plane_fill_u12_opaque(uint8_t* plane, uint64_t linesize, uint32_t width, uint32_t rows) {
  fill_rows<uint16_t>(plane, linesize, width, rows, 0x0FFF);
}

void plane_fill_f32_opaque(uint8_t* plane, uint64_t linesize, uint32_t width, uint32_t rows) {
  fill_rows<float>(plane, linesize, width, rows, 1.0f);
}
