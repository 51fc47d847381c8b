// The renderer drawn offscreen at 1:1 and read back, against the CPU block decoders plus
// the blending rule of each pipeline.
#include <epoxy/egl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fixtures/alloc/failing_new.h"
#include "fixtures/temp_dir.h"
#include "platform/gpu/gpu_test_context.h"
#include "playback/hap_movie.h"
#include "playback/renderer/renderer_shaders.h"
#include "playback/renderer/renderer_test_support.h"

namespace {

constexpr int kTolerance = 3;

struct Rgb {
  double r, g, b;
};

// What the view shows for decoded pixels `cpu` of descriptor d over an opaque background.
std::vector<uint8_t> expected_picture(const std::vector<uint8_t>& cpu, uint32_t d, uint32_t channel,
                                      uint32_t alpha_mode, Rgb bg) {
  const bool has_alpha = d == 14 || d == 16 || d == 18;
  std::vector<uint8_t> out(cpu.size());
  for (size_t i = 0; i < cpu.size(); i += 4) {
    double c[3] = {cpu[i] / 255.0, cpu[i + 1] / 255.0, cpu[i + 2] / 255.0};
    double a = 1;
    bool straight = false;
    if (channel == 0 && has_alpha) {
      a = cpu[i + 3] / 255.0;
      straight = alpha_mode != 0;
    } else if (channel == 2) {
      const double v = has_alpha ? cpu[i + 3] / 255.0 : 1.0;  // no alpha: filled white
      c[0] = c[1] = c[2] = v;
    }
    const double bgc[3] = {bg.r, bg.g, bg.b};
    for (int k = 0; k < 3; ++k) {
      const double v =
          straight ? c[k] * a + bgc[k] * (1 - a) : std::min(1.0, c[k] + bgc[k] * (1 - a));
      out[i + k] = uint8_t(std::lround(v * 255));
    }
    out[i + 3] = 255;
  }
  return out;
}

std::vector<uint8_t> pixel(const std::vector<uint8_t>& px, uint32_t width, uint32_t x, uint32_t y) {
  const size_t i = (size_t(y) * width + x) * 4;
  return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

std::vector<uint8_t> rgba(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, 255}; }

// Every HAP variant in every channel view and alpha interpretation, nearest, over white.
class RendererReadback : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RendererReadback, MatchesTheCpuDecoders) {
  const uint32_t d = GetParam();
  RendererScene s = make_scene(64, 64);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  r.set_video_params(video_params_for(d, 64, 64));
  r.set_zoom_fit();
  r.set_scaling_quality(0);
  r.set_background_mode(1);
  FramePtr frame = random_texture_frame(d, 64, 64, 1000 + d);
  r.copy_video_frame_to_texture(frame.get());
  const std::vector<uint8_t> cpu = cpu_decode(frame.get());
  for (uint32_t channel = 0; channel < 3; ++channel)
    for (uint32_t alpha_mode = 0; alpha_mode < 2; ++alpha_mode) {
      r.set_channel_mode(channel);
      r.set_alpha_mode(alpha_mode);
      const std::vector<uint8_t> got = s.draw();
      EXPECT_LE(max_rgb_difference(got, expected_picture(cpu, d, channel, alpha_mode, {1, 1, 1})),
                kTolerance)
          << "descriptor " << d << " channel " << channel << " alpha mode " << alpha_mode;
    }
}

INSTANTIATE_TEST_SUITE_P(AllHapVariants, RendererReadback,
                         ::testing::Values(13u, 14u, 15u, 16u, 17u, 18u));

// At 1:1 every filter samples texel centres, so all three draw the decoded texels.
TEST(RendererDraw, EveryFilterAtOneToOne) {
  RendererScene s = make_scene(32, 32);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  r.set_video_params(video_params_for(16, 32, 32));
  r.set_background_mode(0);
  FramePtr frame = random_texture_frame(16, 32, 32, 81);
  r.copy_video_frame_to_texture(frame.get());
  const std::vector<uint8_t> cpu = cpu_decode(frame.get());
  for (uint32_t q : {0u, 1u, 2u, 7u}) {
    r.set_scaling_quality(q);
    EXPECT_LE(max_rgb_difference(s.draw(), expected_picture(cpu, 16, 0, 0, {0, 0, 0})), kTolerance)
        << q;
  }
}

// Zoom 2 about the view centre: each texel covers 2 x 2 view pixels; the bilinear view of the
// same picture lies between neighbouring texels.
TEST(RendererDraw, ZoomedPicture) {
  RendererScene s = make_scene(64, 64);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  r.set_video_params(video_params_for(13, 32, 32));
  r.set_background_mode(0);
  r.set_scaling_quality(0);
  FramePtr frame = random_texture_frame(13, 32, 32, 91);
  r.copy_video_frame_to_texture(frame.get());
  const std::vector<uint8_t> cpu = cpu_decode(frame.get());
  r.set_zoom_from_menu_val(5);  // 200 %
  EXPECT_EQ(r.get_zoom_mode_for_menu(), 5);
  const std::vector<uint8_t> px = s.draw();
  std::vector<uint8_t> expected(px.size());
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x)
      for (int k = 0; k < 4; ++k)
        expected[(y * 64 + x) * 4 + k] = cpu[((y / 2) * 32 + x / 2) * 4 + k];
  EXPECT_LE(max_rgb_difference(px, expected), kTolerance);

  r.set_scaling_quality(1);
  const std::vector<uint8_t> smooth = s.draw();
  // View pixel (x, 20) samples picture position (x + 0.5) / 2: between texels
  // floor(x / 2 - 0.25) and the next, on rows 9 and 10.
  for (uint32_t x = 1; x < 63; ++x) {
    const uint32_t x0 = uint32_t(std::floor(x / 2.0 - 0.25)), x1 = std::min(x0 + 1, 31u);
    for (int k = 0; k < 3; ++k) {
      int lo = 255, hi = 0;
      for (uint32_t ty : {9u, 10u})
        for (uint32_t tx : {x0, x1}) {
          lo = std::min<int>(lo, cpu[(ty * 32 + tx) * 4 + k]);
          hi = std::max<int>(hi, cpu[(ty * 32 + tx) * 4 + k]);
        }
      const int v = smooth[(20 * 64 + x) * 4 + k];
      EXPECT_GE(v + kTolerance, lo) << x;
      EXPECT_LE(v, hi + kTolerance) << x;
    }
  }
}

TEST(RendererDraw, StraightAndPremultipliedDifferOnHalfTransparentBlocks) {
  RendererScene s = make_scene(64, 64);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  r.set_video_params(video_params_for(14, 64, 64));
  r.set_scaling_quality(0);
  r.set_background_mode(1);
  FramePtr frame = random_texture_frame(14, 64, 64, 7, 128);
  r.copy_video_frame_to_texture(frame.get());
  const std::vector<uint8_t> cpu = cpu_decode(frame.get());
  r.set_alpha_mode(1);
  const std::vector<uint8_t> straight = s.draw();
  r.set_alpha_mode(0);
  const std::vector<uint8_t> premult = s.draw();
  EXPECT_LE(max_rgb_difference(straight, expected_picture(cpu, 14, 0, 1, {1, 1, 1})), kTolerance);
  EXPECT_LE(max_rgb_difference(premult, expected_picture(cpu, 14, 0, 0, {1, 1, 1})), kTolerance);
  EXPECT_GT(max_rgb_difference(straight, premult), 60);
}

TEST(RendererDraw, EveryBackgroundMode) {
  RendererScene s = make_scene(64, 64);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  r.set_color_from_settings(renderer_colors_from(GlobalSettings()));
  r.set_video_params(video_params_for(14, 64, 64));
  r.set_alpha_mode(1);  // straight: a transparent picture shows the background alone
  r.copy_video_frame_to_texture(random_texture_frame(14, 64, 64, 3, 0).get());
  struct Row {
    uint32_t mode;
    std::vector<uint8_t> at_0_0, at_10_0, at_10_10;
  };
  // Checkerboards in squares of 10 pixels, the fixed one white and 179 grey.
  const Row rows[] = {
      {0, rgba(0, 0, 0), rgba(0, 0, 0), rgba(0, 0, 0)},
      {1, rgba(255, 255, 255), rgba(255, 255, 255), rgba(255, 255, 255)},
      {2, rgba(255, 255, 255), rgba(179, 179, 179), rgba(255, 255, 255)},
      {3, rgba(27, 43, 54), rgba(27, 43, 54), rgba(27, 43, 54)},
      {4, rgba(255, 255, 255), rgba(228, 85, 87), rgba(255, 255, 255)},
      {9, rgba(0, 0, 0), rgba(0, 0, 0), rgba(0, 0, 0)},  // out of range: opaque black
  };
  for (const Row& row : rows) {
    r.set_background_mode(row.mode);
    const std::vector<uint8_t> px = s.draw();
    EXPECT_EQ(pixel(px, 64, 0, 0), row.at_0_0) << row.mode;
    EXPECT_EQ(pixel(px, 64, 9, 9), row.at_0_0) << row.mode;
    EXPECT_EQ(pixel(px, 64, 10, 0), row.at_10_0) << row.mode;
    EXPECT_EQ(pixel(px, 64, 10, 10), row.at_10_10) << row.mode;
  }
}

TEST(RendererDraw, LetterboxIsOpaqueWhateverItsAlpha) {
  RendererScene s = make_scene(64, 64);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  GlobalSettings settings;
  settings.setUi_letterbox_pillarbox_color(pelmo::SrgbColor{0.2, 0.4, 0.6, 0.5});
  r.set_color_from_settings(renderer_colors_from(settings));
  r.set_video_params(video_params_for(13, 64, 32));  // rows 16 to 47 of the view
  r.set_background_mode(0);
  r.copy_video_frame_to_texture(random_texture_frame(13, 64, 32, 5).get());
  const std::vector<uint8_t> px = s.draw();
  EXPECT_EQ(pixel(px, 64, 32, 2), rgba(51, 102, 153));
  EXPECT_EQ(pixel(px, 64, 32, 61), rgba(51, 102, 153));
}

TEST(RendererDraw, GuideFrames) {
  RendererScene s = make_scene(64, 64);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  r.set_color_from_settings(renderer_colors_from(GlobalSettings()));
  r.set_video_params(video_params_for(13, 64, 64));
  r.set_scaling_quality(0);
  FramePtr frame = random_texture_frame(13, 64, 64, 11);
  r.copy_video_frame_to_texture(frame.get());
  const std::vector<uint8_t> picture =
      expected_picture(cpu_decode(frame.get()), 13, 0, 0, {0, 0, 0});

  r.set_display_video_area(1);
  std::vector<uint8_t> px = s.draw();
  EXPECT_EQ(pixel(px, 64, 0, 32), rgba(255, 255, 0));  // one point on the picture's edge
  EXPECT_EQ(pixel(px, 64, 63, 10), rgba(255, 255, 0));
  EXPECT_LE(max_rgb_difference(pixel(px, 64, 1, 32), pixel(picture, 64, 1, 32)), kTolerance);
  EXPECT_LE(max_rgb_difference(pixel(px, 64, 3, 32), pixel(picture, 64, 3, 32)), kTolerance);

  r.set_display_video_area(0);
  r.set_display_safe_area(1);
  r.set_display_guide_display_area(1);  // no crop box: not drawn
  px = s.draw();
  EXPECT_EQ(pixel(px, 64, 3, 32), rgba(255, 0, 0));  // action safe: 5 % of 64 = 3.2 points in
  EXPECT_EQ(pixel(px, 64, 6, 32), rgba(0, 255, 0));  // title safe: 6.4 points in
  EXPECT_LE(max_rgb_difference(pixel(px, 64, 0, 32), pixel(picture, 64, 0, 32)), kTolerance);

  r.set_display_safe_area(2);  // only 1 turns a guide on
  px = s.draw();
  EXPECT_LE(max_rgb_difference(px, picture), kTolerance);
}

TEST(RendererDraw, ForcedTileLimitDrawsTheSamePicture) {
  FramePtr frame = random_texture_frame(16, 60, 60, 21);
  const std::vector<uint8_t> expected =
      expected_picture(cpu_decode(frame.get()), 16, 0, 0, {0, 0, 0});
  std::vector<uint8_t> pictures[2];
  for (int tiled = 0; tiled < 2; ++tiled) {
    RendererScene s = make_scene(60, 60);
    ASSERT_TRUE(s.renderer);
    VideoRenderer& r = *s.renderer;
    if (tiled) r.calc().canvas.max_gpu_dim = {32, 32};  // tiles of 32 and 28
    r.set_video_params(video_params_for(16, 60, 60));
    ASSERT_EQ(r.calc().tiles.count, tiled ? 4u : 1u);
    r.set_scaling_quality(0);
    r.set_background_mode(0);
    r.copy_video_frame_to_texture(frame.get());
    pictures[tiled] = s.draw();
    EXPECT_LE(max_rgb_difference(pictures[tiled], expected), kTolerance) << tiled;
  }
  EXPECT_EQ(max_rgb_difference(pictures[0], pictures[1]), 0);
}

TEST(RendererDraw, PartialBlocks) {
  RendererScene s = make_scene(30, 30);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  r.set_video_params(video_params_for(18, 30, 30));
  r.set_scaling_quality(0);
  r.set_background_mode(0);
  FramePtr frame = random_texture_frame(18, 30, 30, 31);
  r.copy_video_frame_to_texture(frame.get());
  EXPECT_LE(
      max_rgb_difference(s.draw(), expected_picture(cpu_decode(frame.get()), 18, 0, 0, {0, 0, 0})),
      kTolerance);
}

TEST(RendererDraw, PlaceholdersAndCorruptFrames) {
  RendererScene s = make_scene(64, 64);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  ASSERT_NE(r.texture_wait, nullptr);
  ASSERT_NE(r.texture_corrupt, nullptr);
  // No movie: the wait picture, a centred square of half the view, over opaque black.
  std::vector<uint8_t> px = s.draw();
  EXPECT_EQ(pixel(px, 64, 32, 32), rgba(0, 0, 255));
  EXPECT_EQ(pixel(px, 64, 20, 20), rgba(0, 0, 255));
  EXPECT_EQ(pixel(px, 64, 2, 2), rgba(0, 0, 0));

  r.set_video_params(video_params_for(13, 64, 64));
  r.set_scaling_quality(0);
  FramePtr good = random_texture_frame(13, 64, 64, 41);
  const std::vector<uint8_t> picture =
      expected_picture(cpu_decode(good.get()), 13, 0, 0, {0, 0, 0});
  r.copy_video_frame_to_texture(good.get());
  EXPECT_LE(max_rgb_difference(s.draw(), picture), kTolerance);

  FramePtr bad = random_texture_frame(13, 64, 64, 42);
  bad->status_flags = VIDEO_FRAME_STATUS_CORRUPT;
  bad->frame_number = 1;
  r.copy_video_frame_to_texture(bad.get());
  EXPECT_TRUE(r.isCorruptHapFrame);
  px = s.draw();
  EXPECT_EQ(pixel(px, 64, 32, 32), rgba(255, 0, 0));

  FramePtr next = random_texture_frame(13, 64, 64, 43);
  next->frame_number = 2;
  r.copy_video_frame_to_texture(next.get());
  EXPECT_FALSE(r.isCorruptHapFrame);
  EXPECT_LE(
      max_rgb_difference(s.draw(), expected_picture(cpu_decode(next.get()), 13, 0, 0, {0, 0, 0})),
      kTolerance);
}

TEST(RendererDraw, MissingPlaceholderPicturesDrawNothing) {
  RendererScene s = make_scene(32, 32, [](const std::string&) -> VideoFrame* {
    throw std::runtime_error("no such picture");
  });
  ASSERT_TRUE(s.renderer);
  EXPECT_EQ(s.renderer->texture_wait, nullptr);
  const std::vector<uint8_t> px = s.draw();
  EXPECT_EQ(pixel(px, 32, 16, 16), rgba(0, 0, 0));
}

TEST(RendererDraw, UnknownCodecDrawsNoPicture) {
  RendererScene s = make_scene(32, 32);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  RendererVideoParams p = video_params_for(13, 32, 32);
  p.codec = 0x61766331;  // 'avc1'
  r.set_video_params(p);
  r.set_background_mode(1);
  r.copy_video_frame_to_texture(random_texture_frame(13, 32, 32, 51).get());
  const std::vector<uint8_t> px = s.draw();
  EXPECT_EQ(px, std::vector<uint8_t>(px.size(), 255));
}

TEST(RendererDraw, ZeroOpacityDrawsNoPicture) {
  RendererScene s = make_scene(32, 32);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  r.set_video_params(video_params_for(13, 32, 32));
  r.set_background_mode(1);
  r.copy_video_frame_to_texture(random_texture_frame(13, 32, 32, 52).get());
  r.current_layout->obj_c()->video_opacity = 0;
  const std::vector<uint8_t> px = s.draw();
  EXPECT_EQ(px, std::vector<uint8_t>(px.size(), 255));
}

// An opaque picture at full opacity hides its background whatever it is; below full opacity,
// or through the alpha view of a picture with alpha, the background shows.
TEST(RendererDraw, BackgroundShowsOnlyWhereThePictureLetsIt) {
  struct Row {
    uint32_t descriptor, channel;
    float opacity;
    bool background_shows;
  };
  const Row rows[] = {
      {13, 0, 1.0f, false},  // HAP
      {17, 0, 1.0f, false},  // HAP Q
      {14, 1, 1.0f, false},  // HAP Alpha seen without its alpha
      {13, 0, 0.5f, true},
      {17, 0, 0.5f, true},
      {14, 0, 1.0f, true},  // its transparent blocks
  };
  for (const Row& row : rows) {
    RendererScene s = make_scene(32, 32);
    ASSERT_TRUE(s.renderer);
    VideoRenderer& r = *s.renderer;
    r.set_video_params(video_params_for(row.descriptor, 32, 32));
    r.set_channel_mode(row.channel);
    r.set_alpha_mode(1);
    r.copy_video_frame_to_texture(random_texture_frame(row.descriptor, 32, 32, 7, 0).get());
    r.current_layout->obj_c()->video_opacity = row.opacity;
    r.set_background_mode(0);  // black
    const std::vector<uint8_t> over_black = s.draw();
    r.set_background_mode(1);  // white
    const std::vector<uint8_t> over_white = s.draw();
    EXPECT_EQ(over_black != over_white, row.background_shows)
        << "descriptor " << row.descriptor << " channel " << row.channel << " opacity " << row.opacity;
  }
}

// Frames that do not fit the textures are refused and the last good picture stays; a short
// plane is never read past its end (AddressSanitizer builds check this).
TEST(RendererUpload, MismatchedFramesAreRefused) {
  RendererScene s = make_scene(64, 64);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  r.set_video_params(video_params_for(14, 64, 64));
  r.set_scaling_quality(0);
  r.set_background_mode(0);
  FramePtr good = random_texture_frame(14, 64, 64, 61);
  r.copy_video_frame_to_texture(good.get());
  const std::vector<uint8_t> before = s.draw();

  FramePtr smaller = random_texture_frame(14, 32, 32, 62);
  FramePtr other = random_texture_frame(13, 64, 64, 63);
  FramePtr raw(video_frame_alloc());
  video_frame_alloc_raw(raw.get(), 64, 64, PIX_FMT_PACKED_RGBA8, false);
  // A plane of half the size the picture needs, in a buffer of exactly that size.
  FramePtr shorter = random_texture_frame(14, 64, 64, 64);
  const uint32_t half = shorter->data_size[0] / 2;
  std::vector<uint8_t> half_plane(shorter->data[0], shorter->data[0] + half);
  FramePtr wrapped(video_frame_alloc());
  video_frame_ref_copy(wrapped.get(), shorter.get());
  wrapped->data[0] = half_plane.data();
  wrapped->data_size[0] = half;
  // Blocks of the wrong size for the plane.
  FramePtr wrong_blocks = random_texture_frame(14, 64, 64, 65);
  wrong_blocks->block_bytes[0] = 8;

  uint32_t number = 10;
  for (VideoFrame* f : {smaller.get(), other.get(), raw.get(), wrapped.get(), wrong_blocks.get()}) {
    f->frame_number = number++;
    ::testing::internal::CaptureStderr();
    r.copy_video_frame_to_texture(f);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ERROR : frame does not match the tile textures"), std::string::npos) << log;
    EXPECT_EQ(s.draw(), before);
  }
}

TEST(RendererUpload, NullSecondPlaneUploadsTheFirst) {
  RendererScene s = make_scene(32, 32);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  r.set_video_params(video_params_for(16, 32, 32));
  r.set_channel_mode(1);  // RGB view: plane 0 only
  r.set_scaling_quality(0);
  FramePtr frame = random_texture_frame(16, 32, 32, 71);
  FramePtr view(video_frame_alloc());
  video_frame_ref_copy(view.get(), frame.get());
  view->data[1] = nullptr;
  ::testing::internal::CaptureStderr();
  r.copy_video_frame_to_texture(view.get());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("ERROR : can't copy from null plane : 1"), std::string::npos) << log;
  EXPECT_LE(
      max_rgb_difference(s.draw(), expected_picture(cpu_decode(frame.get()), 16, 1, 0, {0, 0, 0})),
      kTolerance);
}

TEST(RendererPipelines, AllThirtyOnePipelinesAreBuilt) {
  RendererScene s = make_scene(8, 8);
  ASSERT_TRUE(s.renderer);
  EXPECT_TRUE(s.renderer->error.empty()) << s.renderer->error;
  EXPECT_EQ(s.renderer->pipelines.size(), 31u);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(s.renderer->pipelines.get_pipeline("unknown"), nullptr);
  EXPECT_NE(
      ::testing::internal::GetCapturedStderr().find("DEV ? : Fail to find pipeline : 'unknown'"),
      std::string::npos);
}

}  // namespace

namespace {

// An opened movie: its parameters and its decoded frame 0 drawn, as the player does it.
TEST(RendererMovie, OpenedMovieFrameIsDrawn) {
  using namespace pelmo::testing;
  TempDir dir;
  const std::string path = (dir.path() / "clip.mov").string();
  write_hap_movie(path, kHapVariants[2], 48, 24, 2, 2);  // HAP Q, chunked
  FileToPlay file(path);
  ASSERT_FALSE(file.error());
  RendererScene s = make_scene(48, 24);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  r.set_video_params(&file);
  r.set_zoom_fit();
  r.set_scaling_quality(0);
  FramePtr frame(video_frame_alloc());
  video_frame_alloc_dxt(frame.get(), 48, 24, file.get_hap_descriptor());  // as the frame cache does
  ASSERT_TRUE(file.read_and_decode_frame(0, frame.get()));
  r.copy_video_frame_to_texture(frame.get());
  EXPECT_LE(max_rgb_difference(s.draw(), expected_picture(cpu_decode(frame.get()), 15, 0, 0, {0, 0, 0})),
            kTolerance);
}

}  // namespace


namespace {

// Without a current OpenGL context there is no device and so no renderer; nothing crashes.
TEST(RendererCreation, NoContextNoRenderer) {
  REQUIRE_GPU_CONTEXT();
  eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  std::string error;
  std::unique_ptr<VideoRenderer> r =
      VideoRenderer::create(nullptr, solid_picture_loader, renderer_shader_sources(), &error);
  gpu_test_context()->make_current();
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(error, "OpenGL 4.1 is not available");
}

// Without memory for its vertex arrays there is no renderer: the failure is logged and
// reported, and no exception leaves the creation.
TEST(RendererCreation, NoMemoryForTheVertexArraysNoRenderer) {
  REQUIRE_GPU_CONTEXT();
  struct Case {
    size_t floats_per_vertex;  // of the array that cannot be allocated (30 vertices)
    std::string error;
  };
  for (const Case& k : {Case{4, "Fail to allocate vertex_buf"},
                        Case{kVertexFloats, "Fail to allocate arr_vertex_edit_float_xyzuv"}}) {
    SCOPED_TRACE(k.error);
    std::string error;
    std::unique_ptr<VideoRenderer> r;
    ::testing::internal::CaptureStderr();
    {
      // The renderer itself may be of that size: it is allocated first.
      const size_t size = 30 * k.floats_per_vertex * sizeof(float);
      pelmo::testing::FailAllocationsOfSize no_vertex_array(size, sizeof(VideoRenderer) == size ? 1 : 0);
      EXPECT_NO_THROW(r = VideoRenderer::create(nullptr, solid_picture_loader, renderer_shader_sources(), &error));
      EXPECT_EQ(no_vertex_array.failures(), 1);
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(error, k.error);
    EXPECT_NE(log.find(k.error + "\n"), std::string::npos) << log;
  }
}

// The vertices the renderer's draw items need now.
uint32_t vertices_needed(const VideoRenderer& r) {
  PlayerVideoDrawCalcC calc = r.calc();
  std::vector<float> xyzuv;
  ArrayGpuDrawVertexInfo items;
  return video_draw_calc_build_vertices(&calc, *r.current_layout, &xyzuv, &items);
}

// A movie needs more vertices than the renderer starts with. Without memory for them the
// refresh throws nothing: it logs, keeps the old buffer and draws no item that buffer cannot
// hold. With memory again, the next refresh draws the movie.
TEST(RendererRefresh, NoMemoryForMoreVerticesKeepsTheOldBuffer) {
  REQUIRE_GPU_CONTEXT();
  RendererScene s = make_scene(64, 64);
  ASSERT_TRUE(s.renderer);
  VideoRenderer& r = *s.renderer;
  const uint32_t d = 13;
  r.set_video_params(video_params_for(d, 64, 64));
  r.set_zoom_fit();
  r.set_scaling_quality(0);
  r.set_background_mode(1);
  FramePtr frame = random_texture_frame(d, 64, 64, 77);
  r.copy_video_frame_to_texture(frame.get());
  const uint32_t before = r.nb_vertex_edit_alloc;
  const uint32_t needed = vertices_needed(r);
  ASSERT_GT(needed, before);
  const std::shared_ptr<pelmo::GpuBuffer> old_buf = r.vertex_buf;

  ::testing::internal::CaptureStderr();
  {
    // The packed x, y, u, v array.
    pelmo::testing::FailAllocationsOfSize no_room(needed * 4 * sizeof(float));
    EXPECT_NO_THROW(r.refresh_vertex());
    EXPECT_EQ(no_room.failures(), 1);
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Fail to allocate vertex_buf\n"), std::string::npos) << log;
  EXPECT_EQ(r.vertex_buf, old_buf);
  EXPECT_EQ(r.nb_vertex_edit_alloc, before);
  for (const GpuDrawVertexInfo& it : r.arr_draw_vertex_info.array) {
    if (it.vertex_start != kDrawItemUnset) {
      EXPECT_LE(it.vertex_start + it.vertex_count, before);
    }
  }
  r.draw_image();

  const std::vector<uint8_t> got = s.draw();
  EXPECT_EQ(r.nb_vertex_edit_alloc, needed);
  EXPECT_LE(max_rgb_difference(got, expected_picture(cpu_decode(frame.get()), d, 0, 0, {1, 1, 1})), kTolerance);
}

}  // namespace
