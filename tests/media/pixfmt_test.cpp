/*
 * Checks the pixel format table: the descriptor of a format, the plane sizes worked out from that
 * descriptor, and the format names. Each test lets pix_fmt_get_descriptor fill a local
 * PixFmtDescriptor, then compares its fields or hands it to the plane size functions. The tests
 * share no state, so their order does not matter.
 */
#include "media/pixfmt/pixfmt.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Entries left out of bytes and bits are zero, so a row also states that the planes it does not
// list hold nothing.
struct DescriptorCase {
  PixFmt fmt;
  uint8_t planes;
  uint32_t flags;
  uint8_t bytes[4];
  uint8_t bits[4];
  int32_t chroma_h;
  int32_t chroma_v;
};

TEST(PixFmt, DescriptorsOfRepresentativeFormats) {
  const DescriptorCase cases[] = {
      {PIX_FMT_PACKED_RGB8, 1, 0x24, {3}, {8}, 1, 1},
      {PIX_FMT_PACKED_CMYKA8, 1, 0x806, {5}, {8}, 1, 1},
      {PIX_FMT_PLANAR_GREY32F_LE, 1, 0x1018, {4}, {32}, 1, 1},
      {PIX_FMT_PACKED_UYVYA422, 2, 0x246, {4, 1}, {8, 8}, 1, 1},
      {PIX_FMT_PLANAR_YUVA422, 4, 0x14A, {1, 1, 1, 1}, {8, 8, 8, 8}, 2, 2},
      {PIX_FMT_PLANAR_YUV422_10_LE, 3, 0x248, {2, 2, 2}, {10, 10, 10}, 2, 1},
      {PIX_FMT_PLANAR_RGBA32F_LE, 4, 0x102A, {4, 4, 4, 4}, {32, 32, 32, 32}, 1, 1},
  };
  for (const auto& c : cases) {
    PixFmtDescriptor d;
    pix_fmt_get_descriptor(c.fmt, d);
    SCOPED_TRACE(pix_fmt_name(c.fmt));
    EXPECT_EQ(d.nb_planes, c.planes);
    EXPECT_EQ(d.flags, c.flags);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(d.nb_bytes[p], c.bytes[p]) << "plane " << p;
      EXPECT_EQ(d.nb_bits[p], c.bits[p]) << "plane " << p;
    }
    EXPECT_EQ(d.h_sub[0], 1);
    EXPECT_EQ(d.v_sub[0], 1);
    EXPECT_EQ(d.h_sub[3], 1);
    EXPECT_EQ(d.v_sub[3], 1);
    // Rows with fewer than three planes skip the chroma factors, as the two planes of packed
    // UYVYA422 do.
    if (c.planes >= 3) {
      EXPECT_EQ(d.h_sub[1], c.chroma_h);
      EXPECT_EQ(d.v_sub[2], c.chroma_v);
    }
  }
}

// An odd size rounds up when halved: 1921 / 2 gives 961 and 1081 / 2 gives 541. The 4:2:2 format
// halves only the width, so its chroma height stays 1081.
TEST(PixFmt, PlaneSizesRoundUp) {
  PixFmtDescriptor d;
  pix_fmt_get_descriptor(PIX_FMT_PLANAR_YUV422_10_LE, d);
  EXPECT_EQ(pix_fmt_plane_width(d, 1, 1921), 961u);
  EXPECT_EQ(pix_fmt_plane_height(d, 1, 1081), 1081u);
  pix_fmt_get_descriptor(PIX_FMT_PLANAR_YUV420_10_LE, d);
  EXPECT_EQ(pix_fmt_plane_width(d, 0, 1921), 1921u);
  EXPECT_EQ(pix_fmt_plane_width(d, 2, 1921), 961u);
  EXPECT_EQ(pix_fmt_plane_height(d, 2, 1081), 541u);
}

TEST(PixFmt, UndefinedThrowsAndOutOfRangeGivesDefaults) {
  PixFmtDescriptor d;
  try {
    pix_fmt_get_descriptor(PIX_FMT_UNDEFINED, d);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Can't get pix descriptor : Unknown pixfmt");
  }
  // These values do not throw like the undefined one; they get a single plane of 0 bytes without
  // flags.
  for (PixFmt fmt : {40u, 1000u}) {
    pix_fmt_get_descriptor(fmt, d);
    EXPECT_EQ(d.nb_planes, 1);
    EXPECT_EQ(d.flags, 0u);
    EXPECT_EQ(d.nb_bytes[0], 0);
    EXPECT_EQ(d.h_sub[1], 1);
  }
}

TEST(PixFmt, Names) {
  EXPECT_STREQ(pix_fmt_name(4), "Packed RGBX8");
  EXPECT_STREQ(pix_fmt_name(5), "Packed RGBA16 LE");
  EXPECT_STREQ(pix_fmt_name(39), "Undefined (Unknown)");
  EXPECT_STREQ(pix_fmt_name(40), "Unknown pix fmt");
  // Every defined format has a descriptor with 1 to 4 planes.
  for (PixFmt f = 0; f < PIX_FMT_UNDEFINED; ++f) {
    PixFmtDescriptor d;
    pix_fmt_get_descriptor(f, d);
    EXPECT_GE(d.nb_planes, 1);
    EXPECT_LE(d.nb_planes, 4);
  }
}

}  // namespace
