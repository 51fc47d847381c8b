// Opening a movie as the player does (extension, codec, frame count, picture size), the
// rate interpretation modes and the information texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "fixtures/temp_dir.h"
#include "hap_movie.h"
#include "playback/file/file_to_play.h"

namespace {

using namespace pelmo::testing;

// The variant a codec names; HAP for any other codec.
const HapVariant& variant_of(const std::string& fourcc) {
  // The first match wins, so the order of kHapVariants matters only if two entries share a fourcc.
  for (const HapVariant& v : kHapVariants)
    if (fourcc == v.fourcc) return v;
  // With "avc1" the track keeps that codec name while its samples are built as frames of the first
  // variant, so only the declared codec differs from a playable movie.
  return kHapVariants[0];
}

// Three small HAP frames of the picture the header declares.
MovVideoTrack small_hap_track(const char* fourcc = "Hap1", uint16_t width = 64, uint16_t height = 32) {
  MovVideoTrack t;
  t.codec = fourcc;
  t.width = width;
  t.height = height;
  // The loop index goes in as the last argument, so each of the three frames is built from a
  // different value. A fourcc that is no variant falls back in variant_of, so the call has a
  // variant to work with for it too.
  for (uint32_t i = 0; i < 3; ++i) t.frames.push_back(hap_variant_frame(variant_of(fourcc), width, height, 1, i));
  return t;
}

// Returns the full path so that a call can stand directly in a case table or in the FileToPlay
// constructor. The TempDir has to outlive every use of that path.
std::string write_movie(const TempDir& dir, const std::string& name, const MovSpec& spec) {
  const std::string path = dir.file(name);
  mov_write(path, spec);
  return path;
}

MovSpec with_video(const MovVideoTrack& t) {
  MovSpec spec;
  spec.video.push_back(t);
  return spec;
}

// The cases follow the order of the checks: path, extension, loading, duration, codec, picture
// size, first frame. Where a movie would fail two of them, the expected text tells which check
// comes first.
TEST(FileToPlayOpen, ChecksOfTheImport) {
  TempDir dir;
  const MovSpec hap = with_video(small_hap_track());
  MovVideoTrack avc = small_hap_track("avc1");
  MovVideoTrack avc_empty = avc;
  // The time table now lists zero samples of duration 1000. The codec is still unsupported, yet
  // "Invalid duration" is expected, so the duration has to be checked before the codec.
  avc_empty.stts = {{0, 1000}};
  MovVideoTrack no_width = small_hap_track("Hap1", 0, 32);
  MovVideoTrack no_height = small_hap_track("HapY", 64, 0);
  MovVideoTrack damaged_first = small_hap_track();
  // Only the first sample is replaced; the headers stay valid, so opening passes the codec and
  // size checks and fails when it reads this frame.
  damaged_first.frames[0] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

  // Building the table writes the movies. The "e.MP4" and "movie" paths are never written: their
  // rows expect the extension error, so the extension must be judged before the file is opened.
  const struct {
    std::string name;
    std::string path;
    std::string error;  // prefix; empty: opens
  } cases[] = {
      {"lower case", write_movie(dir, "a.mov", hap), ""},
      {"upper case", write_movie(dir, "b.MOV", hap), ""},
      {"mixed case", write_movie(dir, "c.MoV", hap), ""},
      {"mp4", write_movie(dir, "d.mp4", hap), "Unsupported extension (mp4)"},
      {"spelling kept", dir.file("e.MP4"), "Unsupported extension (MP4)"},
      {"no extension", dir.file("movie"), "Unsupported extension ()"},
      {"no path", "", "No filepath"},
      {"missing file", dir.file("missing.mov"), "Error loading file (Can't open file : "},
      {"not a movie", write_movie(dir, "text.mov", MovSpec{}), "Error loading file ("},
      {"other codec", write_movie(dir, "avc.mov", with_video(avc)), "Unsupported codec"},
      {"other codec, no frames", write_movie(dir, "avc0.mov", with_video(avc_empty)), "Invalid duration"},
      {"width 0", write_movie(dir, "w0.mov", with_video(no_width)), "Invalid resolution (0 x 32)"},
      {"height 0", write_movie(dir, "h0.mov", with_video(no_height)), "Invalid resolution (64 x 0)"},
      {"first frame damaged", write_movie(dir, "bad.mov", with_video(damaged_first)), "Error read first frame ("},
  };
  // Cuts the movie to 4 bytes, less than the 8 bytes of size and type that start a QuickTime atom.
  // It has to come after the table, whose initialiser writes the file, and before the loop that
  // opens it.
  std::filesystem::resize_file(dir.file("text.mov"), 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    FileToPlay file(c.path);
    // Both captures end before any assertion: ASSERT_TRUE leaves the test at once, and googletest
    // accepts only one capture of a stream at a time, so one left open would abort the next.
    testing::internal::GetCapturedStdout();
    const std::string log = testing::internal::GetCapturedStderr();
    if (c.error.empty()) {
      EXPECT_FALSE(file.error().has_value()) << *file.error();
      EXPECT_EQ(file.get_duration_f(), 3u);
    } else {
      ASSERT_TRUE(file.error().has_value());
      // rfind with position 0 can match only at the start, which makes this a prefix test; the
      // rest of a message, such as a path, may vary.
      EXPECT_EQ(file.error()->rfind(c.error, 0), 0u) << *file.error();
    }
    if (c.name == "other codec") {
      // The log prints the codec as a number: the letters of "avc1" read as a big-endian 32-bit
      // value, 0x61766331, are 1635148593.
      EXPECT_NE(log.find("Codec unsupported : 1635148593"), std::string::npos) << log;
    }
    if (c.name == "missing file") {
      EXPECT_NE(log.find("Error loading file : Can't open file : "), std::string::npos) << log;
    }
  }
}

// A movie whose header declares another picture than its first frame holds is damaged: a
// 640 x 360 movie whose track header and sample description claim 65535 x 65535 is refused
// at opening from the sizes its sections declare, nothing of the claimed size allocated.
TEST(FileToPlayOpen, AFirstFrameThatIsNotThePictureOfTheHeaderIsRefused) {
  TempDir dir;
  const auto frame = [](const char* fourcc, uint32_t width, uint32_t height, uint32_t chunks = 1) {
    return hap_variant_frame(variant_of(fourcc), width, height, chunks, 1);
  };
  // Builds one texture on its own, so that a frame can combine textures of different pictures. A
  // 64 x 32 picture has 16 x 8 = 128 blocks, at 8 bytes each 1024 bytes, while 32 x 32 has 64
  // blocks and 512 bytes: the two sizes in the log line of the small alpha case.
  const auto texture = [](uint8_t format, uint32_t width, uint32_t height, uint32_t block_bytes) {
    HapTextureOptions o;
    o.format = format;
    o.compressor = 0xB;
    return hap_write_texture(hap_test_blocks(width, height, block_bytes, 1), o);
  };
  // HAP Q Alpha whose alpha texture is of a smaller picture than its colour texture.
  const Bytes small_alpha = hap_write_frame({texture(0xF, 64, 32, 16), texture(0x1, 32, 32, 8)});
  // An honest 8K movie: blocks of zeros, which snappy keeps small.
  HapTextureOptions snappy;
  snappy.compressor = 0xB;
  // 2048 x 1080 blocks of 8 bytes make 17694720 bytes, the full size for the declared picture, so
  // the size check must let this movie open.
  const Bytes large = hap_write_texture(Bytes(size_t{8192 / 4} * (4320 / 4) * 8, 0), snappy);

  // The expected sizes count 4 x 4 blocks, with each side rounded up. 640 x 360 gives 160 x 90
  // blocks of 8 bytes, 115200 in all; 638 x 358 gives the same and opens, while 641 needs 161
  // columns and is refused. 65535 gives 16384 blocks a side: 2147483648 bytes at 8 a block, and
  // 4294967296 at 16, one more than 32 bits can hold, so the size has to be computed in 64 bits.
  const struct {
    std::string name;
    const char* fourcc;
    uint16_t width, height;  // of the header
    Bytes first_frame;
    std::string error;  // "": opens
    std::string log = "";  // a line the refusal logs
  } cases[] = {
      {"honest", "Hap1", 640, 360, frame("Hap1", 640, 360), ""},
      {"honest, chunked", "HapY", 640, 360, frame("HapY", 640, 360, 4), ""},
      {"honest, two textures", "HapM", 64, 32, frame("HapM", 64, 32), ""},
      {"honest 8K", "Hap1", 8192, 4320, large, ""},
      {"rounded up to blocks", "Hap1", 638, 358, frame("Hap1", 640, 360), ""},
      {"header claims 65535 x 65535", "Hap1", 65535, 65535, frame("Hap1", 640, 360),
       "Error read first frame (not a 65535 x 65535 picture)",
       "First frame : texture 0 of 115200 bytes, 2147483648 expected for 65535 x 65535"},
      {"chunked, beyond 32-bit planes", "HapY", 65535, 65535, frame("HapY", 640, 360, 4),
       "Error read first frame (not a 65535 x 65535 picture)",
       "First frame : texture 0 of 230400 bytes, 4294967296 expected for 65535 x 65535"},
      {"one block wider", "Hap1", 641, 360, frame("Hap1", 640, 360),
       "Error read first frame (not a 641 x 360 picture)"},
      {"header smaller than the frame", "Hap1", 320, 180, frame("Hap1", 640, 360),
       "Error read first frame (not a 320 x 180 picture)"},
      {"second texture of another size", "HapM", 64, 32, small_alpha,
       "Error read first frame (not a 64 x 32 picture)", "First frame : texture 1 of 512 bytes, 1024 expected"},
      {"one texture of two", "HapM", 64, 32, frame("HapY", 64, 32),
       "Error read first frame (not the movie's HAP variant)",
       "First frame : 1 texture(s) of descriptor 15, the movie's codec needs 2 of descriptor 16"},
      {"another variant", "Hap5", 64, 32, frame("HapY", 64, 32),
       "Error read first frame (not the movie's HAP variant)"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The 8 x 8 frames are placeholders, replaced below. Building the track at the header's size
    // would make three frames of 2 GiB or more for the 65535 x 65535 rows.
    MovVideoTrack t = small_hap_track(c.fourcc, 8, 8);
    t.width = c.width;
    t.height = c.height;
    t.frames = {c.first_frame};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The counter gives each row a file of its own in the shared directory.
    FileToPlay file(write_movie(dir, std::to_string(n++) + ".mov", with_video(t)));
    testing::internal::GetCapturedStdout();
    const std::string log = testing::internal::GetCapturedStderr();
    // Compares the whole message, not a prefix, so the picture size quoted in it is checked too.
    EXPECT_EQ(file.error().value_or(""), c.error);
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
  }
}

// Walks one open movie through the modes. The setter returns whether the mode changed; the
// rational, rounded and float rates and the duration must all follow it, while the source rate
// stays. Modes 10 and 1000 give 24000/1001, the same as mode 1.
TEST(FileToPlayOpen, FrameRateModes) {
  TempDir dir;
  FileToPlay file(write_movie(dir, "a.mov", with_video(small_hap_track())));  // 25 fps
  ASSERT_FALSE(file.error());
  const struct {
    FpsInterpretMode mode;
    PelRational rat;
    int32_t rounded;
  } rows[] = {
      {0, {25, 1}, 25},      {1, {24000, 1001}, 24}, {2, {24, 1}, 24},      {3, {25, 1}, 25},
      {4, {30000, 1001}, 30}, {5, {30, 1}, 30},      {6, {48, 1}, 48},      {7, {50, 1}, 50},
      {8, {60000, 1001}, 60}, {9, {60, 1}, 60},      {10, {24000, 1001}, 24}, {1000, {24000, 1001}, 24},
  };
  // Mode 0, the file's own rate, is already in force after opening, so asking for it changes
  // nothing.
  EXPECT_FALSE(file.set_new_fps_mode(0));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mode);
    // Skips the first row, whose mode is already set; its setter would return false.
    if (row.mode != file.get_fps_mode()) {
      EXPECT_TRUE(file.set_new_fps_mode(row.mode));
    }
    EXPECT_FALSE(file.set_new_fps_mode(row.mode));
    EXPECT_EQ(file.get_fps_rat().num, row.rat.num);
    EXPECT_EQ(file.get_fps_rat().den, row.rat.den);
    EXPECT_EQ(file.get_fps_int(), row.rounded);
    EXPECT_FLOAT_EQ(file.get_fps_float(), float(double(row.rat.num) / row.rat.den));
    // The expectation divides by the float rate, not by the rational. For 30000/1001 the float
    // differs from the exact quotient by more than EXPECT_DOUBLE_EQ tolerates.
    EXPECT_DOUBLE_EQ(file.get_duration_sec(), 3.0 / double(file.get_fps_float()));
    // The file's own rate never changes.
    EXPECT_EQ(file.get_fps_rat_src_file().num, 25u);
    EXPECT_FLOAT_EQ(file.get_fps_float_src_file(), 25.0f);
  }
}

// The function is static and needs no movie: it turns a frame count into a timecode at a given
// rate. Without drop, 107892 frames at a nominal 30 are 3596 s and 12 frames, hence 00:59:56:12.
TEST(FileToPlayText, StartTimecode) {
  const struct {
    uint32_t offset;
    PelRational fps;
    // Drop frame skips labels, not frames: two at the start of each minute, four at 60 fps, except
    // every tenth minute. Frame 1800 is therefore labelled 00;01;00;02, and ten minutes hold 18000
    // - 9 x 2 = 17982 frames. The separators become semicolons.
    bool drop;
    const char* text;
  } rows[] = {
      {107892, {30000, 1001}, true, "01;00;00;00"},
      {86400, {24, 1}, false, "01:00:00:00"},
      {0, {25, 1}, false, "00:00:00:00"},
      {1800, {30000, 1001}, true, "00;01;00;02"},
      {17982, {30000, 1001}, true, "00;10;00;00"},
      {215784, {60000, 1001}, true, "01;00;00;00"},
      {107892, {30000, 1001}, false, "00:59:56:12"},
      {90000 + 24, {25, 1}, false, "01:00:00:24"},
      {24 * 3600 * 24 + 5, {24, 1}, false, "00:00:00:05"},  // wraps at 24 hours
      {1000, {0, 1}, false, "00:16:40:00"},                 // a rate of 0 counts frames as seconds
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FileToPlay::start_tc_str(row.offset, row.fps, row.drop), row.text) << row.offset;
  }
}

// Below 1000 the value is a whole number, cut down: 999 bits are 124.875 bytes, shown as 124. The
// unit is picked before rounding to two decimals, so 999999 bits show as 1000.00 kbits/s. For
// bytes it is picked after dividing by 8, so 1000000000 bits are 125.00 MB/s.
TEST(FileToPlayText, RatesAndSizes) {
  const struct {
    uint64_t bits;
    const char* in_bits;
    const char* in_bytes;
  } rates[] = {
      {0, "0 bits/s", "0 B/s"},
      {999, "999 bits/s", "124 B/s"},
      {1000, "1.00 kbits/s", "125 B/s"},
      {8000, "8.00 kbits/s", "1.00 kB/s"},
      {999999, "1000.00 kbits/s", "125.00 kB/s"},
      {207360000, "207.36 Mbits/s", "25.92 MB/s"},
      {1000000000, "1.00 Gbits/s", "125.00 MB/s"},
      {12000000000, "12.00 Gbits/s", "1.50 GB/s"},
  };
  for (const auto& r : rates) {
    EXPECT_EQ(FileToPlay::rate_str(r.bits, true), r.in_bits);
    EXPECT_EQ(FileToPlay::rate_str(r.bits, false), r.in_bytes);
  }
  const struct {
    uint64_t size;
    // The base sets both the divisor and the threshold: 1000 bytes stay "1000 Bytes" here but
    // become 1.00 kB in units of 1000.
    const char* units_1024;
    const char* units_1000;
  } sizes[] = {
      {0, "0 Bytes", "0 Bytes"},
      {999, "999 Bytes", "999 Bytes"},
      {1000, "1000 Bytes", "1.00 kB"},
      {1023, "1023 Bytes", "1.02 kB"},
      {1024, "1.00 kiB", "1.02 kB"},
      {1048576, "1.00 MiB", "1.05 MB"},
      {1073741824, "1.00 GiB", "1.07 GB"},
      {5000000000, "4.66 GiB", "5.00 GB"},
  };
  for (const auto& s : sizes) {
    EXPECT_EQ(FileToPlay::size_str(s.size, true), s.units_1024);
    EXPECT_EQ(FileToPlay::size_str(s.size, false), s.units_1000);
  }
}

TEST(FileToPlayText, InformationOfAMovie) {
  TempDir dir;
  MovSpec spec = with_video(small_hap_track("Hap1", 1920, 1080));
  MovTimecodeTrack tc;
  tc.start_frame = 107892;
  // With this flag set, the movie reports drop frame and its timecode uses semicolons. The track
  // runs at 30000/1001 while the video runs at 25 fps.
  tc.flags = 1;
  tc.timescale = 30000;
  tc.frame_duration = 1001;
  tc.nb_frames = 30;
  spec.timecode.push_back(tc);
  spec.udta.push_back(mov_pely(1, 0, 1, 1280, 720, 320, 180));
  // The name holds a space, a second dot and an upper case extension, which the name checks below
  // rely on.
  FileToPlay file(write_movie(dir, "Show Clip.v2.MOV", spec));
  ASSERT_FALSE(file.error());

  EXPECT_EQ(file.get_codec_str_for_info(), "HAP (1 chunk)");
  EXPECT_EQ(file.get_hap_descriptor(), VIDEO_DATA_HAP);
  // The bandwidth is that of the uncompressed textures: 480 x 270 blocks of 8 bytes are 1036800
  // bytes a frame, times 8 bits and 25 fps, 207360000 bits/s.
  EXPECT_EQ(file.get_gpu_bandwidth_str(true), "207.36 Mbits/s");
  EXPECT_EQ(file.get_gpu_bandwidth_str(false), "25.92 MB/s");
  EXPECT_TRUE(file.is_multiple_4());
  EXPECT_EQ(file.get_alpha_str_for_info(), "Alpha : No");
  EXPECT_FALSE(file.is_variable_fps());
  EXPECT_TRUE(file.get_mov_parser_warning().empty());

  EXPECT_TRUE(file.have_crop_box_metadata());
  EXPECT_EQ(file.get_crop_box_arr_str_for_info(),
            (std::vector<std::string>{"   Display window : 1280 x 720 px",
                                      "   Origin file data (Top Left) : 320 x 180 px"}));

  EXPECT_TRUE(file.have_timecode());
  EXPECT_TRUE(file.is_drop_frame_tc());
  EXPECT_EQ(file.get_timecode_offset(), 107892u);
  EXPECT_EQ(file.get_str_start_tc(), "01;12;00;20");  // counted at the file's 25 fps
  // Mode 4 is 30000/1001, the timecode track's own rate. The stored offset stays 107892; only its
  // text is counted anew, and now gives exactly one hour.
  file.set_new_fps_mode(4);
  EXPECT_EQ(file.get_str_start_tc(), "01;00;00;00");

  EXPECT_EQ(file.get_basename(), "Show Clip.v2.MOV");
  // Only the last extension goes; the ".v2" before it is part of the name.
  EXPECT_EQ(file.get_basename_no_ext(), "Show Clip.v2");
  EXPECT_EQ(file.get_filepath(), dir.file("Show Clip.v2.MOV"));
  const uint64_t size = std::filesystem::file_size(dir.file("Show Clip.v2.MOV"));
  EXPECT_EQ(file.get_filesize_str(true), FileToPlay::size_str(size, true));
  // Bytes of the three frames over their 0.12 s.
  uint64_t frame_bytes = 0;
  // Only the samples count, not the headers around them, so this sum is smaller than the file
  // size.
  for (const auto& f : spec.video[0].frames) frame_bytes += f.size();
  // Three frames at the file's own 25 fps last 0.12 s. Mode 4 is still set here, so the bitrate
  // must not follow the interpreted rate.
  const double bitrate = frame_bytes * 8 / 0.12;
  EXPECT_NEAR(file.get_video_bitrate_bits_by_s(), bitrate, bitrate * 1e-6);  // a 32-bit float

  // Sizes not a multiple of 4 are rounded up for the textures.
  FileToPlay odd(write_movie(dir, "odd.mov", with_video(small_hap_track("HapY", 30, 18))));
  ASSERT_FALSE(odd.error());
  EXPECT_FALSE(odd.is_multiple_4());
  EXPECT_EQ(odd.get_width_multiple_4(), 32u);
  EXPECT_EQ(odd.get_height_multiple_4(), 20u);
  EXPECT_FALSE(odd.have_crop_box_metadata());
  EXPECT_TRUE(odd.get_crop_box_arr_str_for_info().empty());
  EXPECT_FALSE(odd.have_timecode());
  EXPECT_EQ(odd.get_str_start_tc(), "00:00:00:00");
}

// Each row gives the codec text, alpha text and descriptor for one mix of fourcc, depth and
// metadata. An alpha mark in the metadata adds its kind only where the codec has alpha: HapY
// carries one and still says "No".
TEST(FileToPlayText, CodecsAndAlpha) {
  TempDir dir;
  const struct {
    const char* fourcc;
    // Decides the alpha of Hap7, whose two rows differ only here: 24 gives "No", 32 gives "Yes".
    uint16_t depth;
    std::vector<MovBytes> udta;
    uint32_t chunks;
    const char* codec;
    const char* alpha;
    VideoDataDescriptor descriptor;
  } rows[] = {
      {"Hap1", 24, {}, 1, "HAP (1 chunk)", "Alpha : No", VIDEO_DATA_HAP},
      {"Hap5", 32, {}, 4, "HAPA (4 chunks)", "Alpha : Yes", VIDEO_DATA_HAP_ALPHA},
      {"Hap5", 32, {mov_pely(1, 1, 0)}, 1, "HAPA (1 chunk)", "Alpha : Yes (Premultiply)", VIDEO_DATA_HAP_ALPHA},
      {"HapY", 24, {mov_pely(1, 1, 0)}, 2, "HAPQ (2 chunks)", "Alpha : No", VIDEO_DATA_HAP_Q},
      {"HapM", 32, {mov_pely(1, 2, 0)}, 1, "HAPQAlpha (1 chunk)", "Alpha : Yes (Straight)", VIDEO_DATA_HAP_Q_ALPHA},
      {"HapA", 8, {}, 1, "HAP Alpha Only (1 chunk)", "Alpha : No", VIDEO_DATA_HAP_ALPHA_ONLY},
      {"Hap7", 24, {}, 1, "HAPR (1 chunk)", "Alpha : No", VIDEO_DATA_HAP_R},
      {"Hap7", 32, {}, 1, "HAPR (1 chunk)", "Alpha : Yes", VIDEO_DATA_HAP_R},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.codec);
    MovVideoTrack t = small_hap_track(row.fourcc);
    t.depth = row.depth;
    // Only frame 0 gets the row's chunk count, the others keep one chunk, so the count in the
    // codec text has to come from the first frame.
    t.frames[0] = hap_variant_frame(variant_of(row.fourcc), t.width, t.height, row.chunks, 0);
    MovSpec spec = with_video(t);
    spec.udta = row.udta;
    FileToPlay file(write_movie(dir, std::to_string(n++) + ".mov", spec));
    ASSERT_FALSE(file.error()) << *file.error();
    EXPECT_TRUE(file.is_hap_codec());
    EXPECT_EQ(file.get_codec_str_for_info(), row.codec);
    EXPECT_EQ(file.get_alpha_str_for_info(), row.alpha);
    EXPECT_EQ(file.get_hap_descriptor(), row.descriptor);
  }
}

TEST(FileToPlayText, ParserWarnings) {
  TempDir dir;
  // Frames with a duration of 0 between others.
  MovVideoTrack vfr = small_hap_track();
  // One frame each of 1000, 0 and 1000 units. The movie still opens, and the zero duration is
  // reported as a warning, not as an error.
  vfr.stts = {{1, 1000}, {1, 0}, {1, 1000}};
  FileToPlay zero(write_movie(dir, "vfr.mov", with_video(vfr)));
  ASSERT_FALSE(zero.error()) << *zero.error();
  EXPECT_EQ(zero.get_mov_parser_warning(), std::vector<std::string>{"File contains frame(s) with invalid duration"});

  // The last frame cut off the end of the file.
  MovSpec cut = with_video(small_hap_track());
  // With the index ahead of the samples, cutting the end of the file damages frame data only; the
  // movie can still be parsed.
  cut.moov_first = true;
  const std::string path = write_movie(dir, "cut.mov", cut);
  // Two bytes are enough to leave the last frame incomplete. It no longer counts, so the duration
  // drops from 3 frames to 2.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 2);
  FileToPlay truncated(path);
  ASSERT_FALSE(truncated.error()) << *truncated.error();
  EXPECT_EQ(truncated.get_mov_parser_warning(), std::vector<std::string>{"Incomplete mov file"});
  EXPECT_EQ(truncated.get_duration_f(), 2u);
}

}  // namespace
