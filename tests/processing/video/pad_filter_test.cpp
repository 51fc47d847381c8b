// Pad filter: placement of the picture and border pixels of every accepted format, checked
// pixel by pixel, and the input checks.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "processing/video/filter_pad.h"

namespace {

// Pads generated pictures and checks each output pixel against either the source or the expected
// border. fill_source makes a frame with reproducible bytes, run() passes it through a filter made
// by filter_pad_create, and expect_padded walks the planes with the margins the test expects. The
// parameters give either an output size, in which the picture is centred, or explicit margins,
// from which the output size follows. An unsupported format is refused on creation, an unsuitable
// input when process() runs.
struct Frame {
  VideoFrame* f = video_frame_alloc();
  ~Frame() { video_frame_free(&f); }
};

// Source picture with unpadded rows (a stride unlike the output's) and reproducible bytes.
void fill_source(VideoFrame* f, uint32_t w, uint32_t h, PixFmt fmt) {
  video_frame_alloc_raw(f, w, h, fmt, false);
  f->data_descriptor = VIDEO_DATA_RAW;
  // A fixed seed makes failures repeatable. It runs on from plane to plane, so the planes differ
  // and a swapped one is noticed.
  uint32_t seed = 12345;
  for (uint32_t p = 0; p < f->nb_planes; ++p)
    for (uint32_t i = 0; i < f->data_size[p]; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Takes bits 16 to 23, because the low bits of such a generator repeat after short periods.
      // The multiplication may overflow, which for unsigned values wraps by definition.
      f->data[p][i] = static_cast<uint8_t>(seed >> 16);
    }
}

// Runs a pad filter once on `in` and returns its output.
const VideoFrame* run(VideoFilterPtr& filter, VideoFrame* in) {
  // The returned frame belongs to the filter and is valid as long as the filter lives.
  filter->inputs[0] = in;
  filter->process(filter.get());
  return filter->output;
}

// Every pixel of `out`: the source where it lies, `border[plane]` elsewhere.
void expect_padded(const VideoFrame* out, const VideoFrame* in, uint32_t left, uint32_t top,
                   const std::vector<std::vector<uint8_t>>& border) {
  PixFmtDescriptor d;
  pix_fmt_get_descriptor(in->pix_fmt, d);
  int bad = 0;
  for (uint32_t p = 0; p < d.nb_planes; ++p) {
    const uint32_t bpp = d.nb_bytes[p];
    // Guards the memcmp below, which reads bpp bytes from the border entry.
    ASSERT_EQ(border[p].size(), bpp);
    for (uint32_t y = 0; y < out->height; ++y) {
      for (uint32_t x = 0; x < out->width; ++x) {
        const uint8_t* got = out->data[p] + y * out->linesize[p] + x * bpp;
        // With left = 3 and a width of 7, columns 3 to 9 are picture and 10 onwards border. The
        // subtractions in the next line are evaluated for inside pixels alone, so the unsigned
        // values cannot wrap.
        const bool inside = x >= left && x < left + in->width && y >= top && y < top + in->height;
        const uint8_t* want = inside ? in->data[p] + (y - top) * in->linesize[p] + (x - left) * bpp : border[p].data();
        if (std::memcmp(got, want, bpp) != 0 && ++bad < 5)
          ADD_FAILURE() << "plane " << p << " pixel " << x << "," << y << (inside ? " (picture)" : " (border)");
      }
    }
  }
  EXPECT_EQ(bad, 0);
}

std::vector<uint8_t> bytes16(std::initializer_list<uint16_t> v) {
  std::vector<uint8_t> b;
  // Low byte first whatever the host, as the _LE formats store it; bytesf copies host order
  // instead.
  for (uint16_t s : v) b.insert(b.end(), {uint8_t(s & 0xFF), uint8_t(s >> 8)});
  return b;
}
std::vector<uint8_t> bytesf(std::initializer_list<float> v) {
  std::vector<uint8_t> b(v.size() * 4);
  std::memcpy(b.data(), std::data(v), b.size());
  return b;
}

TEST(PadFilter, BorderPixelsOfEveryFormat) {
  using B = std::vector<std::vector<uint8_t>>;
  // Formats with an unused fourth channel keep it at full value even when transparency is asked
  // for. Those without a fourth channel have the same black border both ways.
  const struct {
    PixFmt fmt;
    B opaque, transparent;
  } cases[] = {
      {PIX_FMT_PACKED_RGBA8, {{0, 0, 0, 255}}, {{0, 0, 0, 0}}},
      {PIX_FMT_PACKED_RGB8, {{0, 0, 0}}, {{0, 0, 0}}},
      {PIX_FMT_PACKED_RGBX8, {{0, 0, 0, 255}}, {{0, 0, 0, 255}}},
      {PIX_FMT_PACKED_RGBA16_LE, {bytes16({0, 0, 0, 65535})}, {bytes16({0, 0, 0, 0})}},
      {PIX_FMT_PACKED_RGBX16_LE, {bytes16({0, 0, 0, 65535})}, {bytes16({0, 0, 0, 65535})}},
      {PIX_FMT_PACKED_RGBA32F_LE, {bytesf({0, 0, 0, 1.0f})}, {bytesf({0, 0, 0, 0})}},
      {PIX_FMT_PACKED_RGBX32F_LE, {bytesf({0, 0, 0, 1.0f})}, {bytesf({0, 0, 0, 1.0f})}},
      {PIX_FMT_PLANAR_RGB8, {{0}, {0}, {0}}, {{0}, {0}, {0}}},
      {PIX_FMT_PLANAR_RGBA8, {{0}, {0}, {0}, {255}}, {{0}, {0}, {0}, {0}}},
      {PIX_FMT_PLANAR_RGB16_LE, {{0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}}},
      // Transparent whatever the flag.
      {PIX_FMT_PLANAR_RGBA16_LE, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {PIX_FMT_PLANAR_GREY8, {{0}}, {{0}}},
  };
  for (const auto& c : cases) {
    for (uint32_t transparent : {0u, 1u}) {
      SCOPED_TRACE(std::string(pix_fmt_name(c.fmt)) + (transparent ? " transparent" : " opaque"));
      Frame in;
      fill_source(in.f, 7, 5, c.fmt);
      // Explicit margins 3, 1, 2, 4 (left, top, right, bottom).
      VideoFilterPtr pad(filter_pad_create({transparent, c.fmt, 7, 5, 0, 0, 1, 3, 1, 2, 4}));
      const VideoFrame* out = run(pad, in.f);
      // 3 + 7 + 2 = 12 columns and 1 + 5 + 4 = 10 rows; the zero output size in the parameters is
      // not used.
      ASSERT_EQ(out->width, 12u);
      ASSERT_EQ(out->height, 10u);
      EXPECT_EQ(out->pix_fmt, c.fmt);
      // Output rows are aligned to 64 bytes while a source row of 7 RGBA8 pixels has 28, so using
      // one stride for both would shift the picture.
      EXPECT_EQ(out->linesize[0] % 64, 0);
      expect_padded(out, in.f, 3, 1, transparent ? c.transparent : c.opaque);
    }
  }
}

TEST(PadFilter, CentreAndExplicitPlacement) {
  // When centring, the larger half goes left and top: 9 - 6 = 3 splits into 2 and 1, 8 - 3 = 5
  // into 3 and 2. With explicit margins the 999s are ignored and the width is 10 + 100 + 30 = 140.
  const struct {
    const char* name;
    PadFilterParams params;
    uint32_t out_w, out_h, left, top;
  } cases[] = {
      {"pillarbox", {0, PIX_FMT_PACKED_RGBA8, 1440, 1080, 1920, 1080, 0, 0, 0, 0, 0}, 1920, 1080, 240, 0},
      {"odd row and column go top and left", {0, PIX_FMT_PACKED_RGBA8, 6, 3, 9, 8, 0, 0, 0, 0, 0}, 9, 8, 2, 3},
      {"same size", {0, PIX_FMT_PACKED_RGBA8, 6, 3, 6, 3, 0, 0, 0, 0, 0}, 6, 3, 0, 0},
      {"explicit", {0, PIX_FMT_PACKED_RGBA8, 100, 50, 999, 999, 1, 10, 20, 30, 40}, 140, 110, 10, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame in;
    fill_source(in.f, c.params.src_width, c.params.src_height, c.params.pix_fmt);
    in.f->frame_number = 77;
    VideoFilterPtr pad(filter_pad_create(c.params));
    const VideoFrame* out = run(pad, in.f);
    ASSERT_EQ(out->width, c.out_w);
    ASSERT_EQ(out->height, c.out_h);
    EXPECT_EQ(out->frame_number, 77u);
    expect_padded(out, in.f, c.left, c.top, {{0, 0, 0, 255}});
  }
}

TEST(PadFilter, RefusesAnInputUnlikeItsConfiguration) {
  VideoFilterPtr pad(filter_pad_create({0, PIX_FMT_PACKED_RGBA8, 8, 4, 10, 6, 0, 0, 0, 0, 0}));
  // Each row differs from the configuration in one respect. RGBX8 has the same pixel size as
  // RGBA8, so the format itself must be compared, not its byte count.
  const struct {
    uint32_t w, h;
    PixFmt fmt;
    const char* error;
  } cases[] = {
      {8, 5, PIX_FMT_PACKED_RGBA8, "Pad filter : invalid input size"},
      {9, 4, PIX_FMT_PACKED_RGBA8, "Pad filter : invalid input size"},
      {8, 4, PIX_FMT_PACKED_RGBX8, "Pad filter : invalid input pix fmt"},
  };
  for (const auto& c : cases) {
    Frame in;
    fill_source(in.f, c.w, c.h, c.fmt);
    // Set anew for each case, since the frame of the previous one has been freed by then.
    pad->inputs[0] = in.f;
    try {
      pad->process(pad.get());
      // Reached when process() returns normally, so a wrongly accepted input fails the test
      // instead of passing silently.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // A plane shorter than its rows claim, and no input at all.
  Frame short_plane;
  fill_source(short_plane.f, 8, 4, PIX_FMT_PACKED_RGBA8);
  // 8 x 4 pixels of 4 bytes need 128 bytes; with 127 the last row no longer fits.
  short_plane.f->data_size[0] -= 1;
  pad->inputs[0] = short_plane.f;
  EXPECT_THROW(pad->process(pad.get()), std::runtime_error);
  pad->inputs[0] = nullptr;
  try {
    pad->process(pad.get());
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid inputs");
  }
}

TEST(PadFilter, UnsupportedFormatIsNamed) {
  testing::internal::CaptureStdout();
  // The refusal comes from the creation itself, before there is a filter to run, and the format's
  // name is printed before the exception leaves.
  EXPECT_THROW(filter_pad_create({0, PIX_FMT_PACKED_BGR8, 8, 8, 8, 8, 0, 0, 0, 0, 0}), std::runtime_error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error, unknown pix fmt : Packed BGR8\n");
}

}  // namespace
