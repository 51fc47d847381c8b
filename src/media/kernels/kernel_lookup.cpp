// Kernel selection by (source format, destination format, conversion kind, AVX2 allowed),
// and the format mappings of the scale and convert filter.
#include <cstdio>
#include <stdexcept>

#include "media/kernels/kernel_list.h"

#include "media/console/engine_console.h"

namespace {

// A table row: two format ids, then the two builds. The tables write the ids as numbers, with 1
// for packed_rgba8 and 4 for its X twin, so renumbering the formats would break the rows without a
// compile error.
struct PairKernel {
  PixFmt src;
  PixFmt dst;
  PixKernel scalar;
  PixKernel avx2;  // null: the scalar kernel serves both
};

// Expands to two initialisers, scalar and AVX2, which is why a row shows three items for four
// fields. Here the second is null, so choose returns the scalar kernel whatever the flag says.
#define K(name) pix_conv_##name, nullptr
// Takes the AVX2 build of the same conversion; the name therefore has to be in PIX_AVX2_LIST, or
// the pasted _avx2 name is undeclared.
#define KV(name) pix_conv_##name, pix_conv_##name##_avx2
// For X to X pairs, where the two builds come from different conversions. {6, 4} runs the scalar
// rgbx16 kernel, which writes an opaque fourth channel, but the AVX2 rgba16 kernel, which converts
// whatever the fourth sample holds. Code reading an X destination cannot count on its fourth
// channel.
#define KA(name, avx) pix_conv_##name, pix_conv_##avx##_avx2

// Plain conversions. X destinations take the kernel of their alpha twin, except where the
// X source's own kernel writes an opaque fourth channel.
constexpr PairKernel kPlain[] = {
    {0, 1, K(packed_argb8_to_packed_rgba8)}, {0, 4, K(packed_argb8_to_packed_rgba8)},
    {0, 5, K(packed_argb8_to_packed_rgba16)}, {0, 6, K(packed_argb8_to_packed_rgba16)},
    {0, 7, K(packed_argb8_to_packed_rgba32f)}, {0, 8, K(packed_argb8_to_packed_rgba32f)},
    {0, 9, K(packed_argb8_to_planar_rgb8)}, {0, 10, K(packed_argb8_to_planar_rgba8)},
    {0, 13, K(packed_argb8_to_planar_rgb16)}, {0, 14, K(packed_argb8_to_planar_rgba16)},
    {0, 15, K(packed_argb8_to_planar_rgb32f)}, {0, 16, K(packed_argb8_to_planar_rgba32f)},

    {1, 0, K(packed_rgba8_to_packed_argb8)}, {1, 2, K(packed_rgba8_to_packed_rgb8)},
    {1, 3, K(packed_rgba8_to_packed_bgr8)}, {1, 5, KV(packed_rgba8_to_packed_rgba16)},
    {1, 6, KV(packed_rgba8_to_packed_rgba16)}, {1, 7, KV(packed_rgba8_to_packed_rgba32f)},
    {1, 8, KV(packed_rgba8_to_packed_rgba32f)}, {1, 9, K(packed_rgba8_to_planar_rgb8)},
    {1, 10, K(packed_rgba8_to_planar_rgba8)}, {1, 13, K(packed_rgba8_to_planar_rgb16)},
    {1, 14, K(packed_rgba8_to_planar_rgba16)}, {1, 15, K(packed_rgba8_to_planar_rgb32f)},
    {1, 16, K(packed_rgba8_to_planar_rgba32f)},

    {2, 1, K(packed_rgb8_to_packed_rgba8)}, {2, 4, K(packed_rgb8_to_packed_rgba8)},
    {2, 5, K(packed_rgb8_to_packed_rgba16)}, {2, 6, K(packed_rgb8_to_packed_rgba16)},
    {2, 7, K(packed_rgb8_to_packed_rgba32f)}, {2, 8, K(packed_rgb8_to_packed_rgba32f)},
    {2, 9, K(packed_rgb8_to_planar_rgb8)}, {2, 10, K(packed_rgb8_to_planar_rgba8)},
    {2, 13, K(packed_rgb8_to_planar_rgb16)}, {2, 14, K(packed_rgb8_to_planar_rgba16)},
    {2, 15, K(packed_rgb8_to_planar_rgb32f)}, {2, 16, K(packed_rgb8_to_planar_rgba32f)},

    {3, 1, K(packed_bgr8_to_packed_rgba8)}, {3, 4, K(packed_bgr8_to_packed_rgba8)},
    {3, 5, K(packed_bgr8_to_packed_rgba16)}, {3, 6, K(packed_bgr8_to_packed_rgba16)},
    {3, 7, K(packed_bgr8_to_packed_rgba32f)}, {3, 8, K(packed_bgr8_to_packed_rgba32f)},
    {3, 9, K(packed_bgr8_to_planar_rgb8)}, {3, 10, K(packed_bgr8_to_planar_rgba8)},
    {3, 13, K(packed_bgr8_to_planar_rgb16)}, {3, 14, K(packed_bgr8_to_planar_rgba16)},
    {3, 15, K(packed_bgr8_to_planar_rgb32f)}, {3, 16, K(packed_bgr8_to_planar_rgba32f)},

    {4, 0, K(packed_rgbx8_to_packed_argb8)}, {4, 1, K(packed_rgbx8_to_packed_rgba8)},
    {4, 2, K(packed_rgba8_to_packed_rgb8)}, {4, 3, K(packed_rgba8_to_packed_bgr8)},
    {4, 5, KV(packed_rgbx8_to_packed_rgba16)}, {4, 6, KV(packed_rgba8_to_packed_rgba16)},
    {4, 7, KV(packed_rgbx8_to_packed_rgba32f)}, {4, 8, KV(packed_rgba8_to_packed_rgba32f)},
    {4, 9, K(packed_rgba8_to_planar_rgb8)}, {4, 10, K(packed_rgbx8_to_planar_rgba8)},
    {4, 13, K(packed_rgba8_to_planar_rgb16)}, {4, 14, K(packed_rgbx8_to_planar_rgba16)},
    {4, 15, K(packed_rgba8_to_planar_rgb32f)}, {4, 16, K(packed_rgbx8_to_planar_rgba32f)},

    {5, 1, KV(packed_rgba16_to_packed_rgba8)}, {5, 4, KV(packed_rgba16_to_packed_rgba8)},
    {5, 7, KV(packed_rgba16_to_packed_rgba32f)}, {5, 8, KV(packed_rgba16_to_packed_rgba32f)},
    {5, 9, K(packed_rgba16_to_planar_rgb8)}, {5, 10, K(packed_rgba16_to_planar_rgba8)},
    {5, 13, K(packed_rgba16_to_planar_rgb16)}, {5, 14, K(packed_rgba16_to_planar_rgba16)},
    {5, 15, K(packed_rgba16_to_planar_rgb32f)}, {5, 16, K(packed_rgba16_to_planar_rgba32f)},

    {6, 1, KV(packed_rgbx16_to_packed_rgba8)}, {6, 4, KA(packed_rgbx16_to_packed_rgba8, packed_rgba16_to_packed_rgba8)},
    {6, 5, K(packed_rgbx16_to_packed_rgba16)}, {6, 7, KV(packed_rgbx16_to_packed_rgba32f)},
    {6, 8, KA(packed_rgbx16_to_packed_rgba32f, packed_rgba16_to_packed_rgba32f)},
    {6, 9, K(packed_rgba16_to_planar_rgb8)}, {6, 10, K(packed_rgbx16_to_planar_rgba8)},
    {6, 13, K(packed_rgba16_to_planar_rgb16)}, {6, 14, K(packed_rgbx16_to_planar_rgba16)},
    {6, 15, K(packed_rgba16_to_planar_rgb32f)}, {6, 16, K(packed_rgbx16_to_planar_rgba32f)},

    {7, 1, KV(packed_rgba32f_to_packed_rgba8)}, {7, 4, KV(packed_rgba32f_to_packed_rgba8)},
    {7, 5, KV(packed_rgba32f_to_packed_rgba16)}, {7, 6, KV(packed_rgba32f_to_packed_rgba16)},
    {7, 9, K(packed_rgba32f_to_planar_rgb8)}, {7, 10, K(packed_rgba32f_to_planar_rgba8)},
    {7, 13, K(packed_rgba32f_to_planar_rgb16)}, {7, 14, K(packed_rgba32f_to_planar_rgba16)},
    {7, 15, K(packed_rgba32f_to_planar_rgb32f)}, {7, 16, K(packed_rgba32f_to_planar_rgba32f)},

    {8, 1, KV(packed_rgbx32f_to_packed_rgba8)}, {8, 4, KA(packed_rgbx32f_to_packed_rgba8, packed_rgba32f_to_packed_rgba8)},
    {8, 5, KV(packed_rgbx32f_to_packed_rgba16)},
    {8, 6, KA(packed_rgbx32f_to_packed_rgba16, packed_rgba32f_to_packed_rgba16)},
    {8, 7, K(packed_rgbx32f_to_packed_rgba32f)}, {8, 9, K(packed_rgba32f_to_planar_rgb8)},
    {8, 10, K(packed_rgbx32f_to_planar_rgba8)}, {8, 13, K(packed_rgba32f_to_planar_rgb16)},
    {8, 14, K(packed_rgbx32f_to_planar_rgba16)}, {8, 15, K(packed_rgba32f_to_planar_rgb32f)},
    {8, 16, K(packed_rgbx32f_to_planar_rgba32f)},

    {9, 0, K(planar_rgb8_to_packed_argb8)}, {9, 1, K(planar_rgb8_to_packed_rgba8)},
    {9, 4, K(planar_rgb8_to_packed_rgba8)}, {9, 2, K(planar_rgb8_to_packed_rgb8)},
    {9, 3, K(planar_rgb8_to_packed_bgr8)}, {9, 5, K(planar_rgb8_to_packed_rgba16)},
    {9, 6, K(planar_rgb8_to_packed_rgba16)}, {9, 7, K(planar_rgb8_to_packed_rgba32f)},
    {9, 8, K(planar_rgb8_to_packed_rgba32f)},

    {10, 0, K(planar_rgba8_to_packed_argb8)}, {10, 1, K(planar_rgba8_to_packed_rgba8)},
    {10, 4, K(planar_rgba8_to_packed_rgba8)}, {10, 2, K(planar_rgba8_to_packed_rgb8)},
    {10, 3, K(planar_rgba8_to_packed_bgr8)}, {10, 5, K(planar_rgba8_to_packed_rgba16)},
    {10, 6, K(planar_rgba8_to_packed_rgba16)}, {10, 7, K(planar_rgba8_to_packed_rgba32f)},
    {10, 8, K(planar_rgba8_to_packed_rgba32f)},

    {13, 1, K(planar_rgb16_to_packed_rgba8)}, {13, 4, K(planar_rgb16_to_packed_rgba8)},
    {13, 5, K(planar_rgb16_to_packed_rgba16)}, {13, 6, K(planar_rgb16_to_packed_rgba16)},
    {13, 7, K(planar_rgb16_to_packed_rgba32f)}, {13, 8, K(planar_rgb16_to_packed_rgba32f)},
    {14, 1, K(planar_rgba16_to_packed_rgba8)}, {14, 4, K(planar_rgba16_to_packed_rgba8)},
    {14, 5, K(planar_rgba16_to_packed_rgba16)}, {14, 6, K(planar_rgba16_to_packed_rgba16)},
    {14, 7, K(planar_rgba16_to_packed_rgba32f)}, {14, 8, K(planar_rgba16_to_packed_rgba32f)},
    {15, 1, K(planar_rgb32f_to_packed_rgba8)}, {15, 4, K(planar_rgb32f_to_packed_rgba8)},
    {15, 5, K(planar_rgb32f_to_packed_rgba16)}, {15, 6, K(planar_rgb32f_to_packed_rgba16)},
    {15, 7, K(planar_rgb32f_to_packed_rgba32f)}, {15, 8, K(planar_rgb32f_to_packed_rgba32f)},
    {16, 1, K(planar_rgba32f_to_packed_rgba8)}, {16, 4, K(planar_rgba32f_to_packed_rgba8)},
    {16, 5, K(planar_rgba32f_to_packed_rgba16)}, {16, 6, K(planar_rgba32f_to_packed_rgba16)},
    {16, 7, K(planar_rgba32f_to_packed_rgba32f)}, {16, 8, K(planar_rgba32f_to_packed_rgba32f)},

    {23, 34, K(planar_yuv422_8_to_packed_uyvy)}, {28, 34, K(planar_yuv422_10_to_packed_uyvy)},
    {31, 34, K(planar_yuv422_12_to_packed_uyvy)},
    {34, 23, KV(packed_uyvy_to_planar_yuv422_8)}, {34, 28, KV(packed_uyvy_to_planar_yuv422_10)},
    {34, 31, K(packed_uyvy_to_planar_yuv422_12)},
    {36, 23, KV(packed_uyvy_to_planar_yuv422_8)}, {36, 28, KV(packed_uyvy_to_planar_yuv422_10)},
    {36, 31, K(packed_uyvy_to_planar_yuv422_12)},
    {35, 23, K(packed_v210_to_planar_yuv422_8)}, {35, 28, K(packed_v210_to_planar_yuv422_10)},
};

#undef K
#undef KV
#undef KA

// Alpha weighting: the same 7 sources and 12 destinations in both directions; X
// destinations take their alpha twin's kernel.
#define ALPHA_ROW(p, sid, s)                                                                                   \
  {sid, 1, p##s##_to_packed_rgba8, nullptr}, {sid, 4, p##s##_to_packed_rgba8, nullptr},                       \
      {sid, 5, p##s##_to_packed_rgba16, nullptr}, {sid, 6, p##s##_to_packed_rgba16, nullptr},                 \
      {sid, 7, p##s##_to_packed_rgba32f, nullptr}, {sid, 8, p##s##_to_packed_rgba32f, nullptr},               \
      {sid, 9, p##s##_to_planar_rgb8, nullptr}, {sid, 10, p##s##_to_planar_rgba8, nullptr},                   \
      {sid, 13, p##s##_to_planar_rgb16, nullptr}, {sid, 14, p##s##_to_planar_rgba16, nullptr},                \
      {sid, 15, p##s##_to_planar_rgb32f, nullptr}, {sid, 16, p##s##_to_planar_rgba32f, nullptr},
// p is the name prefix with its trailing underscore: pix_premult_ pasted with packed_rgba8 and
// _to_planar_rgb8 names a kernel from PIX_ALPHA_PAIR_LIST. Seven sources times twelve destinations
// give 84 rows, more than the 63 pairs because ids 4, 6 and 8 reuse the kernels of 1, 5 and 7.
#define ALPHA_TABLE(p)                                                                                         \
  ALPHA_ROW(p, 0, packed_argb8) ALPHA_ROW(p, 1, packed_rgba8) ALPHA_ROW(p, 5, packed_rgba16)                  \
  ALPHA_ROW(p, 7, packed_rgba32f) ALPHA_ROW(p, 10, planar_rgba8) ALPHA_ROW(p, 14, planar_rgba16)              \
  ALPHA_ROW(p, 16, planar_rgba32f)

// The avx2 field is null in these rows; vector builds are listed apart in kPremultAvx2, which
// alpha_lookup searches first.
constexpr PairKernel kPremultBase[] = {ALPHA_TABLE(pix_premult_)};
constexpr PairKernel kUnpremultBase[] = {ALPHA_TABLE(pix_unpremult_)};

// Overrides for the pairs with a vector build. The scalar kernel is repeated because a match here
// ends the search even when AVX2 is off, so it has to be the same one as in the base table.
constexpr PairKernel kPremultAvx2[] = {
    {1, 1, pix_premult_packed_rgba8_to_packed_rgba8, pix_premult_packed_rgba8_to_packed_rgba8_avx2},
    {1, 4, pix_premult_packed_rgba8_to_packed_rgba8, pix_premult_packed_rgba8_to_packed_rgba8_avx2},
    {7, 7, pix_premult_packed_rgba32f_to_packed_rgba32f, pix_premult_packed_rgba32f_to_packed_rgba32f_avx2},
    {7, 8, pix_premult_packed_rgba32f_to_packed_rgba32f, pix_premult_packed_rgba32f_to_packed_rgba32f_avx2},
};
// Also covers 16-bit, ids 5 to 5 and 5 to 6, for which kPremultAvx2 has no rows.
constexpr PairKernel kUnpremultAvx2[] = {
    {1, 1, pix_unpremult_packed_rgba8_to_packed_rgba8, pix_unpremult_packed_rgba8_to_packed_rgba8_avx2},
    {1, 4, pix_unpremult_packed_rgba8_to_packed_rgba8, pix_unpremult_packed_rgba8_to_packed_rgba8_avx2},
    {5, 5, pix_unpremult_packed_rgba16_to_packed_rgba16, pix_unpremult_packed_rgba16_to_packed_rgba16_avx2},
    {5, 6, pix_unpremult_packed_rgba16_to_packed_rgba16, pix_unpremult_packed_rgba16_to_packed_rgba16_avx2},
    {7, 7, pix_unpremult_packed_rgba32f_to_packed_rgba32f, pix_unpremult_packed_rgba32f_to_packed_rgba32f_avx2},
    {7, 8, pix_unpremult_packed_rgba32f_to_packed_rgba32f, pix_unpremult_packed_rgba32f_to_packed_rgba32f_avx2},
};

// Linear search in which the first match wins, so a duplicate row further down would have no
// effect. The returned pointer stays valid, as the tables are constants with static storage. Null
// means that the pair has no row.
template <size_t N>
const PairKernel* find_pair(const PairKernel (&table)[N], PixFmt src, PixFmt dst) {
  for (const PairKernel& e : table)
    if (e.src == src && e.dst == dst) return &e;
  return nullptr;
}

// Accepts the null from find_pair and passes it on, so the lookups need no test of their own. avx2
// is the caller's permission; nothing here checks the processor.
PixKernel choose(const PairKernel* e, bool avx2) {
  if (!e) return nullptr;
  return avx2 && e->avx2 ? e->avx2 : e->scalar;
}

// Searches the short table of pairs with a vector build, then the full base table. For 1 to 1 with
// AVX2 off the first stage already answers, with the scalar kernel; 1 to 9 falls through to the
// base.
template <size_t N, size_t M>
PixKernel alpha_lookup(const PairKernel (&base)[N], const PairKernel (&with_avx2)[M], PixFmt src, PixFmt dst,
                       bool avx2) {
  if (const PairKernel* e = find_pair(with_avx2, src, dst)) return choose(e, avx2);
  return choose(find_pair(base, src, dst), avx2);
}

}  // namespace

// Gives null when the pair has no row. Equal ids have none, and neither does an alpha format going
// to its own X twin, such as 1 to 4, so the caller has to deal with those itself.
PixKernel pix_conv_kernel_lookup(PixFmt src, PixFmt dst, uint32_t* scratch_size, bool avx2) {
  // The pointer is optional. The size is 0 for every pair, found or not, so no plain kernel asks
  // for scratch memory.
  if (scratch_size) *scratch_size = 0;
  return choose(find_pair(kPlain, src, dst), avx2);
}

// Unlike the plain tables, these have rows for equal ids such as 1 to 1, as weighting changes the
// samples even when the format stays. Sources without alpha, such as 4 or 9, have no row and give
// null.
PixKernel pix_premult_kernel_lookup(PixFmt src, PixFmt dst, bool avx2) {
  return alpha_lookup(kPremultBase, kPremultAvx2, src, dst, avx2);
}

// Finds a kernel for exactly the pairs that pix_premult_kernel_lookup supports, though the choice
// of an AVX2 build can differ.
PixKernel pix_unpremult_kernel_lookup(PixFmt src, PixFmt dst, bool avx2) {
  return alpha_lookup(kUnpremultBase, kUnpremultAvx2, src, dst, avx2);
}

// Picks the tables by kind; a value other than the two alpha kinds means a plain conversion.
// scratch_size is written on the plain path alone, so for an alpha kind the caller's variable
// keeps its value.
PixKernel pix_conv_lookup(PixFmt src, PixFmt dst, uint32_t kind, uint32_t* scratch_size, bool avx2) {
  if (kind == PIX_CONV_UNPREMULT) return pix_unpremult_kernel_lookup(src, dst, avx2);
  if (kind == PIX_CONV_PREMULT) return pix_premult_kernel_lookup(src, dst, avx2);
  return pix_conv_kernel_lookup(src, dst, scratch_size, avx2);
}

// Formats not listed come back unchanged, so an equal result can mean either that there was no
// alpha to drop or that no twin is known. pix_fmt_to_planar checks the alpha flag first to tell
// the two apart.
PixFmt pix_fmt_without_alpha(PixFmt fmt) {
  switch (fmt) {
    case PIX_FMT_PACKED_RGBA8: return PIX_FMT_PACKED_RGBX8;
    case PIX_FMT_PACKED_RGBA32F_LE: return PIX_FMT_PACKED_RGBX32F_LE;
    case PIX_FMT_PLANAR_RGBA8: return PIX_FMT_PLANAR_RGB8;
    case PIX_FMT_PLANAR_RGBA16_LE: return PIX_FMT_PLANAR_RGB16_LE;
    case PIX_FMT_PLANAR_RGBA32F_LE: return PIX_FMT_PLANAR_RGB32F_LE;
    case PIX_FMT_PLANAR_YUVA444_10_LE: return PIX_FMT_PLANAR_YUV444_10_LE;
    case PIX_FMT_PLANAR_YUVA444_12_LE: return PIX_FMT_PLANAR_YUV444_12_LE;
    default: return fmt;
  }
}

// A planar input is kept, or exchanged for its twin when alpha is to go; a packed one goes through
// the switch. Failure is reported by a log line and a std::runtime_error, so there is no error
// value to test for.
PixFmt pix_fmt_to_planar(PixFmt fmt, bool keep_alpha) {
  // Format 39 has no descriptor; ids above it have an empty one. Neither is planar.
  PixFmtDescriptor d{};
  // Skipped for the undefined id; d then stays zeroed, the planar test fails, and the switch ends
  // in its throwing default.
  if (fmt != PIX_FMT_UNDEFINED) pix_fmt_get_descriptor(fmt, d);
  if (d.flags & PIX_FLAG_PLANAR) {
    if (keep_alpha || !(d.flags & PIX_FLAG_ALPHA)) return fmt;
    const PixFmt twin = pix_fmt_without_alpha(fmt);
    // At this point the format does have alpha, so an unchanged result means a missing twin, and
    // returning it would keep alpha against the request.
    if (twin != fmt) return twin;
    engine_printf("Can't find no alpha planar fmt : %s\n", pix_fmt_name(fmt));
    throw std::runtime_error("Can't find no alpha planar fmt");
  }
  switch (fmt) {
    case PIX_FMT_PACKED_ARGB8:
    // ARGB and RGBA meet in the same planar format, since the order of packed components
    // disappears once each has its own plane.
    case PIX_FMT_PACKED_RGBA8: return keep_alpha ? PIX_FMT_PLANAR_RGBA8 : PIX_FMT_PLANAR_RGB8;
    case PIX_FMT_PACKED_RGB8:
    case PIX_FMT_PACKED_BGR8:
    // X formats ignore keep_alpha, as their fourth channel holds nothing to keep.
    case PIX_FMT_PACKED_RGBX8: return PIX_FMT_PLANAR_RGB8;
    case PIX_FMT_PACKED_RGBA16_LE: return keep_alpha ? PIX_FMT_PLANAR_RGBA16_LE : PIX_FMT_PLANAR_RGB16_LE;
    case PIX_FMT_PACKED_RGBX16_LE: return PIX_FMT_PLANAR_RGB16_LE;
    case PIX_FMT_PACKED_RGBA32F_LE: return keep_alpha ? PIX_FMT_PLANAR_RGBA32F_LE : PIX_FMT_PLANAR_RGB32F_LE;
    case PIX_FMT_PACKED_RGBX32F_LE: return PIX_FMT_PLANAR_RGB32F_LE;
    case PIX_FMT_PACKED_UYVY422: return PIX_FMT_PLANAR_YUV422;
    // v210 holds 10-bit samples, hence the 10-bit target, where UYVY goes to 8 bits.
    case PIX_FMT_PACKED_V210: return PIX_FMT_PLANAR_YUV422_10_LE;
    default:
      engine_printf("Can't find packed to planar fmt : %s\n", pix_fmt_name(fmt));
      throw std::runtime_error("Can't find packed to planar fmt");
  }
}

namespace {

// Tells whether planes can be converted one at a time by changing sample depth alone. That needs
// the same colour family, and for YUV the same chroma subsampling: 4:2:0 against 4:2:2 leaves no
// common flag and is refused, because the plane kernels do not resample.
bool planes_compatible(const PixFmtDescriptor& s, const PixFmtDescriptor& d) {
  bool same_family;
  if ((s.flags & PIX_FLAG_YUV) && (d.flags & PIX_FLAG_YUV))
    same_family = (s.flags & d.flags & (PIX_FLAG_420 | PIX_FLAG_422 | PIX_FLAG_444)) != 0;
  else
    same_family = ((s.flags & d.flags & PIX_FLAG_GREY) != 0) || ((s.flags & d.flags & PIX_FLAG_RGB) != 0) ||
                  ((s.flags & d.flags & PIX_FLAG_CMYK) != 0);
  return same_family && (s.flags & PIX_FLAG_PLANAR) && (d.flags & PIX_FLAG_PLANAR);
}

// Two null pointers stand for no converter. A null avx2 beside a valid scalar means there is no
// vector build, so callers test scalar.
struct PlaneChoice {
  PlaneKernel scalar;
  PlaneKernel avx2;
};

// Depth converter for (source bits, destination bits), or none after printing the warning.
PlaneChoice plane_kernel_for(int sbits, bool sfloat, int dbits, bool dfloat, int plane) {
  const int df = dfloat ? 1 : 0;
  const bool to_float = dbits == 32 && dfloat;
  // Equal depths have no entry: 8 to 8 ends in the warning and an empty choice. A 32-bit
  // destination needs the float flag as well, so 32-bit integers end there too.
  switch (sbits) {
    case 8:
      if (dbits == 10) return {plane_conv_u8_to_u10, plane_conv_u8_to_u10_avx2};
      if (dbits == 12) return {plane_conv_u8_to_u12, nullptr};
      if (dbits == 16) return {plane_conv_u8_to_u16, plane_conv_u8_to_u16_avx2};
      if (to_float) return {plane_conv_u8_to_f32, plane_conv_u8_to_f32_avx2};
      engine_printf("WARNING ASSIGN PLANE CONV : Plane 8 to %d bits unsupported (is float : %d)\n", dbits, df);
      return {};
    case 10:
      if (dbits == 8) return {plane_conv_u10_to_u8, plane_conv_u10_to_u8_avx2};
      if (dbits == 12) return {plane_conv_u10_to_u12, nullptr};
      if (dbits == 16) return {plane_conv_u10_to_u16, nullptr};
      if (to_float) return {plane_conv_u10_to_f32, nullptr};
      engine_printf("WARNING ASSIGN PLANE CONV : Plane 10 LE to %d bits unsupported (is float : %d)\n", dbits, df);
      return {};
    case 12:
      if (dbits == 8) return {plane_conv_u12_to_u8, nullptr};
      if (dbits == 10) return {plane_conv_u12_to_u10, nullptr};
      if (dbits == 16) return {plane_conv_u12_to_u16, nullptr};
      if (to_float) return {plane_conv_u12_to_f32, nullptr};
      engine_printf("WARNING ASSIGN PLANE CONV : Plane 12 LE to %d bits unsupported (is float : %d)\n", dbits, df);
      return {};
    case 16:
      if (dbits == 8) return {plane_conv_u16_to_u8, plane_conv_u16_to_u8_avx2};
      if (dbits == 10) return {plane_conv_u16_to_u10, nullptr};
      if (dbits == 12) return {plane_conv_u16_to_u12, nullptr};
      if (to_float) return {plane_conv_u16_to_f32, plane_conv_u16_to_f32_avx2};
      engine_printf("WARNING ASSIGN PLANE CONV : Plane 16 LE to %d bits unsupported (is float : %d) (Plane : %d)\n",
                  dbits, df, plane);
      return {};
    case 32:
      // Integer samples of 32 bits leave the switch and share the general warning with unknown
      // depths.
      if (sfloat) {
        if (dbits == 8) return {plane_conv_f32_to_u8, plane_conv_f32_to_u8_avx2};
        if (dbits == 10) return {plane_conv_f32_to_u10, nullptr};
        if (dbits == 12) return {plane_conv_f32_to_u12, nullptr};
        if (dbits == 16) return {plane_conv_f32_to_u16, plane_conv_f32_to_u16_avx2};
        engine_printf("WARNING : Plane 32f LE to %d bits unsupported (is float : %d) (Plane : %d)\n", dbits, df, plane);
        return {};
      }
      break;
    default: break;
  }
  engine_printf("WARNING : Plane %d unsupported\n", sbits);
  return {};
}

}  // namespace

// Fills the plan with a kernel and a size per plane. The early returns, for equal, undefined or
// incompatible formats, do not write to the plan, so whatever it held before stays.
void plane_conv_kernel_assign(PlaneConvPlan& plan, PixFmt src, PixFmt dst, bool avx2) {
  // Alpha is dropped on both sides before the comparison, so formats that differ just in a known
  // alpha twin become equal and need no conversion. Planar rgba8 to planar rgb16 becomes rgb8 to
  // rgb16, with three planes.
  if (plan.alpha_conv == 0) {
    src = pix_fmt_without_alpha(src);
    dst = pix_fmt_without_alpha(dst);
  }
  if (src == dst) return;
  // Format 39 has no descriptor and ids above it an empty one: neither is compatible.
  if (src >= PIX_FMT_UNDEFINED || dst >= PIX_FMT_UNDEFINED) return;
  PixFmtDescriptor s{}, d{};
  pix_fmt_get_descriptor(src, s);
  pix_fmt_get_descriptor(dst, d);
  if (!planes_compatible(s, d)) return;

  plan.plane_step = 1;
  bool failed = false;
  for (int i = 0; i < s.nb_planes && i < 4; ++i) {
    // A source plane without a counterpart, such as alpha going to a three-plane format, is
    // skipped, and the loop leaves its entries in the plan as they were.
    if (i >= d.nb_planes) continue;
    // Sizes come from the source descriptor; for YUV, the shared subsampling checked above is what
    // lets them serve the destination plane too.
    plan.row_width[i] = pix_fmt_plane_width(s, i, plan.src_width);
    plan.row_count[i] = pix_fmt_plane_height(s, i, plan.src_height);
    const PlaneChoice c = plane_kernel_for(s.nb_bits[i], (s.flags & PIX_FLAG_FLOAT) != 0, d.nb_bits[i],
                                           (d.flags & PIX_FLAG_FLOAT) != 0, i);
    // The loop goes on after a failure, so further unsupported planes print their warnings as
    // well.
    if (!c.scalar) {
      plan.plane_step = 0;
      failed = true;
      continue;
    }
    plan.kernel[i] = avx2 && c.avx2 ? c.avx2 : c.scalar;
  }
  // Kernels are assigned for the whole picture or not at all. If planes 0 to 2 found kernels and
  // plane 3 did not, the four entries are cleared, so a picture is not converted in part.
  // plane_step is already 0 by then.
  if (failed) {
    for (int i = 0; i < 4; ++i) {
      plan.row_width[i] = 0;
      plan.row_count[i] = 0;
      plan.kernel[i] = nullptr;
    }
  }
}
