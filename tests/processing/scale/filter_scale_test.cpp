// Scale filter: the way chosen at creation, what each way writes, the colour handling of
// RGB <-> YUV, interlaced fields, input checks, zimg agreement with ffmpeg's zscale, and
// every pair of formats it accepts.
#include "processing/video/filter_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "media/kernels/kernel_list.h"

namespace {

using pelmo::testing::TempDir;

struct CtxDeleter {
  void operator()(ScaleFilterContext* c) const { filter_scale_free_priv(c); }
};
using CtxPtr = std::unique_ptr<ScaleFilterContext, CtxDeleter>;

struct FrameDeleter {
  void operator()(VideoFrame* f) const { video_frame_free(&f); }
};
using FramePtr = std::unique_ptr<VideoFrame, FrameDeleter>;

ScaleFilterParams params(PixFmt src, uint32_t sw, uint32_t sh, PixFmt dst, uint32_t dw, uint32_t dh,
                         uint32_t quality = 1) {
  ScaleFilterParams p{};
  p.src_pix_fmt = src;
  p.src_color_range = 2;
  p.src_chroma_location = 6;
  p.src_color_standard = 3;
  p.src_alpha_mode = 1;
  p.src_width = sw;
  p.src_height = sh;
  p.dst_pix_fmt = dst;
  p.dst_color_range = 2;
  p.dst_chroma_location = 6;
  p.dst_color_standard = 3;
  p.dst_alpha_mode = 1;
  p.dst_width = dw;
  p.dst_height = dh;
  p.scale_quality = quality;
  p.allow_avx2 = 1;
  return p;
}

CtxPtr make(const ScaleFilterParams& p) { return CtxPtr(filter_scale_ctx_create(p)); }

// A raw frame filled with a deterministic pattern (every byte of every plane).
FramePtr pattern_frame(PixFmt fmt, uint32_t w, uint32_t h, uint32_t seed = 1) {
  FramePtr f(video_frame_alloc());
  video_frame_alloc_raw(f.get(), w, h, fmt, true);
  uint32_t x = seed * 2654435761u + 1;
  for (uint32_t p = 0; p < f->nb_planes; ++p)
    for (uint32_t i = 0; i < f->data_size[p]; ++i) {
      x = x * 1664525u + 1013904223u;
      f->data[p][i] = static_cast<uint8_t>(x >> 24);
    }
  return f;
}

TEST(FilterScale, WayTable) {
  struct Case {
    const char* name;
    ScaleFilterParams p;
    uint32_t way;
    PixFmt pre, post;
  };
  ScaleFilterParams no_fast = params(1, 64, 32, 1, 64, 32);
  no_fast.no_fast_path = 1;
  ScaleFilterParams premult_to_straight = params(1, 64, 32, 1, 32, 16);
  premult_to_straight.src_alpha_mode = 0;
  ScaleFilterParams std_differs = params(1, 64, 32, 4, 64, 32);
  std_differs.dst_color_standard = 1;
  const Case cases[] = {
      {"1080p to 540p bilinear", params(1, 1920, 1080, 1, 960, 540, 1), SCALE_WAY_HALF_SIZE, 39, 39},
      {"1080p to 540p bicubic", params(1, 1920, 1080, 1, 960, 540, 2), SCALE_WAY_LIBRARY, 10, 10},
      {"half size needs equal alpha modes", premult_to_straight, SCALE_WAY_LIBRARY, 10, 10},
      {"equal sizes one kernel", params(1, 64, 32, 5, 64, 32), SCALE_WAY_DIRECT, 39, 39},
      {"equal formats copy", params(1, 64, 32, 1, 64, 32), SCALE_WAY_DIRECT, 39, 39},
      {"no fast path", no_fast, SCALE_WAY_LIBRARY, 10, 10},
      {"colour standards differ", std_differs, SCALE_WAY_LIBRARY, 10, 9},
      {"rgb chain through planes", params(5, 64, 32, 0, 64, 32), SCALE_WAY_DIRECT, 14, 10},
      {"yuv depth change", params(22, 64, 32, 27, 64, 32), SCALE_WAY_DIRECT, 22, 27},
      {"yuv to rgb", params(24, 64, 32, 1, 64, 32), SCALE_WAY_LIBRARY, 24, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtxPtr ctx = make(c.p);
    EXPECT_EQ(ctx->way, c.way);
    EXPECT_EQ(ctx->pre_fmt, c.pre);
    EXPECT_EQ(ctx->post_fmt, c.post);
  }
}

TEST(FilterScale, CreationErrors) {
  struct Case {
    const char* name;
    ScaleFilterParams p;
    const char* error;
  };
  ScaleFilterParams zero = params(1, 0, 32, 1, 16, 16);
  ScaleFilterParams quality4 = params(1, 64, 32, 1, 30, 16, 4);
  const Case cases[] = {
      {"source 36", params(36, 64, 32, 1, 64, 32), "Unsupported input pix fmt\n"},
      {"source 39", params(39, 64, 32, 1, 64, 32), "Unsupported input pix fmt\n"},
      {"destination 35", params(1, 64, 32, 35, 64, 32), "Unsupported output pix fmt"},
      {"zero width", zero, "Invalid dimensions (zero)"},
      {"quality 4", quality4, "Scale filter : scale quality unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      make(c.p);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // Quality 3 is Lanczos with the library's default taps: it builds.
  EXPECT_NO_THROW(make(params(1, 64, 32, 1, 30, 16, 3)));
}

TEST(FilterScale, EqualFormatsCopyPlaneByPlane) {
  CtxPtr ctx = make(params(24, 37, 11, 24, 37, 11));
  ASSERT_TRUE(ctx->need_plane_step);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ctx->plane_plan.kernel[i], plane_copy);
    EXPECT_EQ(ctx->plane_plan.row_width[i], 37u);
  }
  FramePtr in = pattern_frame(24, 37, 11);
  filter_scale_ctx_process(ctx.get(), in.get());
  const VideoFrame* out = ctx->out_frame;
  for (int p = 0; p < 3; ++p)
    for (uint32_t y = 0; y < 11; ++y)
      ASSERT_EQ(std::memcmp(out->data[p] + y * out->linesize[p], in->data[p] + y * in->linesize[p], 37), 0);

  // UYVY rows: two bytes per pixel.
  CtxPtr uyvy = make(params(34, 100, 4, 34, 100, 4));
  EXPECT_EQ(uyvy->plane_plan.row_width[0], 200u);
  EXPECT_EQ(uyvy->plane_plan.row_count[0], 4u);
}

TEST(FilterScale, RgbxToRgbaGivesOpaqueAlpha) {
  for (const bool half : {true, false}) {
    SCOPED_TRACE(half ? "half size" : "library");
    CtxPtr ctx = make(params(4, 40, 20, 1, 20, 10, half ? 1 : 2));
    EXPECT_EQ(ctx->way, half ? SCALE_WAY_HALF_SIZE : SCALE_WAY_LIBRARY);
    FramePtr in = pattern_frame(4, 40, 20);
    filter_scale_ctx_process(ctx.get(), in.get());
    const VideoFrame* out = ctx->out_frame;
    for (uint32_t y = 0; y < 10; ++y)
      for (uint32_t x = 0; x < 20; ++x) ASSERT_EQ(out->data[0][y * out->linesize[0] + 4 * x + 3], 255);
  }
  // Same size into a planar format with alpha: the alpha plane is filled.
  CtxPtr planar = make(params(4, 9, 5, 10, 9, 5));
  EXPECT_TRUE(planar->need_alpha_fill);
  FramePtr in = pattern_frame(4, 9, 5);
  filter_scale_ctx_process(planar.get(), in.get());
  const VideoFrame* out = planar->out_frame;
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 9; ++x) ASSERT_EQ(out->data[3][y * out->linesize[3] + x], 255);
}

// What the direct kernel chains write, sample by sample.
TEST(FilterScale, DirectChainsConvertSamples) {
  // Packed RGBA16 to packed ARGB8: through planar RGBA16 and planar RGBA8 (high bytes).
  CtxPtr rgb = make(params(5, 3, 2, 0, 3, 2));
  ASSERT_TRUE(rgb->need_plane_step);
  FramePtr in = pattern_frame(5, 3, 2);
  const uint16_t px[4] = {0x1234, 0x5678, 0x9ABC, 0xDEF0};
  std::memcpy(in->data[0] + in->linesize[0] + 8, px, 8);  // pixel (1, 1)
  filter_scale_ctx_process(rgb.get(), in.get());
  const uint8_t* out = rgb->out_frame->data[0] + rgb->out_frame->linesize[0] + 4;
  EXPECT_EQ(out[0], 0xDE);
  EXPECT_EQ(out[1], 0x12);
  EXPECT_EQ(out[2], 0x56);
  EXPECT_EQ(out[3], 0x9A);

  // 8-bit YUV 4:2:0 to 10 bits: every plane through its depth converter.
  CtxPtr yuv = make(params(22, 6, 4, 27, 6, 4));
  FramePtr y8 = pattern_frame(22, 6, 4);
  y8->data[0][0] = 255;
  y8->data[1][0] = 0;
  filter_scale_ctx_process(yuv.get(), y8.get());
  uint16_t y10 = 0, u10 = 1;
  std::memcpy(&y10, yuv->out_frame->data[0], 2);
  std::memcpy(&u10, yuv->out_frame->data[1], 2);
  EXPECT_EQ(y10, 1023);
  EXPECT_EQ(u10, 0);

  // Premultiplied to straight at the same size: one un-premultiply kernel.
  ScaleFilterParams un = params(1, 2, 1, 1, 2, 1);
  un.src_alpha_mode = 0;
  CtxPtr straight = make(un);
  EXPECT_EQ(straight->alpha_conv, 2u);
  FramePtr pm(video_frame_alloc());
  video_frame_alloc_raw(pm.get(), 2, 1, 1, true);
  const uint8_t premult[8] = {64, 32, 0, 128, 0, 0, 0, 0};
  std::memcpy(pm->data[0], premult, 8);
  filter_scale_ctx_process(straight.get(), pm.get());
  EXPECT_NEAR(straight->out_frame->data[0][0], 127, 1);
  EXPECT_NEAR(straight->out_frame->data[0][1], 64, 1);
  EXPECT_EQ(straight->out_frame->data[0][3], 128);
}

// Alpha weighting is never skipped: through the library when no kernel chain can do it,
// and by the first kernel when the destination drops the alpha.
TEST(FilterScale, AlphaWeightingOnEveryWay) {
  ScaleFilterParams planar = params(10, 4, 2, 0, 4, 2);
  planar.dst_alpha_mode = 0;
  CtxPtr a = make(planar);
  EXPECT_EQ(a->way, SCALE_WAY_LIBRARY);
  FramePtr in(video_frame_alloc());
  video_frame_alloc_raw(in.get(), 4, 2, 10, true);
  const int v[4] = {200, 100, 0, 128};
  for (int i = 0; i < 4; ++i) std::memset(in->data[i], v[i], in->data_size[i]);
  filter_scale_ctx_process(a.get(), in.get());
  const uint8_t* argb = a->out_frame->data[0];
  EXPECT_EQ(argb[0], 128);
  EXPECT_NEAR(argb[1], 100, 1);
  EXPECT_NEAR(argb[2], 50, 1);
  EXPECT_EQ(argb[3], 0);

  ScaleFilterParams drop = params(1, 8, 4, 2, 4, 2, 2);
  drop.dst_alpha_mode = 0;
  CtxPtr b = make(drop);
  EXPECT_EQ(b->way, SCALE_WAY_LIBRARY);
  EXPECT_EQ(b->alpha_conv, 1u);
  FramePtr packed(video_frame_alloc());
  video_frame_alloc_raw(packed.get(), 8, 4, 1, true);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x)
      std::memcpy(packed->data[0] + y * packed->linesize[0] + 4 * x, "\xC8\x64\x00\x80", 4);
  filter_scale_ctx_process(b.get(), packed.get());
  const uint8_t* rgb = b->out_frame->data[0];
  EXPECT_NEAR(rgb[0], 100, 1);
  EXPECT_NEAR(rgb[1], 50, 1);
  EXPECT_EQ(rgb[2], 0);
}

TEST(FilterScale, HalfSizeAveragesEachSquare) {
  CtxPtr ctx = make(params(1, 4, 2, 1, 2, 1));
  FramePtr in = pattern_frame(1, 4, 2);
  filter_scale_ctx_process(ctx.get(), in.get());
  for (int x = 0; x < 2; ++x)
    for (int ch = 0; ch < 4; ++ch) {
      const int sum = in->data[0][8 * x + ch] + in->data[0][8 * x + 4 + ch] +
                      in->data[0][in->linesize[0] + 8 * x + ch] + in->data[0][in->linesize[0] + 8 * x + 4 + ch];
      EXPECT_NEAR(ctx->out_frame->data[0][4 * x + ch], sum / 4.0, 1.0);
    }
}

TEST(FilterScale, MidGreyToYuvKeepsItsLevel) {
  // Full-range RGB 128 into limited-range BT.709 YUV: only the matrix and range change.
  ScaleFilterParams p = params(2, 8, 4, 24, 8, 4);
  p.dst_color_range = 0;
  p.dst_chroma_location = 6;
  p.dst_color_standard = 0;
  CtxPtr ctx = make(p);
  ASSERT_EQ(ctx->way, SCALE_WAY_LIBRARY);
  FramePtr in(video_frame_alloc());
  video_frame_alloc_raw(in.get(), 8, 4, 2, true);
  std::memset(in->data[0], 128, in->data_size[0]);
  filter_scale_ctx_process(ctx.get(), in.get());
  const VideoFrame* out = ctx->out_frame;
  EXPECT_EQ(out->data[0][0], 126);
  EXPECT_EQ(out->data[1][0], 128);
  EXPECT_EQ(out->data[2][0], 128);

  // And back: limited-range Y 126 gives RGB 128 again.
  ScaleFilterParams back = params(24, 8, 4, 2, 8, 4);
  back.src_color_range = 0;
  back.src_color_standard = 0;
  CtxPtr ctx2 = make(back);
  filter_scale_ctx_process(ctx2.get(), out);
  EXPECT_NEAR(ctx2->out_frame->data[0][0], 128, 1);
}

TEST(FilterScale, InterlacedOddHeightWritesEveryLine) {
  for (const uint32_t order : {1u, 2u}) {
    SCOPED_TRACE(order);
    ScaleFilterParams p = params(17, 16, 7, 17, 16, 7, 0);
    p.field_order = order;
    p.no_fast_path = 1;
    CtxPtr ctx = make(p);
    ASSERT_TRUE(ctx->is_interlaced);
    EXPECT_EQ(ctx->field_height_src[0], 4u);
    EXPECT_EQ(ctx->field_height_src[1], 3u);
    FramePtr in = pattern_frame(17, 16, 7);
    std::memset(ctx->out_frame->data[0], 0xEE, ctx->out_frame->data_size[0]);
    filter_scale_ctx_process(ctx.get(), in.get());
    for (uint32_t y = 0; y < 7; ++y)
      ASSERT_EQ(
          std::memcmp(ctx->out_frame->data[0] + y * ctx->out_frame->linesize[0], in->data[0] + y * in->linesize[0], 16),
          0)
          << "line " << y;
  }
  ScaleFilterParams one_line = params(17, 16, 1, 17, 16, 1, 0);
  one_line.field_order = 1;
  EXPECT_THROW(make(one_line), std::runtime_error);
}

TEST(FilterScale, WrongInputThenGoodOne) {
  CtxPtr ctx = make(params(1, 16, 8, 4, 8, 4, 2));
  FramePtr small = pattern_frame(1, 16, 7);
  FramePtr other_fmt = pattern_frame(5, 16, 8);
  FramePtr good = pattern_frame(1, 16, 8);
  try {
    filter_scale_ctx_process(ctx.get(), small.get());
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid input scaling resolution");
  }
  try {
    filter_scale_ctx_process(ctx.get(), other_fmt.get());
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid input scaling pix fmt");
  }
  good->frame_number = 42;
  EXPECT_NO_THROW(filter_scale_ctx_process(ctx.get(), good.get()));
  EXPECT_EQ(ctx->out_frame->frame_number, 42u);
  EXPECT_EQ(ctx->out_frame->pix_fmt, 4u);
}

std::vector<uint8_t> read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The library way against ffmpeg's zscale (the same library) on the same picture.
TEST(FilterScale, LibraryMatchesZscaleBicubic) {
  if (!pelmo::testing::tool_available("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  if (pelmo::testing::run_tool({"ffmpeg", "-hide_banner", "-filters"}).out.find("zscale") == std::string::npos)
    GTEST_SKIP() << "ffmpeg without zscale";
  constexpr uint32_t sw = 96, sh = 64, dw = 61, dh = 37;
  TempDir dir;
  const std::string src = dir.file("src.rgb"), dst = dir.file("dst.rgb");
  pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=1", "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", src});
  pelmo::testing::ffmpeg({"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "96x64", "-i", src, "-vf",
                          "format=gbrp,zscale=w=61:h=37:filter=bicubic,format=gbrp", "-f", "rawvideo", "-pix_fmt",
                          "rgb24", dst});
  const std::vector<uint8_t> in_bytes = read_all(src), ref = read_all(dst);
  ASSERT_EQ(in_bytes.size(), size_t{sw} * sh * 3);
  ASSERT_EQ(ref.size(), size_t{dw} * dh * 3);

  CtxPtr ctx = make(params(2, sw, sh, 2, dw, dh, 2));
  ASSERT_EQ(ctx->way, SCALE_WAY_LIBRARY);
  FramePtr in(video_frame_alloc());
  video_frame_alloc_raw(in.get(), sw, sh, 2, true);
  for (uint32_t y = 0; y < sh; ++y) std::memcpy(in->data[0] + y * in->linesize[0], &in_bytes[y * sw * 3], sw * 3);
  filter_scale_ctx_process(ctx.get(), in.get());
  int worst = 0;
  for (uint32_t y = 0; y < dh; ++y)
    for (uint32_t x = 0; x < dw * 3; ++x)
      worst = std::max(worst, std::abs(int(ctx->out_frame->data[0][y * ctx->out_frame->linesize[0] + x]) -
                                       int(ref[y * dw * 3 + x])));
  RecordProperty("max_difference", worst);
  EXPECT_LE(worst, 2);
}

// Every pair of formats the filter accepts: each conversion it creates must run and give
// the pixel it was fed, with an opaque alpha where the source has none.

enum Family { kRgb, kYuv, kGrey };

PixFmtDescriptor desc_of(PixFmt f) {
  PixFmtDescriptor d{};
  pix_fmt_get_descriptor(f, d);
  return d;
}

Family family(PixFmt f) {
  const PixFmtDescriptor d = desc_of(f);
  if (d.flags & PIX_FLAG_RGB) return kRgb;
  if (d.flags & PIX_FLAG_YUV) return kYuv;
  return kGrey;
}

bool has_alpha(PixFmt f) { return (desc_of(f).flags & PIX_FLAG_ALPHA) != 0; }

// Where one component of one pixel lives. Components: R G B A for RGB, Y U V A for YUV,
// Y for grey; 4 is the unused fourth channel of the X formats.
enum SampleKind { kU8, kU16, kF32, kV210 };
struct Loc {
  int plane;
  size_t offset;  // in the row
  SampleKind kind;
  int bits;
  int shift;  // V210: bit position in its 32-bit word
};

bool locate(PixFmt f, int comp, uint32_t x, uint32_t y, Loc& loc, uint32_t& row) {
  const PixFmtDescriptor d = desc_of(f);
  row = y;
  // Packed RGB: bytes per sample, samples per pixel and the position of R, G, B, A, X.
  struct Packed {
    int sample;
    int count;
    int pos[5];
  };
  static const Packed kPacked[] = {
      {1, 4, {1, 2, 3, 0, -1}},   {1, 4, {0, 1, 2, 3, -1}},  {1, 3, {0, 1, 2, -1, -1}},
      {1, 3, {2, 1, 0, -1, -1}},  {1, 4, {0, 1, 2, -1, 3}},  {2, 4, {0, 1, 2, 3, -1}},
      {2, 4, {0, 1, 2, -1, 3}},   {4, 4, {0, 1, 2, 3, -1}},  {4, 4, {0, 1, 2, -1, 3}},
  };
  if (f <= PIX_FMT_PACKED_RGBX32F_LE) {
    const Packed& p = kPacked[f];
    if (p.pos[comp] < 0) return false;
    const SampleKind k = p.sample == 1 ? kU8 : p.sample == 2 ? kU16 : kF32;
    loc = {0, (size_t{x} * p.count + p.pos[comp]) * p.sample, k, p.sample == 4 ? 32 : 8 * p.sample, 0};
    return true;
  }
  if (f == PIX_FMT_PACKED_UYVY422) {
    static const size_t kPos[3] = {1, 0, 2};  // Y (plus 2 for an odd pixel), U, V
    if (comp > 2) return false;
    loc = {0, size_t{x / 2} * 4 + kPos[comp] + (comp == 0 ? 2 * (x & 1) : 0), kU8, 8, 0};
    return true;
  }
  if (f == PIX_FMT_PACKED_V210) {
    // Six pixels in four words: Cb0 Y0 Cr0 | Y1 Cb1 Y2 | Cr1 Y3 Cb2 | Y4 Cr2 Y5.
    static const int kY[6][2] = {{0, 10}, {1, 0}, {1, 20}, {2, 10}, {3, 0}, {3, 20}};
    static const int kU[3][2] = {{0, 0}, {1, 10}, {2, 20}};
    static const int kV[3][2] = {{0, 20}, {2, 0}, {3, 10}};
    if (comp > 2) return false;
    const uint32_t i = x % 6, pair = i / 2;
    const int* w = comp == 0 ? kY[i] : comp == 1 ? kU[pair] : kV[pair];
    loc = {0, size_t{x / 6} * 16 + 4 * w[0], kV210, 10, w[1]};
    return true;
  }
  // Planar: one component per plane.
  if (comp == 4 || comp >= d.nb_planes) return false;
  const bool flt = (d.flags & PIX_FLAG_FLOAT) != 0;
  const SampleKind k = flt ? kF32 : d.nb_bytes[comp] == 1 ? kU8 : kU16;
  loc = {comp, size_t{x / d.h_sub[comp]} * d.nb_bytes[comp], k, d.nb_bits[comp], 0};
  row = y / d.v_sub[comp];
  return true;
}

void put(VideoFrame* fr, PixFmt f, int comp, uint32_t x, uint32_t y, double v) {
  Loc l;
  uint32_t row;
  if (!locate(f, comp, x, y, l, row)) return;
  uint8_t* p = fr->data[l.plane] + row * fr->linesize[l.plane] + l.offset;
  const double max = std::ldexp(1.0, l.bits) - 1;
  const uint32_t code = static_cast<uint32_t>(std::lround(v * max));
  if (l.kind == kU8) {
    *p = static_cast<uint8_t>(code);
  } else if (l.kind == kU16) {
    const uint16_t s = static_cast<uint16_t>(code);
    std::memcpy(p, &s, 2);
  } else if (l.kind == kF32) {
    const float s = static_cast<float>(v);
    std::memcpy(p, &s, 4);
  } else {
    uint32_t w;
    std::memcpy(&w, p, 4);
    w = (w & ~(0x3FFu << l.shift)) | (code << l.shift);
    std::memcpy(p, &w, 4);
  }
}

double get(const VideoFrame* fr, PixFmt f, int comp, uint32_t x, uint32_t y) {
  Loc l;
  uint32_t row;
  if (!locate(f, comp, x, y, l, row)) return NAN;
  const uint8_t* p = fr->data[l.plane] + row * fr->linesize[l.plane] + l.offset;
  const double max = std::ldexp(1.0, l.bits) - 1;
  if (l.kind == kU8) return *p / max;
  if (l.kind == kU16) {
    uint16_t s;
    std::memcpy(&s, p, 2);
    return s / max;
  }
  if (l.kind == kF32) {
    float s;
    std::memcpy(&s, p, 4);
    return s;
  }
  uint32_t w;
  std::memcpy(&w, p, 4);
  return ((w >> l.shift) & 0x3FF) / max;
}

// One colour as each family writes it. Between families the colour is a grey, so only the
// matrix and the range (full RGB, limited YUV and integer grey, float grey 0 to 1) decide.
struct Colour {
  double c[4];
};

Colour grey_as(PixFmt f, double v, double alpha) {
  if (family(f) == kRgb) return {{v, v, v, alpha}};
  const bool flt = (desc_of(f).flags & PIX_FLAG_FLOAT) != 0;
  const double y = flt ? v : (16 + 219 * v) / 255;
  return {{y, 128.0 / 255, 128.0 / 255, alpha}};
}

struct Pair {
  Colour fg, bg;        // as the source writes them
  Colour fg_out, bg_out;  // as the destination should read
};

Pair colours_for(PixFmt src, PixFmt dst) {
  const bool same_rgb = family(src) == kRgb && family(dst) == kRgb;
  const bool same_yuv = family(src) == kYuv && family(dst) == kYuv;
  Pair p;
  if (same_rgb) {
    p.fg = {{0.2, 0.5, 0.8, 0.6}};
    p.bg = {{0.9, 0.1, 0.4, 0.3}};
    p.fg_out = p.fg;
    p.bg_out = p.bg;
  } else if (same_yuv) {
    p.fg = {{0.3, 0.4, 0.7, 0.6}};
    p.bg = {{0.8, 0.6, 0.2, 0.3}};
    p.fg_out = p.fg;
    p.bg_out = p.bg;
  } else {
    p.fg = grey_as(src, 128.0 / 255, 0.6);
    p.bg = grey_as(src, 0.8, 0.3);
    p.fg_out = grey_as(dst, 128.0 / 255, 0.6);
    p.bg_out = grey_as(dst, 0.8, 0.3);
  }
  if (!has_alpha(src)) p.fg_out.c[3] = p.bg_out.c[3] = 1.0;
  return p;
}

constexpr uint32_t kW = 24, kH = 16;
// The foreground covers x >= 8, y >= 6: on even positions, so no chroma pair or 4:2:0
// square straddles the edge, and far enough from the two pixels read for a chroma filter.
constexpr uint32_t kFgX = 16, kFgY = 11, kBgX = 2, kBgY = 2;

FramePtr source_frame(PixFmt f, uint32_t w, uint32_t h, const Pair& p, bool uniform) {
  FramePtr fr(video_frame_alloc());
  video_frame_alloc_raw(fr.get(), w, h, f, true);
  for (uint32_t i = 0; i < fr->nb_planes; ++i) std::memset(fr->data[i], 0, fr->data_size[i]);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const Colour& c = uniform || (x >= 8 && y >= 6) ? p.fg : p.bg;
      for (int k = 0; k < 4; ++k) put(fr.get(), f, k, x, y, c.c[k]);
      put(fr.get(), f, 4, x, y, 0.2);  // an X channel is never alpha
    }
  return fr;
}

// Output and working frames start as garbage, so a plane nobody writes is seen.
void poison(VideoFrame* f) {
  for (uint32_t i = 0; i < 4; ++i)
    if (f->data[i]) std::memset(f->data[i], 0x5A, f->data_size[i]);
}

void expect_pixel(const VideoFrame* out, PixFmt dst, uint32_t x, uint32_t y, const Colour& want, const char* what) {
  const int comps = family(dst) == kGrey ? 1 : 4;
  for (int k = 0; k < comps; ++k) {
    if (k == 3 && !has_alpha(dst)) continue;
    EXPECT_NEAR(get(out, dst, k, x, y), want.c[k], 0.008) << what << " component " << k << " at " << x << "," << y;
  }
}

// Creates the filter (false when it refuses the pair), feeds it one picture, checks pixels.
bool run_pair(PixFmt src, PixFmt dst, uint32_t dw, uint32_t dh, bool uniform) {
  CtxPtr ctx;
  try {
    ctx = make(params(src, kW, kH, dst, dw, dh));
  } catch (const std::runtime_error&) {
    return false;
  }
  const Pair p = colours_for(src, dst);
  FramePtr in = source_frame(src, kW, kH, p, uniform);
  poison(&ctx->pre_frame);
  poison(&ctx->post_frame);
  poison(ctx->out_frame);
  filter_scale_ctx_process(ctx.get(), in.get());
  const VideoFrame* out = ctx->out_frame;
  EXPECT_EQ(out->pix_fmt, dst);
  if (uniform) {
    for (const uint32_t x : {0u, dw / 2, dw - 1})
      for (const uint32_t y : {0u, dh / 2, dh - 1}) expect_pixel(out, dst, x, y, p.fg_out, "uniform");
  } else {
    expect_pixel(out, dst, kFgX, kFgY, p.fg_out, "foreground");
    expect_pixel(out, dst, kBgX, kBgY, p.bg_out, "background");
  }
  return true;
}

TEST(FilterScale, EveryAcceptedPairAtTheSameSize) {
  int accepted = 0;
  for (PixFmt src = 0; src < PIX_FMT_UNDEFINED; ++src)
    for (PixFmt dst = 0; dst < PIX_FMT_UNDEFINED; ++dst) {
      SCOPED_TRACE(std::string(pix_fmt_name(src)) + " -> " + pix_fmt_name(dst));
      if (run_pair(src, dst, kW, kH, false)) ++accepted;
    }
  // The table is not empty: of its 34 sources by 26 destinations the filter takes nearly all.
  EXPECT_GT(accepted, 500);
}

// A few pairs at other sizes, through the library and the half-size kernel.
TEST(FilterScale, OtherSizesKeepTheColourAndOpaqueAlpha) {
  const struct {
    PixFmt src, dst;
    uint32_t w, h;
  } cases[] = {
      {PIX_FMT_PACKED_RGB8, PIX_FMT_PACKED_ARGB8, 36, 20},
      {PIX_FMT_PACKED_BGR8, PIX_FMT_PACKED_RGBA8, 12, 8},
      {PIX_FMT_PACKED_RGBX16_LE, PIX_FMT_PACKED_ARGB8, 30, 10},
      {PIX_FMT_PLANAR_RGB10_LE, PIX_FMT_PACKED_RGBA16_LE, 48, 32},
      {PIX_FMT_PLANAR_RGB12_LE, PIX_FMT_PLANAR_RGBA32F_LE, 17, 9},
      {PIX_FMT_PACKED_RGBX8, PIX_FMT_PACKED_RGBA8, 12, 8},  // half size
      {PIX_FMT_PACKED_V210, PIX_FMT_PACKED_RGBA8, 40, 24},
      {PIX_FMT_PLANAR_YUV420, PIX_FMT_PLANAR_YUVA444_10_LE, 12, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(pix_fmt_name(c.src)) + " -> " + pix_fmt_name(c.dst) + " " + std::to_string(c.w) + "x" +
                 std::to_string(c.h));
    EXPECT_TRUE(run_pair(c.src, c.dst, c.w, c.h, true));
  }
}

}  // namespace
