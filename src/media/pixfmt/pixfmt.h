// Pixel format ids, their display names and their plane layouts.
#pragma once

#include <cstdint>

using PixFmt = uint32_t;

enum : PixFmt {
  PIX_FMT_PACKED_ARGB8 = 0,
  PIX_FMT_PACKED_RGBA8 = 1,
  PIX_FMT_PACKED_RGB8 = 2,
  PIX_FMT_PACKED_BGR8 = 3,
  PIX_FMT_PACKED_RGBX8 = 4,
  PIX_FMT_PACKED_RGBA16_LE = 5,
  PIX_FMT_PACKED_RGBX16_LE = 6,
  PIX_FMT_PACKED_RGBA32F_LE = 7,
  PIX_FMT_PACKED_RGBX32F_LE = 8,
  PIX_FMT_PLANAR_RGB8 = 9,
  PIX_FMT_PLANAR_RGBA8 = 10,
  PIX_FMT_PLANAR_RGB10_LE = 11,
  PIX_FMT_PLANAR_RGB12_LE = 12,
  PIX_FMT_PLANAR_RGB16_LE = 13,
  PIX_FMT_PLANAR_RGBA16_LE = 14,
  PIX_FMT_PLANAR_RGB32F_LE = 15,
  PIX_FMT_PLANAR_RGBA32F_LE = 16,
  PIX_FMT_PLANAR_GREY8 = 17,
  PIX_FMT_PLANAR_GREY10_LE = 18,
  PIX_FMT_PLANAR_GREY12_LE = 19,
  PIX_FMT_PLANAR_GREY16_LE = 20,
  PIX_FMT_PLANAR_GREY32F_LE = 21,
  PIX_FMT_PLANAR_YUV420 = 22,
  PIX_FMT_PLANAR_YUV422 = 23,
  PIX_FMT_PLANAR_YUV444 = 24,
  PIX_FMT_PLANAR_YUVA422 = 25,  // named 422 but laid out 4:2:0 (its descriptor rules)
  PIX_FMT_PLANAR_YUVA444 = 26,
  PIX_FMT_PLANAR_YUV420_10_LE = 27,
  PIX_FMT_PLANAR_YUV422_10_LE = 28,
  PIX_FMT_PLANAR_YUV444_10_LE = 29,
  PIX_FMT_PLANAR_YUVA444_10_LE = 30,
  PIX_FMT_PLANAR_YUV422_12_LE = 31,
  PIX_FMT_PLANAR_YUV444_12_LE = 32,
  PIX_FMT_PLANAR_YUVA444_12_LE = 33,
  PIX_FMT_PACKED_UYVY422 = 34,
  PIX_FMT_PACKED_V210 = 35,
  PIX_FMT_PACKED_UYVYA422 = 36,
  PIX_FMT_PACKED_CMYK8 = 37,
  PIX_FMT_PACKED_CMYKA8 = 38,
  PIX_FMT_UNDEFINED = 39,
};

// PixFmtFlag bits.
enum : uint32_t {
  PIX_FLAG_ALPHA = 0x2,
  PIX_FLAG_PACKED = 0x4,
  PIX_FLAG_PLANAR = 0x8,
  PIX_FLAG_GREY = 0x10,
  PIX_FLAG_RGB = 0x20,
  PIX_FLAG_YUV = 0x40,
  PIX_FLAG_420 = 0x100,
  PIX_FLAG_422 = 0x200,
  PIX_FLAG_444 = 0x400,
  PIX_FLAG_CMYK = 0x800,
  PIX_FLAG_FLOAT = 0x1000,
};

struct PixFmtDescriptor {
  uint8_t nb_planes;
  uint32_t flags;
  uint8_t nb_bytes[4];  // bytes of one sample position per plane (a whole pixel when packed)
  uint8_t nb_bits[4];   // significant bits per component (32 for float)
  int32_t h_sub[4];     // horizontal subsampling divisor per plane (1 or 2)
  int32_t v_sub[4];     // vertical subsampling divisor per plane (1 or 2)
};

// Fills `desc` for `fmt` and returns it. Format 39 throws std::runtime_error
// "Can't get pix descriptor : Unknown pixfmt"; ids above 39 give the defaults
// (one plane, no flags, zero sizes, no subsampling).
PixFmtDescriptor& pix_fmt_get_descriptor(PixFmt fmt, PixFmtDescriptor& desc);

// Display name of `fmt`; "Unknown pix fmt" above 39. Never fails.
const char* pix_fmt_name(PixFmt fmt);

// Samples across and rows of plane `plane` for a w x h picture: ceil(w / h_sub), ceil(h / v_sub).
inline uint32_t pix_fmt_plane_width(const PixFmtDescriptor& d, int plane, uint32_t w) {
  return d.h_sub[plane] < 2 ? w : static_cast<uint32_t>((uint64_t{w} + d.h_sub[plane] - 1) / d.h_sub[plane]);
}
inline uint32_t pix_fmt_plane_height(const PixFmtDescriptor& d, int plane, uint32_t h) {
  return d.v_sub[plane] < 2 ? h : static_cast<uint32_t>((uint64_t{h} + d.v_sub[plane] - 1) / d.v_sub[plane]);
}
