// Safe-area and video-area guides: the exact pixels of the outlines at 8, 16 and 32-bit
// float, colour conversion, in-place drawing, and the refused inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "processing/video/filter_guide.h"

namespace {

// Runs the safe-area and video-area guide filters on zero-filled frames and compares the result,
// pixel by pixel, with outlines worked out in the test. A frame goes into inputs[0], process()
// runs, and the drawing is read from output, which is the input frame itself when the last
// parameter is 1. pixel_of gives the bytes a colour should leave at a depth, on_outline says where
// they belong, and expect_pixels checks both at once. An undrawn pixel is recognised by being
// zero, so Frame clears its planes when built; it also frees them, so a Frame must not be copied.
struct Frame {
  VideoFrame* f = video_frame_alloc();
  Frame(uint32_t w, uint32_t h, PixFmt fmt) {
    video_frame_alloc_raw(f, w, h, fmt, true);
    f->data_descriptor = VIDEO_DATA_RAW;
    for (uint32_t p = 0; p < f->nb_planes; ++p) std::memset(f->data[p], 0, f->data_size[p]);
  }
  ~Frame() { video_frame_free(&f); }
};

uint32_t bpp_of(PixFmt fmt) {
  PixFmtDescriptor d;
  // Plane 0 is enough because the compared formats are packed: 4 bytes per pixel at 8 bits, 8 at
  // 16 bits, 16 for floats. pixel_of switches on these sizes.
  return pix_fmt_get_descriptor(fmt, d).nb_bytes[0];
}

// The bytes of `color` in the depth of `fmt`.
std::string pixel_of(const GuideColor& color, PixFmt fmt) {
  // The explicit lengths keep zero bytes inside the strings. c16 and f are taken in host byte
  // order, which equals the _LE formats on a little-endian machine.
  switch (bpp_of(fmt)) {
    case 4:
      return std::string(reinterpret_cast<const char*>(color.c8), 4);
    case 8:
      return std::string(reinterpret_cast<const char*>(color.c16), 8);
    default:
      return std::string(reinterpret_cast<const char*>(color.f), 16);
  }
}

// Outline pixels of a rectangle drawn as the guides draw it (all coordinates inside).
bool on_outline(uint32_t x, uint32_t y, uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
  // Both lines stop one short of their end, so the corner (r, b) belongs to neither, while (r, t)
  // comes from the vertical line and (l, b) from the horizontal one.
  const bool horizontal = (y == t || y == b) && x >= l && x < r;
  const bool vertical = (x == l || x == r) && y >= t && y < b;
  return horizontal || vertical;
}

// Compares every pixel of `f` with `expected(x, y)` (null: still zero).
void expect_pixels(const VideoFrame* f, const std::function<const std::string*(uint32_t, uint32_t)>& expected) {
  const uint32_t bpp = bpp_of(f->pix_fmt);
  const std::string zero(bpp, '\0');
  int bad = 0;
  for (uint32_t y = 0; y < f->height; ++y) {
    const uint8_t* row = f->data[0] + y * f->linesize[0];
    for (uint32_t x = 0; x < f->width; ++x) {
      const std::string* want = expected(x, y);
      if (!want) want = &zero;
      // The comparison stands first so that bad counts mismatches alone. The first four are
      // reported by position and the rest just counted, which keeps a wholly wrong frame from
      // flooding the log.
      if (std::memcmp(row + x * bpp, want->data(), bpp) != 0 && ++bad < 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(bad, 0);
}

const float kAction[4] = {1.0f, 0.5f, 0.25f, 0.8f};
const float kTitle[4] = {0.0f, 1.0f, 0.0f, 1.0f};

TEST(GuideFilter, ColourInEachDepth) {
  const float rgba[4] = {0.5f, 0.25f, 0.8f, 1.0f};
  // Values round to nearest: 0.5 * 255 = 127.5 gives 128 and 0.25 * 65535 = 16383.75 gives 16384,
  // where truncation would give 127 and 16383.
  const GuideColor c = guide_color_make(rgba);
  EXPECT_EQ((std::vector<int>{c.c8[0], c.c8[1], c.c8[2], c.c8[3]}), (std::vector<int>{128, 64, 204, 255}));
  EXPECT_EQ((std::vector<int>{c.c16[0], c.c16[1], c.c16[2], c.c16[3]}), (std::vector<int>{32768, 16384, 52428, 65535}));
  // In the integer depths a negative value and NaN become 0, and 2.0 is held at the maximum
  // instead of wrapping.
  const float odd[4] = {-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
  const GuideColor o = guide_color_make(odd);
  EXPECT_EQ((std::vector<int>{o.c8[0], o.c8[1], o.c8[2], o.c8[3]}), (std::vector<int>{0, 255, 0, 0}));
  EXPECT_EQ((std::vector<int>{o.c16[0], o.c16[1], o.c16[2], o.c16[3]}), (std::vector<int>{0, 65535, 0, 0}));
  EXPECT_EQ(o.f[0], -1.0f);  // the floats stay as given
}

TEST(GuideFilter, SafeAreaOutlinesOnA1080pFrameAtEveryDepth) {
  const GuideColor action = guide_color_make(kAction), title = guide_color_make(kTitle);
  // The X formats expect the same bytes as the A formats, so the fourth channel must carry the
  // colour's alpha (0.8 for the action colour), unblended.
  for (PixFmt fmt : {PIX_FMT_PACKED_RGBA8, PIX_FMT_PACKED_RGBX8, PIX_FMT_PACKED_RGBA16_LE, PIX_FMT_PACKED_RGBX16_LE,
                     PIX_FMT_PACKED_RGBA32F_LE, PIX_FMT_PACKED_RGBX32F_LE}) {
    SCOPED_TRACE(pix_fmt_name(fmt));
    Frame in(1920, 1080, fmt);
    VideoFilterPtr f(filter_safe_area_create({0.05f,
                                              0.10f,
                                              {kAction[0], kAction[1], kAction[2], kAction[3]},
                                              {kTitle[0], kTitle[1], kTitle[2], kTitle[3]},
                                              0}));
    f->inputs[0] = in.f;
    f->process(f.get());
    ASSERT_NE(f->output, in.f);
    const std::string a = pixel_of(action, fmt), t = pixel_of(title, fmt);
    // With margins of 5% and 10%, the left edges are 1920 * 0.05 = 96 and 192, the top edges 1080
    // * 0.05 = 54 and 108; right and bottom mirror them. The cast on the null return gives the
    // lambda a single return type.
    expect_pixels(f->output, [&](uint32_t x, uint32_t y) {
      if (on_outline(x, y, 96, 54, 1824, 1026)) return &a;
      if (on_outline(x, y, 192, 108, 1728, 972)) return &t;
      return static_cast<const std::string*>(nullptr);
    });
    // Spot checks of the corners the lines leave out and take in.
    const uint32_t bpp = bpp_of(fmt);
    const VideoFrame* out = f->output;
    // The bottom line covers x = 96 to 1823, so 1823 is its last pixel and the corner at 1824
    // stays clear.
    EXPECT_EQ(std::memcmp(out->data[0] + 1026 * out->linesize[0] + 1823 * bpp, a.data(), bpp), 0);
    EXPECT_NE(std::memcmp(out->data[0] + 1026 * out->linesize[0] + 1824 * bpp, a.data(), bpp), 0);
    // Drawn on a copy: the input is untouched.
    expect_pixels(in.f, [](uint32_t, uint32_t) { return static_cast<const std::string*>(nullptr); });
  }
}

TEST(GuideFilter, ZeroMarginDrawsOnlyTheTopAndLeftLines) {
  Frame in(16, 8, PIX_FMT_PACKED_RGBA8);
  // With no margin the right and bottom edges would fall on column 16 and row 8, outside a 16x8
  // frame, so those two lines are absent. The remaining lines end at x = 14 and y = 6.
  VideoFilterPtr f(filter_safe_area_create({0.0f, 0.0f, {1, 1, 1, 1}, {1, 1, 1, 1}, 1}));
  f->inputs[0] = in.f;
  f->process(f.get());
  EXPECT_EQ(f->output, in.f);  // in place
  const std::string white(4, '\xFF');
  expect_pixels(in.f,
                [&](uint32_t x, uint32_t y) { return (y == 0 && x <= 14) || (x == 0 && y <= 6) ? &white : nullptr; });
}

TEST(GuideFilter, VideoAreaOutlineIsClippedToThePicture) {
  const float red[4] = {1, 0, 0, 1};
  const std::string r = pixel_of(guide_color_make(red), PIX_FMT_PACKED_RGBA16_LE);
  // One rectangle inside the 12x8 picture, one crossing its top left corner, and two wholly
  // outside on opposite sides, which must draw nothing and must not throw.
  const struct {
    int32_t l, t, r, b;
    std::function<bool(uint32_t, uint32_t)> drawn;
  } cases[] = {
      {2, 1, 9, 5, [](uint32_t x, uint32_t y) { return on_outline(x, y, 2, 1, 9, 5); }},
      // Left and top outside: their lines are not drawn, the others run from the edge.
      {-3, -2, 5, 4, [](uint32_t x, uint32_t y) { return (y == 4 && x < 5) || (x == 5 && y < 4); }},
      {-10, -10, -5, -5, [](uint32_t, uint32_t) { return false; }},
      {20, 20, 30, 30, [](uint32_t, uint32_t) { return false; }},
  };
  for (const auto& c : cases) {
    Frame in(12, 8, PIX_FMT_PACKED_RGBA16_LE);
    VideoFilterPtr f(filter_guide_video_area_create({{red[0], red[1], red[2], red[3]}, c.l, c.t, c.r, c.b, 0}));
    f->inputs[0] = in.f;
    f->process(f.get());
    expect_pixels(f->output, [&](uint32_t x, uint32_t y) { return c.drawn(x, y) ? &r : nullptr; });
  }
}

TEST(GuideFilter, RefusedInputsAndMargins) {
  // Returns the text of a runtime_error; another exception type would escape and fail the test.
  // The text is copied into a string because the exception object ends with the handler.
  auto error_of = [](VideoFilter* f, VideoFrame* in) -> std::string {
    f->inputs[0] = in;
    try {
      f->process(f);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "<nothing thrown>";
  };
  VideoFilterPtr safe(filter_safe_area_create({0.05f, 0.1f, {1, 0, 0, 1}, {0, 1, 0, 1}, 0}));
  VideoFilterPtr area(filter_guide_video_area_create({{1, 0, 0, 1}, 0, 0, 4, 4, 0}));
  for (VideoFilter* f : {safe.get(), area.get()}) {
    Frame rgb(8, 8, PIX_FMT_PACKED_RGB8);
    // The capture covers the check below as well, so if that check failed, its message would land
    // in the captured text and upset the next comparison too.
    testing::internal::CaptureStdout();
    EXPECT_EQ(error_of(f, rgb.f), "Filter Safe area : unsupported pix fmt");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error, unknown pix fmt : 2\n");
    Frame texture(8, 8, PIX_FMT_PACKED_RGBA8);
    // The pixel format stays a supported one, so the refusal must come from the kind of data.
    texture.f->is_raw = false;
    texture.f->data_descriptor = VIDEO_DATA_HAP;
    EXPECT_EQ(error_of(f, texture.f), "Filter Safe Area : Unsupported pixel data");
    Frame short_plane(8, 8, PIX_FMT_PACKED_RGBA8);
    // 8 x 8 pixels of 4 bytes need at least 256 bytes, so 100 cannot hold the rows.
    short_plane.f->data_size[0] = 100;
    EXPECT_EQ(error_of(f, short_plane.f), "Filter Safe Area : Unsupported pixel data");
    EXPECT_EQ(error_of(f, nullptr), "Invalid inputs");
  }
  Frame in(8, 8, PIX_FMT_PACKED_RGBA8);
  // Half of 8 is 4, so left and right meet at x = 4 and no rectangle remains. The height collapses
  // likewise, yet the right edge is the one reported.
  VideoFilterPtr half(filter_safe_area_create({0.5f, 0.1f, {1, 0, 0, 1}, {0, 1, 0, 1}, 0}));
  EXPECT_EQ(error_of(half.get(), in.f), "Can't draw safe area (invalid right coord)");
  Frame wide(64, 2, PIX_FMT_PACKED_RGBA8);
  // 64 columns leave room for a 30% margin on both sides, but two rows do not, so here the bottom
  // check is the one that fires.
  VideoFilterPtr flat(filter_safe_area_create({0.3f, 0.1f, {1, 0, 0, 1}, {0, 1, 0, 1}, 0}));
  EXPECT_EQ(error_of(flat.get(), wide.f), "Can't draw safe area (invalid bottom coord)");
}

}  // namespace
