// PNG and JPEG encode filters: PNG files decode back exactly (ffmpeg decodes them) and
// pass pngfix; JPEG files are 4:2:0, close to their source, with the quality clamped;
// inputs unlike the configuration are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "processing/image/filter_jpeg_encode.h"
#include "processing/image/filter_png_encode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Feeds raw pictures of known samples to the encode filters and examines the files they make. A
// test builds a Picture and a filter, then hands both to run, which turns a thrown runtime_error
// into text that can be compared. After a successful run, output_bytes copies the file out of the
// filter, decode has ffmpeg turn it back into raw samples, and expected_samples picks the matching
// samples from the source. PNG samples must be equal, while JPEG samples are judged by their
// signal-to-noise ratio. Tests that decode skip when ffmpeg is absent; the refusal and quality
// tests need no outside tool.
constexpr uint32_t kW = 40, kH = 24;

// A raw picture with reproducible samples (unpadded rows, so the stride differs from any
// padded copy).
struct Picture {
  VideoFrame* f = video_frame_alloc();
  Picture(PixFmt fmt, uint32_t w = kW, uint32_t h = kH, uint32_t seed = 1) {
    video_frame_alloc_raw(f, w, h, fmt, false);
    f->data_descriptor = VIDEO_DATA_RAW;
    // Fills plane 0 only, which is enough for the packed and grey formats used here.
    for (uint32_t i = 0; i < f->data_size[0]; ++i) {
      // The generator relies on uint32_t wrapping. Bits 16 to 23 are taken because the low bits of
      // such a generator repeat after few steps. Seed 1 becomes 1103527590, so the first byte is
      // 198.
      seed = seed * 1103515245u + 12345u;
      f->data[0][i] = static_cast<uint8_t>(seed >> 16);
    }
  }
  // The picture owns its frame, and a filter keeps the bare pointer in inputs[0], so the picture
  // must live through each process call.
  ~Picture() { video_frame_free(&f); }
};

// Returns "" on success, so a test compares with "" to demand that nothing was thrown. Exceptions
// other than runtime_error pass through and fail the test.
std::string run(VideoFilter* f, VideoFrame* in) {
  f->inputs[0] = in;
  try {
    f->process(f);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// Makes a copy, so the bytes stay valid when a later run replaces the output. Call it only after a
// successful run, since output is dereferenced unchecked and can be null after a refusal.
Bytes output_bytes(const VideoFilter* f) {
  return Bytes(f->output->data[0], f->output->data[0] + f->output->data_size[0]);
}

class EncodeTest : public ::testing::Test {
 protected:
  // One directory serves the whole suite. Its file names are reused from call to call, so a result
  // has to be read back before the next decode.
  static void SetUpTestSuite() { dir_ = std::make_unique<pelmo::testing::TempDir>(); }
  static void TearDownTestSuite() { dir_.reset(); }
  // ffmpeg's raw decode of `bytes` as `pix_fmt`.
  static Bytes decode(const Bytes& bytes, const std::string& ext, const char* pix_fmt) {
    const std::string file = dir_->file("in." + ext), raw = dir_->file("out.raw");
    pelmo::testing::write_file(file, bytes);
    pelmo::testing::ffmpeg({"-i", file, "-f", "rawvideo", "-pix_fmt", pix_fmt, raw});
    return pelmo::testing::read_file(raw);
  }
  static inline std::unique_ptr<pelmo::testing::TempDir> dir_;
};

// The samples of `in` a file of `channels` keeps, as ffmpeg gives them back (little-endian
// 16-bit samples, like the input).
Bytes expected_samples(const VideoFrame* in, uint32_t in_bpp, uint32_t channels, uint32_t sample_bytes) {
  // Steps by in_bpp but copies only channels * sample_bytes. With 4-byte RGBX and 3 channels,
  // bytes 0 to 2 of each pixel are kept and byte 3 is passed over, giving 40 * 24 * 3 = 2880 bytes
  // for the default size.
  Bytes b;
  for (uint32_t y = 0; y < in->height; ++y)
    for (uint32_t x = 0; x < in->width; ++x) {
      const uint8_t* p = in->data[0] + y * in->linesize[0] + x * in_bpp;
      b.insert(b.end(), p, p + channels * sample_bytes);
    }
  return b;
}

TEST_F(EncodeTest, PngDecodesBackExactly) {
  if (!pelmo::testing::tool_available("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  // The configured channel count, not the name of the pixel format, decides whether the fourth
  // sample is kept: RGBA16 with 3 channels loses it, and RGBX16 with 4 channels keeps it.
  const struct {
    PixFmt fmt;
    uint8_t channels, depth;
    uint32_t in_bpp;
    const char* ffmpeg_fmt;
    int color_type;
  } cases[] = {
      {PIX_FMT_PLANAR_GREY8, 1, 8, 1, "gray", 0},
      {PIX_FMT_PLANAR_GREY16_LE, 1, 16, 2, "gray16le", 0},
      {PIX_FMT_PACKED_RGB8, 3, 8, 3, "rgb24", 2},
      {PIX_FMT_PACKED_RGBX8, 3, 8, 4, "rgb24", 2},  // the fourth sample dropped
      {PIX_FMT_PACKED_RGBA16_LE, 3, 16, 8, "rgb48le", 2},
      {PIX_FMT_PACKED_RGBA8, 4, 8, 4, "rgba", 6},
      {PIX_FMT_PACKED_RGBX16_LE, 4, 16, 8, "rgba64le", 6},
  };
  for (const auto& c : cases) {
    for (uint32_t mode : {0u, 1u, 2u}) {
      // The fixed zlib settings once; the default settings for every format.
      if (mode != 2 && c.fmt != PIX_FMT_PACKED_RGBA8) continue;
      SCOPED_TRACE(std::string(pix_fmt_name(c.fmt)) + " channels " + std::to_string(c.channels) + " mode " +
                   std::to_string(mode));
      Picture in(c.fmt);
      in.f->frame_number = 4;
      VideoFilterPtr f(filter_png_encode_create({c.channels, c.depth, mode}));
      ASSERT_EQ(run(f.get(), in.f), "");
      const Bytes png = output_bytes(f.get());
      EXPECT_EQ(f->output->data_descriptor, VIDEO_DATA_PNG);
      EXPECT_EQ(f->output->frame_number, 4u);
      // A PNG starts with an 8-byte signature and a 25-byte IHDR chunk, 33 bytes in all. Within
      // them the bit depth is at 8 + 4 + 4 + 4 + 4 = 24 and the colour type at 25, so this check
      // must precede the indexing.
      ASSERT_GT(png.size(), 33u);
      EXPECT_EQ(png[24], c.depth);
      EXPECT_EQ(png[25], c.color_type);
      // PNG stores 16-bit samples big-endian. Asking ffmpeg for the little-endian format lets the
      // result be compared byte for byte with the input, and would expose a missing byte swap.
      EXPECT_EQ(decode(png, "png", c.ffmpeg_fmt), expected_samples(in.f, c.in_bpp, c.channels, c.depth / 8));
      if (mode == 2 && pelmo::testing::tool_available("pngfix")) {
        const std::string file = dir_->file("check.png");
        pelmo::testing::write_file(file, png);
        const pelmo::testing::ToolResult r = pelmo::testing::run_tool({"pngfix", file});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        // rfind with position 0 can match only at the start, so this tests that the report begins
        // with "IDAT OK".
        EXPECT_EQ(r.out.rfind("IDAT OK", 0), 0u) << r.out;
      }
    }
  }
}

TEST_F(EncodeTest, PngRefusesInputsUnlikeItsConfiguration) {
  // Filters are created outside run, so these refusals have to come from process and not from
  // creation. A channel count of 0 or 5 has its own message; the other rows have a valid count
  // that disagrees with the picture's format or depth.
  const struct {
    PixFmt fmt;
    uint8_t channels, depth;
    const char* error;
  } cases[] = {
      {PIX_FMT_PACKED_RGBA8, 5, 8, "Invalid channel count"},
      {PIX_FMT_PACKED_RGBA8, 0, 8, "Invalid channel count"},
      {PIX_FMT_PACKED_RGBA8, 4, 16, "Encode Png : input does not match configuration"},
      {PIX_FMT_PACKED_RGB8, 4, 8, "Encode Png : input does not match configuration"},
      {PIX_FMT_PACKED_RGBA8, 1, 8, "Encode Png : input does not match configuration"},
      {PIX_FMT_PACKED_BGR8, 3, 8, "Encode Png : input does not match configuration"},
      {PIX_FMT_PACKED_RGBA32F_LE, 4, 16, "Encode Png : input does not match configuration"},
      // No pixel format holds grey and alpha samples.
      {PIX_FMT_PLANAR_GREY16_LE, 2, 8, "Encode Png : input does not match configuration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pix_fmt_name(c.fmt));
    Picture in(c.fmt);
    VideoFilterPtr f(filter_png_encode_create({c.channels, c.depth, 2}));
    EXPECT_EQ(run(f.get(), in.f), c.error);
  }
  Picture in(PIX_FMT_PACKED_RGBA8);
  // Format and depth now match, leaving the size as the only fault: the plane records 3839 bytes
  // where 40 * 24 * 4 = 3840 are needed.
  in.f->data_size[0] -= 1;
  VideoFilterPtr f(filter_png_encode_create({4, 8, 2}));
  EXPECT_EQ(run(f.get(), in.f), "Encode Png : input does not match configuration");
}

TEST_F(EncodeTest, PngRunsReplaceTheirOutput) {
  if (!pelmo::testing::tool_available("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  VideoFilterPtr f(filter_png_encode_create({4, 8, 0}));
  Picture a(PIX_FMT_PACKED_RGBA8, kW, kH, 1), b(PIX_FMT_PACKED_RGBA8, kW, kH, 2);
  ASSERT_EQ(run(f.get(), a.f), "");
  // Copied before the second run, because the filter's output then holds the other picture. The
  // two seeds differ, so equal files would mean that the old output was kept.
  const Bytes first = output_bytes(f.get());
  ASSERT_EQ(run(f.get(), b.f), "");
  const Bytes second = output_bytes(f.get());
  EXPECT_NE(first, second);
  EXPECT_EQ(decode(second, "png", "rgba"), expected_samples(b.f, 4, 4, 1));
}

// A smooth picture, as photographs are: JPEG keeps it close.
void fill_smooth(VideoFrame* f, uint8_t alpha) {
  // Assumes 4 bytes per pixel. The sine and cosine stay within 28 to 228 and x + y reaches 158 at
  // 96 x 64, so no colour wraps round to make a hard edge. An alpha of 0 does not mean
  // transparent: it selects a ramp of x * 3.
  for (uint32_t y = 0; y < f->height; ++y)
    for (uint32_t x = 0; x < f->width; ++x) {
      uint8_t* p = f->data[0] + y * f->linesize[0] + x * 4;
      p[0] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.09));
      p[1] = static_cast<uint8_t>(128 + 100 * std::cos(y * 0.11));
      p[2] = static_cast<uint8_t>(x + y);
      p[3] = alpha ? alpha : static_cast<uint8_t>(x * 3);
    }
}

TEST_F(EncodeTest, JpegIs420AndCloseToItsSource) {
  if (!pelmo::testing::tool_available("ffmpeg") || !pelmo::testing::tool_available("ffprobe"))
    GTEST_SKIP() << "ffmpeg is not installed";
  Picture in(PIX_FMT_PACKED_RGBX8, 96, 64);
  fill_smooth(in.f, 255);
  in.f->frame_number = 6;
  VideoFilterPtr f(filter_jpeg_encode_create({96, 64, 90}));
  ASSERT_EQ(run(f.get(), in.f), "");
  const Bytes jpeg = output_bytes(f.get());
  EXPECT_EQ(f->output->data_descriptor, VIDEO_DATA_JPEG);
  EXPECT_EQ(f->output->frame_number, 6u);
  ASSERT_GT(jpeg.size(), 2u);
  // FF D8 is the start-of-image marker that opens a JPEG file.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  const std::string file = dir_->file("probe.jpg");
  pelmo::testing::write_file(file, jpeg);
  const auto probe = pelmo::testing::run_tool(
      {"ffprobe", "-v", "error", "-show_entries", "stream=pix_fmt,width,height", "-of", "csv=p=0", file});
  // yuvj420p is ffmpeg's name for full-range 4:2:0, so this one line proves both the size and the
  // chroma subsampling.
  EXPECT_EQ(probe.out, "96,64,yuvj420p\n");
  const Bytes rgb = decode(jpeg, "jpg", "rgb24");
  // Must stop the test on a mismatch, since the loop below indexes want by the size of rgb.
  ASSERT_EQ(rgb.size(), size_t(96) * 64 * 3);
  const Bytes want = expected_samples(in.f, 4, 3, 1);
  double se = 0;
  for (size_t i = 0; i < rgb.size(); ++i) se += (double(rgb[i]) - want[i]) * (double(rgb[i]) - want[i]);
  // The limit of 35 dB allows a mean squared error of about 20.6, or roughly 4.5 levels per
  // sample. Identical samples would give infinity, which also passes.
  const double psnr = 10 * std::log10(255.0 * 255.0 / (se / rgb.size()));
  EXPECT_GE(psnr, 35.0);
}

TEST_F(EncodeTest, JpegQualityClampedAndAlphaDropped) {
  auto encode = [](uint32_t quality, uint8_t alpha) {
    Picture in(PIX_FMT_PACKED_RGBA8, 48, 32);
    fill_smooth(in.f, alpha);
    VideoFilterPtr f(filter_jpeg_encode_create({48, 32, quality}));
    // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
    // value.
    EXPECT_EQ(run(f.get(), in.f), "");
    return output_bytes(f.get());
  };
  // Qualities 0 and 250 must give the same bytes as 1 and 100. The comparison of 1 with 100 then
  // shows that quality does change the file, so the equalities mean something.
  EXPECT_EQ(encode(0, 255), encode(1, 255));
  EXPECT_EQ(encode(250, 255), encode(100, 255));
  EXPECT_NE(encode(1, 255), encode(100, 255));
  EXPECT_EQ(encode(80, 0), encode(80, 255));  // alpha plays no part
}

TEST_F(EncodeTest, JpegRefusesInputsUnlikeItsConfiguration) {
  VideoFilterPtr f(filter_jpeg_encode_create({kW, kH, 90}));
  Picture rgb(PIX_FMT_PACKED_RGB8), rgba16(PIX_FMT_PACKED_RGBA16_LE);
  EXPECT_EQ(run(f.get(), rgb.f), "Encode Jpeg : unsupported pix fmt");
  EXPECT_EQ(run(f.get(), rgba16.f), "Encode Jpeg : unsupported pix fmt");
  // One row fewer than configured, 23 instead of 24, in an accepted format, so the format check
  // passes and the size check answers.
  Picture small(PIX_FMT_PACKED_RGBA8, kW, kH - 1);
  EXPECT_EQ(run(f.get(), small.f), "Encode Jpeg : input size mismatch");
  Picture short_plane(PIX_FMT_PACKED_RGBA8);
  // Width and height still agree here; only the recorded byte count is short, so comparing the
  // dimensions alone would let this frame through.
  short_plane.f->data_size[0] -= 1;
  EXPECT_EQ(run(f.get(), short_plane.f), "Encode Jpeg : input size mismatch");
  // A picture wider than JPEG allows: TurboJPEG's own text, not a success.
  VideoFilterPtr wide(filter_jpeg_encode_create({70000, 1, 90}));
  // The picture matches its configuration, so it passes the filter's own size check and the
  // refusal comes from the library, whose text names its limit of 65500.
  Picture huge(PIX_FMT_PACKED_RGBA8, 70000, 1);
  const std::string error = run(wide.get(), huge.f);
  EXPECT_NE(error, "");
  EXPECT_NE(error.find("65500"), std::string::npos) << error;
  // A failed encode must leave no output frame that a caller could take for a finished file.
  EXPECT_EQ(wide->output, nullptr);
}

}  // namespace
