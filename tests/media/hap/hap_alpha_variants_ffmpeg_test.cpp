// HAP Alpha Only and HAP Q Alpha movies, which ffmpeg reads but cannot write: we write
// them (a BC4 encoding of a known alpha picture, and the scaled-YCoCg textures of an ffmpeg
// HAP Q movie), read them back through the movie reader, decode them to RGBA and compare
// with ffmpeg's decode of the same files. hap-decode is checked on the same movies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/hap_writer.h"
#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "media/dxt/dxt_decoder.h"
#include "media/frame/video_frame.h"
#include "media/hap/hap_decode.h"
#include "media/hap/hap_frame_info.h"
#include "media/mov/mov_demuxer.h"

namespace {

using pelmo::testing::Bytes;
using pelmo::testing::hap_write_frame;
using pelmo::testing::hap_write_texture;
using pelmo::testing::HapTextureOptions;

constexpr uint32_t kWidth = 64, kHeight = 32, kFrames = 3;

// The known alpha picture of frame f: a diagonal triangle wave, so every 4x4 block spans a
// small range and BC4 keeps it within a few levels.
uint8_t known_alpha(uint32_t x, uint32_t y, uint32_t f) {
  const uint32_t v = (3 * x + 5 * y + 70 * f) % 510;
  return static_cast<uint8_t>(v < 256 ? v : 509 - v);
}

// A plain BC4 encoder: endpoints are the block's maximum and minimum (eight-value mode, or
// one value when they are equal), each pixel takes the nearest palette entry.
Bytes bc4_encode(uint32_t f) {
  Bytes out;
  for (uint32_t by = 0; by < kHeight / 4; ++by) {
    for (uint32_t bx = 0; bx < kWidth / 4; ++bx) {
      uint8_t v[16];
      for (int p = 0; p < 16; ++p) v[p] = known_alpha(bx * 4 + p % 4, by * 4 + p / 4, f);
      const uint8_t hi = *std::max_element(v, v + 16), lo = *std::min_element(v, v + 16);
      int palette[8] = {hi, lo};
      for (int i = 2; i < 8; ++i) palette[i] = ((8 - i) * hi + (i - 1) * lo) / 7;
      uint64_t indices = 0;
      for (int p = 0; p < 16 && hi != lo; ++p) {
        int best = 0;
        for (int i = 1; i < 8; ++i)
          if (std::abs(palette[i] - v[p]) < std::abs(palette[best] - v[p])) best = i;
        indices |= uint64_t(best) << (3 * p);
      }
      out.push_back(hi);
      out.push_back(lo);
      for (int k = 0; k < 6; ++k) out.push_back(static_cast<uint8_t>(indices >> (8 * k)));
    }
  }
  return out;
}

HapTextureOptions layout(uint8_t format, uint8_t compressor, uint32_t chunks = 1) {
  HapTextureOptions o;
  o.format = format;
  o.compressor = compressor;
  o.chunks = chunks;
  return o;
}

struct Movie {
  std::string path;
  HapCodec codec;
  Bytes rgba;  // ffmpeg's decode, all frames
};

class HapAlphaVariants : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!pelmo::testing::tool_available("ffmpeg") || !pelmo::testing::tool_available("ffprobe")) return;
    dir_ = std::make_unique<pelmo::testing::TempDir>();

    // The colour of the HAP Q Alpha frames: the blocks of an ffmpeg HAP Q movie.
    const std::string hap_q = dir_->file("hap_q.mov");
    pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x32:r=25", "-frames:v", std::to_string(kFrames), "-c:v",
                            "hap", "-format", "hap_q", "-compressor", "none", hap_q});
    std::vector<Bytes> ycocg;
    for (const Bytes& frame : pelmo::testing::hap_movie_frames(hap_q)) {
      Bytes blocks(size_t{kWidth / 4} * (kHeight / 4) * 16);
      uint64_t bytes = 0;
      uint32_t format = 0;
      if (hap_decode(frame.data(), frame.size(), 0, hap_decode_callback_serial, nullptr, blocks.data(), blocks.size(),
                     &bytes, &format) != HAP_RESULT_NO_ERROR ||
          bytes != blocks.size())
        return;  // SetUp reports the missing movies
      ycocg.push_back(blocks);
    }
    if (ycocg.size() != kFrames) return;

    // Each frame its own layout: stored, snappy, chunked (with an offset table for HAP Q
    // Alpha's colour).
    pelmo::testing::MovVideoTrack alpha_only;
    alpha_only.codec = "HapA";
    pelmo::testing::MovVideoTrack q_alpha;
    q_alpha.codec = "HapM";
    for (auto* t : {&alpha_only, &q_alpha}) {
      t->width = kWidth;
      t->height = kHeight;
      t->depth = 32;
    }
    const HapTextureOptions alpha_layouts[] = {layout(0x1, 0xA), layout(0x1, 0xB), layout(0x1, 0xC, 4)};
    HapTextureOptions colour_layouts[] = {layout(0xF, 0xA), layout(0xF, 0xB), layout(0xF, 0xC, 4)};
    colour_layouts[2].offset_table = true;
    // Frame 1's alpha texture has every header in the 8-byte form. (ffmpeg expects the
    // container itself in the 4-byte form: it reads HAP Q Alpha textures from byte 4.)
    for (uint32_t f = 0; f < kFrames; ++f) {
      const Bytes alpha = bc4_encode(f);
      HapTextureOptions second = alpha_layouts[(f + 1) % 3];
      second.long_header = f == 1;
      alpha_only.frames.push_back(hap_write_frame({hap_write_texture(alpha, alpha_layouts[f])}));
      q_alpha.frames.push_back(
          hap_write_frame({hap_write_texture(ycocg[f], colour_layouts[f]), hap_write_texture(alpha, second)}));
    }
    const struct {
      const char* name;
      pelmo::testing::MovVideoTrack* track;
      HapCodec codec;
    } movies[] = {{"alpha_only", &alpha_only, HAP_CODEC_HAP_ALPHA_ONLY}, {"q_alpha", &q_alpha, HAP_CODEC_HAP_Q_ALPHA}};
    for (const auto& m : movies) {
      pelmo::testing::MovSpec spec;
      spec.video.push_back(*m.track);
      const std::string path = dir_->file(std::string(m.name) + ".mov");
      pelmo::testing::mov_write(path, spec);
      pelmo::testing::ffmpeg({"-xerror", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgba", path + ".rgba"});
      movies_.push_back({path, m.codec, pelmo::testing::read_file(path + ".rgba")});
    }
  }
  static void TearDownTestSuite() {
    movies_.clear();
    dir_.reset();
  }
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    ASSERT_EQ(movies_.size(), 2u) << "the ffmpeg HAP Q movie did not decode";
  }

  // Every frame of `m` read through the movie reader and decoded to whole-block RGBA with
  // block type `type`.
  static std::vector<Bytes> decode_movie(const Movie& m, int32_t type, bool ycocg_float) {
    std::vector<Bytes> out;
    Mov_Demuxer d;
    mov_demuxer_init(&d);
    mov_demuxer_open(&d, {m.path.c_str(), 0, {60, 1}});
    EXPECT_EQ(d.width, kWidth);
    EXPECT_EQ(d.height, kHeight);
    EXPECT_EQ(d.duration_f, kFrames);
    VideoFrame* planes = video_frame_alloc();
    DxtDecoderCtx ctx;
    EXPECT_EQ(dxt_decoder_ctx_init(&ctx, d.width, d.height, type, ycocg_float), 0);
    for (uint32_t f = 0; f < d.duration_f && d.video_seek_table; ++f) {
      HapFrameInfo info;
      hap_frame_info_read_from_file(&info, int32_t(d.width), int32_t(d.height), d.pfile, d.video_seek_table[f].offset,
                                    d.video_seek_table[f].len);
      EXPECT_EQ(info.hap_codec, m.codec);
      video_frame_realloc_dxt(planes, d.width, d.height, VIDEO_DATA_HAP + static_cast<int32_t>(info.hap_codec));
      for (uint32_t t = 0; t < info.texture_count; ++t) {
        uint64_t bytes = 0;
        uint32_t format = 0;
        EXPECT_EQ(hap_decode(info.frame_bytes, info.frame_size, t, hap_decode_callback_parallel, nullptr,
                             planes->data[t], planes->data_size[t], &bytes, &format),
                  HAP_RESULT_NO_ERROR);
        EXPECT_EQ(bytes, planes->data_size[t]);
      }
      hap_frame_info_free(&info);
      Bytes rgba(size_t{kWidth} * kHeight * 4);
      EXPECT_EQ(dxt_decoder_decode_frame(&ctx, planes->data[0], planes->nb_planes > 1 ? planes->data[1] : nullptr,
                                         rgba.data(), kWidth * 4),
                0);
      out.push_back(rgba);
    }
    video_frame_free(&planes);
    mov_demuxer_close_file(&d);
    mov_demuxer_free(&d);
    return out;
  }

  // Largest difference from ffmpeg's decode, over every byte of every frame.
  static int max_difference(const Movie& m, const std::vector<Bytes>& ours) {
    EXPECT_EQ(m.rgba.size(), size_t{kFrames} * kWidth * kHeight * 4);
    EXPECT_EQ(ours.size(), size_t{kFrames});
    if (m.rgba.size() != size_t{kFrames} * kWidth * kHeight * 4 || ours.size() != kFrames) return 256;
    int worst = 0;
    for (uint32_t f = 0; f < kFrames; ++f)
      for (size_t i = 0; i < ours[f].size(); ++i)
        worst = std::max(worst, std::abs(int(ours[f][i]) - int(m.rgba[f * ours[f].size() + i])));
    return worst;
  }

  // Largest difference between the alpha bytes (or, with `grey`, all of R, G and B) and the
  // known picture.
  static int max_difference_from_known(const std::vector<Bytes>& ours, bool grey) {
    int worst = 0;
    for (uint32_t f = 0; f < ours.size(); ++f)
      for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
          for (int c = grey ? 0 : 3; c < (grey ? 3 : 4); ++c)
            worst = std::max(worst, std::abs(int(ours[f][(y * kWidth + x) * 4 + c]) - known_alpha(x, y, f)));
    return worst;
  }

  static inline std::unique_ptr<pelmo::testing::TempDir> dir_;
  static inline std::vector<Movie> movies_;
};

TEST_F(HapAlphaVariants, AlphaOnlyMatchesFfmpeg) {
  const Movie& m = movies_[0];
  const std::vector<Bytes> ours = decode_movie(m, DXT_DECODE_BC4, true);
  EXPECT_LE(max_difference(m, ours), 1);
  // Grey picture of the known values, opaque.
  EXPECT_LE(max_difference_from_known(ours, true), 3);
  for (const Bytes& frame : ours)
    for (size_t i = 3; i < frame.size(); i += 4) ASSERT_EQ(frame[i], 255);
}

TEST_F(HapAlphaVariants, QAlphaMatchesFfmpeg) {
  const Movie& m = movies_[1];
  const std::vector<Bytes> integer = decode_movie(m, DXT_DECODE_YCOCG_BC4, false);
  EXPECT_LE(max_difference(m, integer), 1);
  EXPECT_LE(max_difference(m, decode_movie(m, DXT_DECODE_YCOCG_BC4, true)), 2);
  // The alpha is the second texture's, close to the known picture.
  EXPECT_LE(max_difference_from_known(integer, false), 3);
}

#ifdef PELMO_HAP_DECODE
TEST_F(HapAlphaVariants, HapDecodeToolWritesTexturesAndPixels) {
  for (const Movie& m : movies_) {
    SCOPED_TRACE(m.path);
    // The float YCoCg decoder, as snapshots use.
    const std::vector<Bytes> ours =
        decode_movie(m, m.codec == HAP_CODEC_HAP_Q_ALPHA ? DXT_DECODE_YCOCG_BC4 : DXT_DECODE_BC4, true);
    ASSERT_EQ(ours.size(), kFrames);
    for (uint32_t f = 0; f < kFrames; ++f) {
      const auto rgba = pelmo::testing::run_tool({PELMO_HAP_DECODE, m.path, std::to_string(f), "--rgba"});
      EXPECT_EQ(rgba.exit_code, 0);
      EXPECT_TRUE(rgba.out == std::string(ours[f].begin(), ours[f].end())) << "frame " << f;
      // Texture planes: colour blocks, then alpha blocks.
      const auto textures = pelmo::testing::run_tool({PELMO_HAP_DECODE, m.path, std::to_string(f)});
      EXPECT_EQ(textures.exit_code, 0);
      const size_t blocks = size_t{kWidth / 4} * (kHeight / 4);
      EXPECT_EQ(textures.out.size(), blocks * (m.codec == HAP_CODEC_HAP_Q_ALPHA ? 24 : 8));
    }
    const auto past_end = pelmo::testing::run_tool({PELMO_HAP_DECODE, m.path, std::to_string(kFrames), "--rgba"});
    EXPECT_NE(past_end.exit_code, 0);
    EXPECT_TRUE(past_end.out.empty());
  }
}

TEST_F(HapAlphaVariants, HapDecodeToolRefusesDamagedFrames) {
  // Each frame damaged its own way: cut short, a chunk table that overruns, junk.
  pelmo::testing::MovVideoTrack track;
  track.codec = "HapA";
  track.width = kWidth;
  track.height = kHeight;
  const Bytes good = hap_write_frame({hap_write_texture(bc4_encode(0), layout(0x1, 0xC, 4))});
  Bytes cut(good.begin(), good.begin() + good.size() / 2);
  Bytes overrun = good;
  overrun[overrun.size() / 3] ^= 0xFF;
  track.frames = {good, cut, overrun, Bytes(64, 0x5A)};
  pelmo::testing::MovSpec spec;
  spec.video.push_back(track);
  const std::string path = dir_->file("damaged.mov");
  pelmo::testing::mov_write(path, spec);
  EXPECT_EQ(pelmo::testing::run_tool({PELMO_HAP_DECODE, path, "0", "--rgba"}).exit_code, 0);
  for (const char* frame : {"1", "2", "3"}) {
    for (bool rgba : {false, true}) {
      std::vector<std::string> argv = {PELMO_HAP_DECODE, path, frame};
      if (rgba) argv.push_back("--rgba");
      const auto r = pelmo::testing::run_tool(argv);
      EXPECT_EQ(r.exit_code, 1) << "frame " << frame;  // a crash is not a clean exit 1
      EXPECT_TRUE(r.out.empty());
    }
  }
}
#endif

}  // namespace
