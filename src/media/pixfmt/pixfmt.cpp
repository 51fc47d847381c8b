/*
 * Looks up the memory layout and the printable name of a pixel format in one constant table. The
 * format's enum value is the row index for both lookups, so table and enum must keep the same
 * order. The descriptor lookup spreads a row over four per-plane slots and applies chroma
 * subsampling only where it belongs. An undefined format makes the descriptor lookup throw, while
 * the name lookup answers with a text.
 */
#include "media/pixfmt/pixfmt.h"

#include <stdexcept>

namespace {

// One format as written in kRows. Planes left out of a short list are zero: {4} becomes {4, 0, 0,
// 0}.
struct PixFmtRow {
  const char* name;
  uint8_t nb_planes;
  // Not simply bits / 8: bytes cover a whole packed group, bits a single component. Packed RGBA16
  // LE has 8 bytes and 16 bits.
  uint8_t bytes[4];
  uint8_t bits[4];
  int32_t chroma_h_sub;  // planes 1 and 2 of YUV formats; planes 0 and 3 are never subsampled
  int32_t chroma_v_sub;
  uint32_t flags;
};

// A new format needs its row at the very position of its enum value.
constexpr PixFmtRow kRows[] = {
    {"Packed ARGB8", 1, {4}, {8}, 1, 1, 0x26},
    {"Packed RGBA8", 1, {4}, {8}, 1, 1, 0x26},
    {"Packed RGB8", 1, {3}, {8}, 1, 1, 0x24},
    {"Packed BGR8", 1, {3}, {8}, 1, 1, 0x24},
    {"Packed RGBX8", 1, {4}, {8}, 1, 1, 0x24},
    {"Packed RGBA16 LE", 1, {8}, {16}, 1, 1, 0x26},
    {"Packed RGBX16 LE", 1, {8}, {16}, 1, 1, 0x24},
    {"Packed RGBA32f LE", 1, {16}, {32}, 1, 1, 0x1026},
    {"Packed RGBX32f LE", 1, {16}, {32}, 1, 1, 0x1024},
    {"Planar RGB8", 3, {1, 1, 1}, {8, 8, 8}, 1, 1, 0x28},
    {"Planar RGBA8", 4, {1, 1, 1, 1}, {8, 8, 8, 8}, 1, 1, 0x2A},
    {"Planar RGB 10 bits LE", 3, {2, 2, 2}, {10, 10, 10}, 1, 1, 0x28},
    {"Planar RGB 12 bits LE", 3, {2, 2, 2}, {12, 12, 12}, 1, 1, 0x28},
    {"Planar RGB 16 bits LE", 3, {2, 2, 2}, {16, 16, 16}, 1, 1, 0x28},
    {"Planar RGBA 16 bits LE", 4, {2, 2, 2, 2}, {16, 16, 16, 16}, 1, 1, 0x2A},
    {"Planar RGB 32f LE", 3, {4, 4, 4}, {32, 32, 32}, 1, 1, 0x1028},
    {"Planar RGBA 32f LE", 4, {4, 4, 4, 4}, {32, 32, 32, 32}, 1, 1, 0x102A},
    {"Planar Grey8", 1, {1}, {8}, 1, 1, 0x18},
    {"Planar Grey 10 bits LE", 1, {2}, {10}, 1, 1, 0x18},
    {"Planar Grey 12 bits LE", 1, {2}, {12}, 1, 1, 0x18},
    {"Planar Grey 16 bits LE", 1, {2}, {16}, 1, 1, 0x18},
    {"Planar Grey 32f bits LE", 1, {4}, {32}, 1, 1, 0x1018},
    {"Planar YUV 420", 3, {1, 1, 1}, {8, 8, 8}, 2, 2, 0x148},
    {"Planar YUV 422", 3, {1, 1, 1}, {8, 8, 8}, 2, 1, 0x248},
    {"Planar YUV 444", 3, {1, 1, 1}, {8, 8, 8}, 1, 1, 0x448},
    {"Planar YUVA 422", 4, {1, 1, 1, 1}, {8, 8, 8, 8}, 2, 2, 0x14A},
    {"Planar YUVA 444", 4, {1, 1, 1, 1}, {8, 8, 8, 8}, 1, 1, 0x44A},
    {"Planar YUV 420 10 bits LE", 3, {2, 2, 2}, {10, 10, 10}, 2, 2, 0x148},
    {"Planar YUV 422 10 bits LE", 3, {2, 2, 2}, {10, 10, 10}, 2, 1, 0x248},
    {"Planar YUV 444 10 bits LE", 3, {2, 2, 2}, {10, 10, 10}, 1, 1, 0x448},
    {"Planar YUVA 444 10 bits LE", 4, {2, 2, 2, 2}, {10, 10, 10, 10}, 1, 1, 0x44A},
    {"Planar YUV 422 12 bits LE", 3, {2, 2, 2}, {12, 12, 12}, 2, 1, 0x248},
    {"Planar YUV 444 12 bits LE", 3, {2, 2, 2}, {12, 12, 12}, 1, 1, 0x448},
    {"Planar YUVA 444 12 bits LE", 4, {2, 2, 2, 2}, {12, 12, 12, 12}, 1, 1, 0x44A},
    {"Packed UYVY (422)", 1, {4}, {8}, 1, 1, 0x244},
    {"Packed V210 (42210LE)", 1, {4}, {10}, 1, 1, 0x244},
    {"Packed UYVY A (422)", 2, {4, 1}, {8, 8}, 1, 1, 0x246},
    {"Packed CMYK8", 1, {4}, {8}, 1, 1, 0x804},
    {"Packed CMYKA8", 1, {5}, {8}, 1, 1, 0x806},
};
// Catches a missing or extra row, but not two rows swapped.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == PIX_FMT_UNDEFINED);

}  // namespace

// `desc` is reset before any check, so it holds defaults even after a throw. The returned
// reference is `desc` itself.
PixFmtDescriptor& pix_fmt_get_descriptor(PixFmt fmt, PixFmtDescriptor& desc) {
  desc = PixFmtDescriptor{1, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  // PIX_FMT_UNDEFINED equals the row count, so using it as an index would read one past the end.
  // Values above it return the defaults without a throw.
  if (fmt == PIX_FMT_UNDEFINED) throw std::runtime_error("Can't get pix descriptor : Unknown pixfmt");
  if (fmt > PIX_FMT_UNDEFINED) return desc;
  const PixFmtRow& row = kRows[fmt];
  desc.nb_planes = row.nb_planes;
  desc.flags = row.flags;
  for (int p = 0; p < 4; ++p) {
    desc.nb_bytes[p] = row.bytes[p];
    desc.nb_bits[p] = row.bits[p];
  }
  if (row.flags & PIX_FLAG_YUV) {
    // Planar YUV 420 gets 2 x 2 on planes 1 and 2, while planes 0 and 3 keep the default 1. The
    // nb_planes test stops the loop at once for single-plane formats.
    for (int p = 1; p <= 2 && p < row.nb_planes; ++p) {
      desc.h_sub[p] = row.chroma_h_sub;
      desc.v_sub[p] = row.chroma_v_sub;
    }
  }
  return desc;
}

// Never throws, so it can be used in error messages. The result is a string literal and must not
// be freed.
const char* pix_fmt_name(PixFmt fmt) {
  if (fmt == PIX_FMT_UNDEFINED) return "Undefined (Unknown)";
  if (fmt > PIX_FMT_UNDEFINED) return "Unknown pix fmt";
  return kRows[fmt].name;
}
