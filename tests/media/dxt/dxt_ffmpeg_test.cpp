// Block decoders against ffmpeg: ffmpeg writes HAP, HAP Alpha and HAP Q movies whose frames
// (uncompressed, one chunk) are a section header followed by the raw texture; we cut the
// textures out of the file, decode them, and compare with ffmpeg's own RGBA decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "media/dxt/dxt_decoder.h"

namespace {

using pelmo::testing::TempDir;

constexpr int kWidth = 128, kHeight = 64, kFrames = 3;

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Movie {
  std::vector<std::vector<uint8_t>> textures;  // one per frame
  std::vector<uint8_t> rgba;                   // ffmpeg's decode, all frames
};

class DxtVsFfmpeg : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!pelmo::testing::tool_available("ffmpeg") || !pelmo::testing::tool_available("ffprobe"))
      return;
    dir_ = std::make_unique<TempDir>();
    const std::string src = "testsrc2=size=128x64:rate=25";
    // HAP Alpha gets an alpha ramp so that the alpha blocks carry real values.
    const std::string alpha_src =
        src + ",format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='mod(3*X+5*Y+40*N,256)'";
    const struct {
      const char* format;
      std::string input;
    } kinds[] = {{"hap", src}, {"hap_alpha", alpha_src}, {"hap_q", src}};
    for (const auto& k : kinds) {
      const std::string mov = dir_->file(std::string(k.format) + ".mov");
      pelmo::testing::ffmpeg({"-f", "lavfi", "-i", k.input, "-frames:v", std::to_string(kFrames),
                              "-c:v", "hap", "-format", k.format, "-compressor", "none", "-chunks",
                              "1", mov});
      const std::string raw = dir_->file(std::string(k.format) + ".rgba");
      pelmo::testing::ffmpeg({"-i", mov, "-f", "rawvideo", "-pix_fmt", "rgba", raw});
      Movie m;
      m.rgba = read_file(raw);
      const auto file = read_file(mov);
      const auto probe = pelmo::testing::run_tool({"ffprobe", "-v", "error", "-select_streams",
                                                   "v:0", "-show_entries", "packet=pos,size", "-of",
                                                   "csv=p=0:nk=0", mov});
      // Lines of "size=N,pos=N" (key names given, as ffprobe picks the order).
      std::istringstream lines(probe.out);
      std::string line;
      while (std::getline(lines, line)) {
        uint64_t pos = UINT64_MAX, size = UINT64_MAX;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ',')) {
          if (field.rfind("pos=", 0) == 0) pos = std::stoull(field.substr(4));
          if (field.rfind("size=", 0) == 0) size = std::stoull(field.substr(5));
        }
        if (pos > file.size() || size > file.size() - pos) continue;  // left out: test fails
        m.textures.push_back(section_payload(file.data() + pos, size));
      }
      movies_[k.format] = std::move(m);
    }
  }
  static void TearDownTestSuite() {
    movies_.clear();
    dir_.reset();
  }

  // The texture of a one-section frame: a 3-byte little-endian size and a type byte, or a
  // zero size followed by a 4-byte size. Compressor nibble 0xA is "none". Empty when the
  // frame is not of that form.
  static std::vector<uint8_t> section_payload(const uint8_t* p, uint64_t n) {
    if (n < 4) return {};
    uint64_t size = p[0] | p[1] << 8 | p[2] << 16;
    uint64_t header = 4;
    if (size == 0) {
      if (n < 8) return {};
      size = uint64_t(p[4]) | uint64_t(p[5]) << 8 | uint64_t(p[6]) << 16 | uint64_t(p[7]) << 24;
      header = 8;
    }
    if ((p[3] >> 4) != 0xA || size > n - header) return {};
    return std::vector<uint8_t>(p + header, p + header + size);
  }

  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "ffmpeg or ffprobe not available";
  }

  // Decodes every frame of `format` with block type `type` and returns the largest difference
  // from ffmpeg's RGBA, per byte.
  static int max_difference(const char* format, int32_t type, bool ycocg_float,
                            size_t block_bytes) {
    const Movie& m = movies_.at(format);
    EXPECT_EQ(m.textures.size(), size_t(kFrames));
    EXPECT_EQ(m.rgba.size(), size_t(kFrames) * kWidth * kHeight * 4);
    if (m.textures.size() != size_t(kFrames) ||
        m.rgba.size() != size_t(kFrames) * kWidth * kHeight * 4)
      return 256;
    DxtDecoderCtx ctx;
    EXPECT_EQ(dxt_decoder_ctx_init(&ctx, kWidth, kHeight, type, ycocg_float), 0);
    int worst = 0;
    for (int f = 0; f < kFrames; ++f) {
      EXPECT_EQ(m.textures[f].size(), size_t(kWidth / 4) * (kHeight / 4) * block_bytes) << f;
      if (m.textures[f].size() != size_t(kWidth / 4) * (kHeight / 4) * block_bytes) return 256;
      std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
      EXPECT_EQ(
          dxt_decoder_decode_frame(&ctx, m.textures[f].data(), nullptr, out.data(), kWidth * 4), 0);
      const uint8_t* want = m.rgba.data() + size_t(f) * out.size();
      for (size_t i = 0; i < out.size(); ++i)
        worst = std::max(worst, std::abs(int(out[i]) - int(want[i])));
    }
    return worst;
  }

  static inline std::unique_ptr<TempDir> dir_;
  static inline std::map<std::string, Movie> movies_;
};

TEST_F(DxtVsFfmpeg, HapBc1) { EXPECT_LE(max_difference("hap", 0, true, 8), 1); }

TEST_F(DxtVsFfmpeg, HapAlphaBc3) {
  EXPECT_LE(max_difference("hap_alpha", 1, true, 16), 1);
  // The alpha ramp reached the texture: not every alpha is 255.
  const auto& rgba = movies_.at("hap_alpha").rgba;
  int below = 0;
  for (size_t i = 3; i < rgba.size(); i += 4) below += rgba[i] < 200;
  EXPECT_GT(below, kWidth * kHeight / 4);
}

TEST_F(DxtVsFfmpeg, HapQYCoCgFloat) { EXPECT_LE(max_difference("hap_q", 4, true, 16), 2); }

TEST_F(DxtVsFfmpeg, HapQYCoCgInteger) {
  // The context offers the integer decoder only with an alpha texture (type 5); HAP Q has
  // none, so walk the blocks through the block function itself.
  const Movie& m = movies_.at("hap_q");
  ASSERT_EQ(m.textures.size(), size_t(kFrames));
  int worst = 0;
  for (int f = 0; f < kFrames; ++f) {
    ASSERT_EQ(m.textures[f].size(), size_t(kWidth / 4) * (kHeight / 4) * 16);
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    const uint8_t* src = m.textures[f].data();
    for (int by = 0; by < kHeight / 4; ++by)
      for (int bx = 0; bx < kWidth / 4; ++bx)
        src +=
            ycocg_dxt5_decode_block(out.data() + (by * 4 * kWidth + bx * 4) * 4, kWidth * 4, src);
    const uint8_t* want = m.rgba.data() + size_t(f) * out.size();
    for (size_t i = 0; i < out.size(); ++i)
      worst = std::max(worst, std::abs(int(out[i]) - int(want[i])));
  }
  EXPECT_LE(worst, 1);
}

}  // namespace
