// PNG reading: files written by ffmpeg load with the right format and the pixels of
// ffmpeg's own decode; damaged, foreign, missing and truncated files give their errors.
#include "processing/image/png_read.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "processing/image/filter_png_decode.h"

namespace {

using Bytes = std::vector<uint8_t>;
using pelmo::testing::read_file;
using pelmo::testing::write_file;

// Builds a small set of image files with ffmpeg once for the suite, then reads them in three ways:
// a header probe, a loader that takes a path, and a decode filter that takes bytes in memory. load
// and Decode::run turn a thrown runtime_error into text and capture what is printed, so good and
// bad input go through the same tables. Pixels are compared as packed rows with ffmpeg's raw
// decode of the same file. Damaged files are made from a good one by cutting it or by rewriting
// its header.
constexpr uint32_t kW = 32, kH = 16;

class PngRead : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Leaving dir_ null is the signal that SetUp reads to skip each test, so no test body runs
    // without its files.
    if (!pelmo::testing::tool_available("ffmpeg")) return;
    dir_ = std::make_unique<pelmo::testing::TempDir>();
    const std::string size = std::to_string(kW) + "x" + std::to_string(kH);
    const std::string src = "testsrc2=s=" + size + ":d=0.04";
    // Alpha in steps, so that every alpha value survives a palette.
    const std::string alpha_src = src + ",format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lt(X,16),0,255)'";
    // The opaque formats take the plain source and the others the one with alpha. The comparison
    // goes through std::string because == on two char pointers would compare addresses.
    for (const char* fmt : {"rgb24", "rgba", "rgba64be", "gray"})
      pelmo::testing::ffmpeg({"-f", "lavfi", "-i",
                              fmt == std::string("rgb24") || fmt == std::string("gray") ? src : alpha_src, "-frames:v",
                              "1", "-pix_fmt", fmt, dir_->file(std::string(fmt) + ".png")});
    // The picture is split because palettegen must see it to build the palette before paletteuse
    // can apply it. Alpha is 0 or 255, so a threshold of 128 divides the pixels without doubt.
    pelmo::testing::ffmpeg({"-f", "lavfi", "-i", alpha_src, "-vf",
                            "split[a][b];[a]palettegen=reserve_transparent=1:max_colors=32[p];[b][p]paletteuse=alpha_"
                            "threshold=128",
                            "-frames:v", "1", "-pix_fmt", "pal8", dir_->file("pal8.png")});
    pelmo::testing::ffmpeg({"-f", "lavfi", "-i", src, "-frames:v", "1", dir_->file("picture.jpg")});
  }
  static void TearDownTestSuite() { dir_.reset(); }
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "ffmpeg is not installed";
  }
  static std::string path(const std::string& name) { return dir_->file(name); }
  // ffmpeg's decode of a file to raw `pix_fmt` bytes.
  static Bytes reference(const std::string& name, const char* pix_fmt) {
    // The pixel format is part of the name, as in rgb24.png.rgba, so decodes of one file to
    // different formats do not overwrite each other.
    const std::string raw = dir_->file(name + "." + pix_fmt);
    pelmo::testing::ffmpeg({"-i", path(name), "-f", "rawvideo", "-pix_fmt", pix_fmt, raw});
    return read_file(raw);
  }

  static inline std::unique_ptr<pelmo::testing::TempDir> dir_;
};

// Loads a file; returns the error text ("" on success) and prints nothing to the test log.
std::string load(const std::string& p, bool sixteen, VideoFrame** out, std::string* printed = nullptr) {
  // The capture must end on success and on failure alike, so the exception is caught before the
  // text is fetched. On a throw *out is not assigned and keeps the caller's value; on success the
  // caller has to free the frame.
  testing::internal::CaptureStdout();
  std::string error;
  try {
    *out = image_file_load_png_ex(p, sixteen);
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  const std::string text = testing::internal::GetCapturedStdout();
  if (printed) *printed = text;
  return error;
}

// The frame's visible rows, packed.
Bytes rows_of(const VideoFrame* f, uint32_t bpp) {
  // Rows start linesize bytes apart but only width * bpp bytes are copied, 128 for 32 pixels of 4
  // bytes, so padding never enters a comparison.
  Bytes b;
  for (uint32_t y = 0; y < f->height; ++y)
    b.insert(b.end(), f->data[0] + y * f->linesize[0], f->data[0] + y * f->linesize[0] + f->width * bpp);
  return b;
}

TEST_F(PngRead, HeaderProbe) {
  // The palette file has transparency but reports has_alpha 0 and one channel: its pixels are
  // indices, and the alpha values sit in a separate tRNS chunk.
  const struct {
    const char* name;
    uint32_t depth, channels;
    uint8_t alpha, palette;
  } cases[] = {
      {"rgb24.png", 8, 3, 0, 0}, {"rgba.png", 8, 4, 1, 0}, {"rgba64be.png", 16, 4, 1, 0},
      {"gray.png", 8, 1, 0, 0},  {"pal8.png", 8, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PngHeaderInfo info{};
    image_file_read_png_header(path(c.name), &info);
    EXPECT_EQ(info.width, kW);
    EXPECT_EQ(info.height, kH);
    EXPECT_EQ(info.bit_depth, c.depth);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.has_alpha, c.alpha);
    EXPECT_EQ(info.is_palette, c.palette);
  }
}

TEST_F(PngRead, FfmpegFilesLoadWithTheirPixels) {
  const Bytes rgba64 = reference("rgba64be.png", "rgba64le");
  Bytes rgba64_high;  // what stripping to 8 bits keeps: the high byte
  // Samples are little-endian here, so the high bytes are at the odd offsets: 0x12AB is stored as
  // AB 12 and leaves 12. Rounding to 8 bits instead of stripping would not match.
  for (size_t i = 1; i < rgba64.size(); i += 2) rgba64_high.push_back(rgba64[i]);
  // Opaque files: ffmpeg's RGBA decode has alpha 255 where we write the filler 255.
  const struct {
    // sixteen permits 16-bit output but does not force it: the same 16-bit file loads as RGBA16 or
    // RGBA8 depending on the flag.
    const char* name;
    bool sixteen;
    PixFmt fmt;
    Bytes want;
  } cases[] = {
      {"rgb24.png", false, PIX_FMT_PACKED_RGBX8, reference("rgb24.png", "rgba")},
      {"rgba.png", false, PIX_FMT_PACKED_RGBA8, reference("rgba.png", "rgba")},
      {"gray.png", false, PIX_FMT_PACKED_RGBX8, reference("gray.png", "rgba")},
      {"pal8.png", false, PIX_FMT_PACKED_RGBX8, reference("pal8.png", "rgba")},  // tRNS in the 4th byte
      {"rgba64be.png", true, PIX_FMT_PACKED_RGBA16_LE, rgba64},
      {"rgba64be.png", false, PIX_FMT_PACKED_RGBA8, rgba64_high},
      {"rgb24.png", true, PIX_FMT_PACKED_RGBX8, reference("rgb24.png", "rgba")},  // 8-bit file stays 8-bit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.sixteen ? " 16 allowed" : ""));
    VideoFrame* f = nullptr;
    ASSERT_EQ(load(path(c.name), c.sixteen, &f), "");
    EXPECT_EQ(f->pix_fmt, c.fmt);
    EXPECT_EQ(f->width, kW);
    EXPECT_EQ(f->height, kH);
    EXPECT_EQ(f->status_flags, 0u);
    const uint32_t bpp = c.fmt == PIX_FMT_PACKED_RGBA16_LE ? 8 : 4;
    EXPECT_EQ(rows_of(f, bpp), c.want);
    video_frame_free(&f);
  }
  // The palette's transparency reached the pixels.
  VideoFrame* pal = nullptr;
  ASSERT_EQ(load(path("pal8.png"), false, &pal), "");
  // Pixel 0 lies in the transparent left half. The last pixel of the row has its fourth byte at 31
  // * 4 + 3 = 127 and is opaque. The format is RGBX, yet that byte carries real alpha.
  EXPECT_EQ(pal->data[0][3], 0);
  EXPECT_EQ(pal->data[0][(kW - 1) * 4 + 3], 255);
  video_frame_free(&pal);
}

// CRC-32 of PNG chunks.
uint32_t crc32_of(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // Works through one bit at a time, lowest first. 0u - (c & 1) is all ones when the low bit is
    // set and zero otherwise, so the polynomial is applied only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// The file with its header claiming w x h (the picture data left as it is).
Bytes with_size(Bytes png, uint32_t w, uint32_t h) {
  // Width is at bytes 16 to 19 and height at 20 to 23, both big-endian: 40000 becomes 00 00 9C 40.
  // The file is taken by value, so the caller's good copy is unchanged.
  for (int b = 0; b < 4; ++b) {
    png[16 + b] = static_cast<uint8_t>(w >> (24 - 8 * b));
    png[20 + b] = static_cast<uint8_t>(h >> (24 - 8 * b));
  }
  // The checksum at bytes 29 to 32 must match the new header, otherwise the file would be refused
  // for a bad CRC and the size would never be tested.
  const uint32_t crc = crc32_of(png.data() + 12, 17);  // "IHDR" and its 13 bytes
  for (int b = 0; b < 4; ++b) png[29 + b] = static_cast<uint8_t>(crc >> (24 - 8 * b));
  return png;
}

TEST_F(PngRead, LoaderErrors) {
  const Bytes png = read_file(path("rgb24.png"));
  // Five bytes are fewer than the 8-byte PNG signature, so not even the file type can be
  // confirmed.
  write_file(path("five.png"), Bytes(png.begin(), png.begin() + 5));
  // Far more pixels than the data could hold: refused before the picture is allocated.
  write_file(path("huge.png"), with_size(png, 40000, 40000));
  PngHeaderInfo huge{};
  // The probe returns the claimed size, which shows that the altered header is itself accepted. At
  // 4 bytes per pixel the picture would need 6,400,000,000 bytes, more than 32 bits can count.
  image_file_read_png_header(path("huge.png"), &huge);
  EXPECT_EQ(huge.width, 40000u);  // a plane of that size could not even be made
  write_file(path("truncated.png"), Bytes(png.begin(), png.begin() + png.size() / 2));
  // Kept in a variable because the path appears both as the input and inside the expected message.
  // Error 2 is ENOENT.
  const std::string missing = path("missing.png");
  const struct {
    std::string file, error;
  } cases[] = {
      {path("five.png"), "Fail to read png 3"},
      {path("picture.jpg"), "Fail to read png 3"},
      {missing, "Can't open file : " + missing + ". Error : 2. No such file or directory"},
      {path("truncated.png"), "Error reading png file"},
      {path("huge.png"), "Error reading png file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    VideoFrame* f = nullptr;
    std::string printed;
    EXPECT_EQ(load(c.file, false, &f, &printed), c.error);
    // Still null because load assigns the frame only on success, so there is nothing to free. The
    // printed line is required for every failure, including a file that cannot be opened.
    EXPECT_EQ(f, nullptr);
    EXPECT_NE(printed.find("ERROR decoding png file\n"), std::string::npos);
  }
}

// The decode filter on bytes held in memory of exactly their size, so that a read past
// the end shows under AddressSanitizer.
struct Decode {
  VideoFilterPtr filter;
  VideoFrame* in = video_frame_alloc();
  Bytes bytes;
  Decode(const Bytes& b, uint32_t w, uint32_t h, PixFmt fmt, bool alpha)
      : filter(filter_png_decode_create({w, h, fmt, alpha})), bytes(b) {
    // The frame is wrapped around this object's own copy of the data, so bytes must not be resized
    // afterwards.
    video_frame_wrap_buffer(in, bytes.data(), static_cast<uint32_t>(bytes.size()), VIDEO_DATA_PNG);
    filter->inputs[0] = in;
  }
  // The destructor body runs before the members are destroyed, so bytes still exists while the
  // frame that wraps it is freed.
  ~Decode() { video_frame_free(&in); }
  std::string run() {
    testing::internal::CaptureStdout();
    std::string error;
    try {
      filter->process(filter.get());
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    // The printed text is dropped, but the call is needed to end the capture; gtest allows only
    // one at a time, and run is called twice on one object.
    testing::internal::GetCapturedStdout();
    return error;
  }
};

TEST_F(PngRead, DecodeFilterErrorsAndStatus) {
  const Bytes png = read_file(path("rgb24.png"));
  const Bytes jpeg = read_file(path("picture.jpg"));
  // Cutting 30 bytes removes the 12-byte IEND chunk and 18 bytes before it, so the header is good
  // and the failure comes late. The resolution row uses an intact 32 x 16 file with a 64 x 64
  // configuration, and has a status of its own.
  const struct {
    const char* name;
    Bytes bytes;
    uint32_t w, h;
    std::string error;
    uint32_t status;
  } cases[] = {
      {"five bytes", Bytes(png.begin(), png.begin() + 5), kW, kH, "Failed to read png (Invalid filesize (< 8))",
       VIDEO_FRAME_STATUS_CORRUPT},
      {"jpeg", jpeg, kW, kH, "Failed to read png (Not a png file)", VIDEO_FRAME_STATUS_CORRUPT},
      {"signature only", Bytes(png.begin(), png.begin() + 8), kW, kH, "Error reading png file",
       VIDEO_FRAME_STATUS_CORRUPT},
      {"truncated", Bytes(png.begin(), png.end() - 30), kW, kH, "Error reading png file", VIDEO_FRAME_STATUS_CORRUPT},
      {"resolution", png, 64, 64, "Fail to decode png image (Resolution mismatch)", VIDEO_FRAME_STATUS_WRONG_SIZE},
      {"good", png, kW, kH, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decode d(c.bytes, c.w, c.h, PIX_FMT_PACKED_RGBX8, false);
    d.in->frame_number = 8;
    EXPECT_EQ(d.run(), c.error);
    // Unlike the returned error text, the output frame exists on failure too. It carries the
    // status and the input's frame number, so a bad picture still has its place in the sequence.
    ASSERT_NE(d.filter->output, nullptr);
    EXPECT_EQ(d.filter->output->status_flags, c.status);
    EXPECT_EQ(d.filter->output->frame_number, 8u);
  }
  Decode wrong(png, kW, kH, PIX_FMT_PACKED_RGBX8, false);
  // The bytes are a good PNG; only the label is wrong, so the filter has to check the descriptor
  // and not just the data.
  wrong.in->data_descriptor = VIDEO_DATA_JPEG;
  EXPECT_EQ(wrong.run(), "Invalid data descriptor");
}

TEST_F(PngRead, AlphaMismatchIsNotedWithoutStopping) {
  // Transparency from a palette counts as alpha here, so pal8.png raises no note when alpha is
  // expected, although the header probe reports has_alpha 0 for it.
  const struct {
    const char* name;
    bool expected;
    const char* text;
  } cases[] = {
      {"rgb24.png", true, "Alpha channel mismatch (No alpha found)"},
      {"rgba.png", false, "Alpha channel mismatch (Alpha found)"},
      {"pal8.png", true, ""},
      {"rgba.png", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decode d(read_file(path(c.name)), kW, kH, PIX_FMT_PACKED_RGBA8, c.expected);
    EXPECT_EQ(d.run(), "");
    // EXPECT_STREQ treats a null pointer and "" as different, so error_text must point to an empty
    // string when there is nothing to note.
    EXPECT_STREQ(d.filter->error_text, c.text);
  }
}

TEST_F(PngRead, TakenFrameBelongsToTheCaller) {
  Decode d(read_file(path("rgba.png")), kW, kH, PIX_FMT_PACKED_RGBA8, true);
  ASSERT_EQ(d.run(), "");
  // Taking the frame clears the filter's output and passes ownership on, so the test frees it at
  // the end.
  VideoFrame* taken = filter_png_decode_take_frame(d.filter.get());
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(d.filter->output, nullptr);
  ASSERT_EQ(d.run(), "");  // decodes into a new frame
  // The taken frame is still allocated, so a new frame cannot have its address. Equal pixels
  // afterwards show that the second decode was complete and left the first frame intact.
  EXPECT_NE(d.filter->output, taken);
  EXPECT_EQ(rows_of(d.filter->output, 4), rows_of(taken, 4));
  video_frame_free(&taken);
}

}  // namespace
