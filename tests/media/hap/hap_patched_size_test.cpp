// Pictures whose size is not a multiple of 4. ffmpeg only writes HAP at multiples of 4, so
// its 64x32 movies get their track header and sample description patched to a smaller
// size (as a writer of such pictures lays them out); read through the
// movie reader, every frame must decode to exactly ceil(w/4) x ceil(h/4) blocks per
// texture, the same through the serial and the parallel runner, and its pixels must be
// the top-left corner of what ffmpeg decodes from the stored 64x32 textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "media/dxt/dxt_decoder.h"
#include "media/frame/video_frame.h"
#include "media/hap/hap_decode.h"
#include "media/hap/hap_frame_info.h"
#include "media/mov/mov_demuxer.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kStoredWidth = 64, kStoredHeight = 32, kFrames = 3;

struct MovieCase {
  const char* format;
  const char* compressor;
  int chunks;
  HapCodec codec;
  int32_t block_type;
};
constexpr MovieCase kMovies[] = {
    {"hap", "none", 1, HAP_CODEC_HAP, DXT_DECODE_BC1},
    {"hap", "snappy", 4, HAP_CODEC_HAP, DXT_DECODE_BC1},
    {"hap_alpha", "snappy", 64, HAP_CODEC_HAP_ALPHA, DXT_DECODE_BC3},
    {"hap_alpha", "none", 1, HAP_CODEC_HAP_ALPHA, DXT_DECODE_BC3},
    {"hap_q", "snappy", 1, HAP_CODEC_HAP_Q, DXT_DECODE_YCOCG},
    {"hap_q", "snappy", 64, HAP_CODEC_HAP_Q, DXT_DECODE_YCOCG},
};

struct Size {
  uint32_t width, height;
};
// Both cover the stored 16 x 8 blocks: 2 and 3 pixels short of the last block.
constexpr Size kSizes[] = {{62, 30}, {61, 29}};

// Sets the track size of the first "tkhd" (version 0: 16.16 width and height at bytes 76
// and 80 of its payload) and the frames' size in the first "stsd" (16-bit width and
// height at bytes 40 and 42 of its payload).
void patch_tkhd(const std::string& path, uint32_t width, uint32_t height) {
  Bytes file = pelmo::testing::read_file(path);
  const char tag[] = "tkhd";
  const auto at = std::search(file.begin(), file.end(), tag, tag + 4);
  ASSERT_NE(at, file.end());
  const size_t payload = static_cast<size_t>(at - file.begin()) + 4;
  ASSERT_EQ(file[payload], 0) << "version 0 track header expected";
  ASSERT_LE(payload + 84, file.size());
  const uint32_t fields[2] = {width, height};
  for (int i = 0; i < 2; ++i) {
    uint8_t* p = file.data() + payload + 76 + 4 * i;
    p[0] = static_cast<uint8_t>(fields[i] >> 8);
    p[1] = static_cast<uint8_t>(fields[i]);
    p[2] = p[3] = 0;
  }
  const char stsd[] = "stsd";
  const auto description = std::search(file.begin(), file.end(), stsd, stsd + 4);
  ASSERT_NE(description, file.end());
  const size_t entry = static_cast<size_t>(description - file.begin()) + 4;
  ASSERT_LE(entry + 44, file.size());
  for (int i = 0; i < 2; ++i) {
    file[entry + 40 + 2 * i] = static_cast<uint8_t>(fields[i] >> 8);
    file[entry + 41 + 2 * i] = static_cast<uint8_t>(fields[i]);
  }
  pelmo::testing::write_file(path, file);
}

class HapPatchedSize : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!pelmo::testing::tool_available("ffmpeg")) return;
    dir_ = std::make_unique<pelmo::testing::TempDir>();
    for (const MovieCase& m : kMovies) {
      const std::string base = dir_->file(std::string(m.format) + "_" + m.compressor + "_" + std::to_string(m.chunks));
      pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x32:r=25", "-frames:v", std::to_string(kFrames),
                              "-c:v", "hap", "-format", m.format, "-compressor", m.compressor, "-chunks",
                              std::to_string(m.chunks), base + ".mov"});
      pelmo::testing::ffmpeg({"-xerror", "-i", base + ".mov", "-f", "rawvideo", "-pix_fmt", "rgba", base + ".rgba"});
      for (const Size& s : kSizes) {
        const std::string patched = base + "_" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".mov";
        pelmo::testing::write_file(patched, pelmo::testing::read_file(base + ".mov"));
        patch_tkhd(patched, s.width, s.height);
      }
    }
  }
  static void TearDownTestSuite() { dir_.reset(); }
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "ffmpeg is not installed";
  }

  static inline std::unique_ptr<pelmo::testing::TempDir> dir_;
};

// Decodes texture 0 of `frame` into exactly `plane_size` bytes followed by canary bytes.
Bytes decode(const Bytes& frame, uint32_t plane_size, HapChunkRunner runner) {
  Bytes out(plane_size + 64, 0xCD);
  uint64_t bytes = 0;
  uint32_t format = 0;
  const HapResult r =
      hap_decode(frame.data(), frame.size(), 0, runner, nullptr, out.data(), plane_size, &bytes, &format);
  EXPECT_EQ(r, HAP_RESULT_NO_ERROR) << hap_result_to_string(r);
  EXPECT_EQ(bytes, plane_size);
  for (size_t i = plane_size; i < out.size(); ++i)
    if (out[i] != 0xCD) ADD_FAILURE() << "written past the plane at " << i;
  out.resize(plane_size);
  return out;
}

TEST_F(HapPatchedSize, FramesDecodeToTheRoundedUpBlocks) {
  for (const MovieCase& m : kMovies) {
    const std::string base = dir_->file(std::string(m.format) + "_" + m.compressor + "_" + std::to_string(m.chunks));
    const Bytes reference = pelmo::testing::read_file(base + ".rgba");
    ASSERT_EQ(reference.size(), size_t{kFrames} * kStoredWidth * kStoredHeight * 4);
    for (const Size& s : kSizes) {
      const std::string path = base + "_" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".mov";
      SCOPED_TRACE(path);
      Mov_Demuxer d;
      mov_demuxer_init(&d);
      ASSERT_NO_THROW(mov_demuxer_open(&d, {path.c_str(), 0, {60, 1}}));
      EXPECT_EQ(d.width, s.width);
      EXPECT_EQ(d.height, s.height);
      ASSERT_EQ(d.duration_f, kFrames);
      ASSERT_NE(d.video_seek_table, nullptr);

      VideoFrame* plane = video_frame_alloc();
      video_frame_alloc_dxt(plane, d.width, d.height, VIDEO_DATA_HAP + static_cast<int32_t>(m.codec));
      const uint32_t size = plane->data_size[0];
      EXPECT_EQ(size, ((s.width + 3) / 4) * ((s.height + 3) / 4) * plane->block_bytes[0]);
      video_frame_free(&plane);

      DxtDecoderCtx ctx;
      ASSERT_EQ(dxt_decoder_ctx_init(&ctx, d.width, d.height, m.block_type, true), 0);
      for (uint32_t f = 0; f < kFrames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        HapFrameInfo info;
        hap_frame_info_read_from_file(&info, int32_t(d.width), int32_t(d.height), d.pfile, d.video_seek_table[f].offset,
                                      d.video_seek_table[f].len);
        const Bytes frame(info.frame_bytes, info.frame_bytes + info.frame_size);
        EXPECT_EQ(info.hap_codec, m.codec);
        hap_frame_info_free(&info);

        const Bytes serial = decode(frame, size, hap_decode_callback_serial);
        const Bytes parallel = decode(frame, size, hap_decode_callback_parallel);
        EXPECT_EQ(serial, parallel);

        // Whole blocks: the destination holds 64 x 32 pixels; the visible 62 x 30 (or
        // 61 x 29) are the corner of ffmpeg's picture.
        Bytes rgba(size_t{kStoredWidth} * kStoredHeight * 4);
        ASSERT_EQ(dxt_decoder_decode_frame(&ctx, serial.data(), nullptr, rgba.data(), kStoredWidth * 4), 0);
        const uint8_t* want = reference.data() + size_t{f} * rgba.size();
        int worst = 0;
        for (uint32_t y = 0; y < s.height; ++y)
          for (uint32_t x = 0; x < s.width * 4; ++x) {
            const size_t i = size_t{y} * kStoredWidth * 4 + x;
            worst = std::max(worst, std::abs(int(rgba[i]) - int(want[i])));
          }
        EXPECT_LE(worst, m.codec == HAP_CODEC_HAP_Q ? 2 : 1);
      }
      mov_demuxer_close_file(&d);
      mov_demuxer_free(&d);
    }
  }
}

}  // namespace
