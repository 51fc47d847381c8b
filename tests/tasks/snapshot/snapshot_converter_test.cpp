// The snapshot converter on movies holding an ffmpeg-written HAP Alpha frame: set-up
// errors, the request it builds, names and folders, and the written pictures checked pixel
// by pixel against ffmpeg's own decoding of the frame.
#include "tasks/snapshot/snapshot_converter.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "playback/file/file_to_play.h"
#include "playback/player_video_draw_calc.h"
#include "settings/global_settings.h"
#include "tasks/snapshot/snapshot_background.h"
#include "tasks/snapshot/snapshot_movie.h"

namespace {

using pelmo::SrgbColor;
using pelmo::testing::Bytes;
using pelmo::testing::HapAlphaFrame;
using pelmo::testing::kSnapHeight;
using pelmo::testing::kSnapWidth;
using pelmo::testing::SnapMovieOptions;
using pelmo::testing::TempDir;

// Sets (or unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  // A null value removes the variable for the scope. The previous value is saved first, so that
  // the destructor can put it back.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The text is copied because the pointer from getenv may no longer be valid once the variable
    // is changed.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Restores the earlier state exactly: a variable that was unset becomes unset again and is not
  // left as an empty string.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  // No value means the variable did not exist, which differs from a variable set to an empty text.
  std::optional<std::string> old_;
};

// Decoded pixels, four bytes each, row after row from the top without padding. A default picture
// is 0x0 with no bytes and stands for a failed snapshot.
struct Picture {
  uint32_t width = 0, height = 0;
  Bytes rgba;
  // There is no range check, so callers compare the size first. Widening y to size_t keeps the
  // product from wrapping at 32 bits.
  const uint8_t* at(uint32_t x, uint32_t y) const { return &rgba[(size_t{y} * width + x) * 4]; }
};

// The picture of a written file as ffmpeg decodes it.
Picture decode(const TempDir& dir, const std::string& file) {
  Picture pic;
  // With these options ffprobe prints just the two numbers, such as 64,48, which sscanf then
  // splits; a result other than 2 means there was no usable video stream.
  const auto r = pelmo::testing::run_tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                           "stream=width,height", "-of", "csv=p=0", file});
  EXPECT_EQ(std::sscanf(r.out.c_str(), "%u,%u", &pic.width, &pic.height), 2) << r.out;
  const std::string raw = dir.file("decoded.rgba");
  // Each decode in a test uses the same raw file name, so an old file is removed first; otherwise
  // a failed run could hand back the previous picture.
  std::filesystem::remove(raw);
  pelmo::testing::ffmpeg({"-i", file, "-f", "rawvideo", "-pix_fmt", "rgba", raw});
  pic.rgba = pelmo::testing::read_file(raw);
  EXPECT_EQ(pic.rgba.size(), size_t{pic.width} * pic.height * 4);
  return pic;
}

// A JPEG file's pixels, its chroma upsampled by repeating samples: the 10-pixel cells of a
// checkerboard then keep sharp edges, as the encoder's 2x2 chroma blocks never straddle them.
Picture decode_jpeg(const std::string& file) {
  const Bytes bytes = pelmo::testing::read_file(file);
  Picture pic;
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  // The header has to be read first, as its size determines the buffer for the pixels. If it can't
  // be read, the picture stays 0x0 and the caller's size check fails.
  if (tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &subsamp, &colorspace) == 0) {
    pic.width = static_cast<uint32_t>(w);
    pic.height = static_cast<uint32_t>(h);
    pic.rgba.resize(size_t{pic.width} * pic.height * 4);
    // A pitch of 0 tells TurboJPEG that the rows are packed, which matches the layout that
    // Picture::at computes.
    EXPECT_EQ(tjDecompress2(tj, bytes.data(), bytes.size(), pic.rgba.data(), w, 0, h, TJPF_RGBA,
                            TJFLAG_FASTUPSAMPLE | TJFLAG_ACCURATEDCT),
              0);
  }
  tjDestroy(tj);
  return pic;
}

// Clamps to 0..1 and rounds to the nearest byte: 0.25 gives 63.75 + 0.5 = 64.25, so 64. Values
// above 1 do occur, when a colour is added to a bright background without being scaled by its
// alpha.
uint8_t byte_of(float v) {
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>((v > 0 ? v : 0) * 255.0f + 0.49999997f);
}

// The encoded frame is made once for the suite because it takes several ffmpeg runs. Folder,
// settings and view are plain members, so each test starts with fresh ones and may change them
// freely.
class SnapshotConverterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Returning early leaves frame_ null, which is the sign SetUp uses to skip every test.
    if (!pelmo::testing::tool_available("ffmpeg")) return;
    movies_ = new TempDir;
    frame_ = new HapAlphaFrame(pelmo::testing::make_hap_alpha_frame(*movies_));
  }
  // Also right when ffmpeg was not found, as deleting a null pointer does nothing.
  static void TearDownTestSuite() {
    delete frame_;
    delete movies_;
    frame_ = nullptr;
    movies_ = nullptr;
  }
  // Gives every test a custom destination folder of its own, so nothing lands on the real desktop.
  // Quality 100 keeps JPEG losses small enough for the pixel comparison.
  void SetUp() override {
    if (!frame_) GTEST_SKIP() << "no ffmpeg";
    settings.setSnapshot_dst_folder_mode(2);
    settings.setSnapshot_custom_folder_path(out.file("snaps"));
    settings.setSnapshot_jpeg_qual(100);
  }

  // Writes `name` (in a folder of its own) and opens it.
  std::unique_ptr<FileToPlay> open(const std::string& name, const SnapMovieOptions& options = {}) {
    const std::string path = out.file("movies/" + name);
    // Does not fail when the folder exists already, as it does when a test opens a second movie.
    std::filesystem::create_directories(out.file("movies"));
    pelmo::testing::write_snap_movie(path, frame_->sample, options);
    auto file = std::make_unique<FileToPlay>(path);
    // The text after << is evaluated only on failure, so the empty error is not dereferenced when
    // all went well. The same holds for the converter checks below.
    EXPECT_FALSE(file->error()) << *file->error();
    return file;
  }

  // The snapshot of frame 0 as decoded by ffmpeg.
  Picture snapshot(FileToPlay& file) {
    // The converter builds its request from the settings and the view in its constructor, so a
    // test must change both before calling this.
    SnapshotConverter conv(&settings, &file, &view);
    EXPECT_FALSE(conv.error()) << *conv.error();
    conv.process_for_frame(0);
    EXPECT_FALSE(conv.error()) << *conv.error();
    // An empty picture goes back to the caller, whose size checks then fail, instead of an empty
    // path being dereferenced.
    if (conv.error() || !conv.target_path()) return {};
    // JPEG goes through the decoder that repeats chroma samples, since smoothed chroma would blur
    // the checkerboard's edges beyond the tolerance. PNG has no such loss and goes through ffmpeg.
    Picture pic = conv.snapshot_process().render_video_fmt == RENDER_VIDEO_FMT_JPEG ? decode_jpeg(*conv.target_path())
                                                                                   : decode(out, *conv.target_path());
    // Frees the name, so the next snapshot of frame 0 in the same test gets it again without a
    // number.
    std::filesystem::remove(*conv.target_path());
    return pic;
  }

  static TempDir* movies_;
  static HapAlphaFrame* frame_;
  TempDir out;
  GlobalSettings settings;
  PlayerVideoDrawCalcC view;
};

TempDir* SnapshotConverterTest::movies_ = nullptr;
HapAlphaFrame* SnapshotConverterTest::frame_ = nullptr;

TEST_F(SnapshotConverterTest, MissingArguments) {
  auto file = open("clip.mov");
  // All three arguments are missing here, and the settings are the ones reported: they are checked
  // first. The next two calls each leave out just one argument.
  EXPECT_EQ(SnapshotConverter(nullptr, nullptr, nullptr).error(), "Internal error (Settings)");
  EXPECT_EQ(SnapshotConverter(&settings, nullptr, &view).error(), "Internal error (File)");
  SnapshotConverter no_renderer(&settings, file.get(), nullptr);
  EXPECT_EQ(no_renderer.error(), "Internal error (Renderer)");
  EXPECT_FALSE(no_renderer.target_folder());
  // Nothing is rendered after a failed set-up; the first error stays.
  no_renderer.process_for_frame(0);
  EXPECT_EQ(no_renderer.error(), "Internal error (Renderer)");
  EXPECT_FALSE(no_renderer.target_path());
}

TEST_F(SnapshotConverterTest, ClampsTheOutputSizeAndQuality) {
  EXPECT_EQ(SnapshotConverter::check_dst_dim(0), 4u);
  EXPECT_EQ(SnapshotConverter::check_dst_dim(3), 4u);
  EXPECT_EQ(SnapshotConverter::check_dst_dim(4), 4u);
  EXPECT_EQ(SnapshotConverter::check_dst_dim(5), 5u);
  EXPECT_EQ(SnapshotConverter::check_dst_dim(65535), 65535u);
  EXPECT_EQ(SnapshotConverter::check_dst_dim(70000), 65535u);
  // 2^32 cut to 32 bits would be 0 and come out as 4, so this proves that the clamp works on the
  // full 64-bit value.
  EXPECT_EQ(SnapshotConverter::check_dst_dim(uint64_t{1} << 32), 65535u);

  auto file = open("clip.mov");
  struct Case {
    // The first line holds the settings given, the second the request expected. In the first row 3
    // x 70000 at quality 0 becomes 4 x 65535 at quality 1.
    uint64_t width, height, quality, format, scale_mode;
    uint32_t dst_width, dst_height, jpeg_quality, video_fmt, dst_scale_mode;
  };
  const Case cases[] = {
      {3, 70000, 0, 0, 1, 4, 65535, 1, 12, 1},
      {1920, 1080, 150, 0, 2, 1920, 1080, 100, 12, 2},
      {640, 0, 55, 0, 0, 640, 4, 55, 12, 0},
      {640, 360, 55, 1, 9, 640, 360, 55, 13, 0},  // PNG; an unknown scale mode is the source size
      {640, 360, 55, 7, 0, 640, 360, 100, 12, 0},  // an unknown format keeps JPEG at 100
  };
  for (const Case& c : cases) {
    settings.setSnapshot_scale_width(c.width);
    settings.setSnapshot_scale_height(c.height);
    settings.setSnapshot_jpeg_qual(c.quality);
    settings.setSnapshot_format(c.format);
    settings.setSnapshot_scale_mode(c.scale_mode);
    SnapshotConverter conv(&settings, file.get(), &view);
    ASSERT_FALSE(conv.error()) << *conv.error();
    const PlayerRenderLayoutParams& p = conv.snapshot_process();
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(p.dst_width, c.dst_width);
    EXPECT_EQ(p.dst_height, c.dst_height);
    EXPECT_EQ(p.render_video_fmt, c.video_fmt);
    EXPECT_EQ(p.scale_mode, c.dst_scale_mode);
    // Quality is compared for JPEG only; the figure in the PNG row is never looked at.
    if (c.video_fmt == 12) {
      EXPECT_EQ(p.jpeg_quality, c.jpeg_quality);
    }
    // The source fields come from the movie, so they are the same for every row of settings.
    EXPECT_EQ(p.src_data_format, render_fourcc("Hap5"));
    EXPECT_EQ(p.src_width, kSnapWidth);
    EXPECT_EQ(p.ignore_alpha_src, 0);
  }
}

TEST_F(SnapshotConverterTest, TakesTheViewModesAndColours) {
  auto file = open("clip.mov");
  settings.setUi_custom_bg_color(SrgbColor::from_bytes(40, 200, 90));
  settings.setUi_custom_checkerboard_color_1(SrgbColor::from_bytes(10, 20, 200));
  // Alpha 128 on this colour shows that the custom colours reach the request with their own alpha
  // and are not forced opaque.
  settings.setUi_custom_checkerboard_color_2(SrgbColor::from_bytes(250, 240, 30, 128));
  const float g = kCheckerboardGrey;
  struct Case {
    // The view's mode and the request's code differ from 3 on: modes 0 to 2 keep their number, 3
    // becomes 4 and 4 becomes 5.
    uint32_t renderer_mode, code;
    // Two RGBA colours in a row, the second starting at index 4. A single custom colour leaves the
    // second one all zero.
    float colors[8];
  };
  const Case cases[] = {
      {0, 0, {0, 0, 0, 1, 0, 0, 0, 1}},
      {1, 1, {1, 1, 1, 1, 1, 1, 1, 1}},
      {2, 2, {1, 1, 1, 1, g, g, g, 1}},
      {3, 4, {40 / 255.0f, 200 / 255.0f, 90 / 255.0f, 1, 0, 0, 0, 0}},
      {4, 5, {10 / 255.0f, 20 / 255.0f, 200 / 255.0f, 1, 250 / 255.0f, 240 / 255.0f, 30 / 255.0f, 128 / 255.0f}},
  };
  for (const Case& c : cases) {
    view.canvas.bg_mode = c.renderer_mode;
    // The remainders only vary the two values from row to row, so a constant in the request would
    // be noticed.
    view.alpha_mode = c.renderer_mode % 2;
    view.scaling_quality = c.renderer_mode % 3;
    SnapshotConverter conv(&settings, file.get(), &view);
    ASSERT_FALSE(conv.error()) << *conv.error();
    const PlayerRenderLayoutParams& p = conv.snapshot_process();
    EXPECT_EQ(p.bg_mode, c.code) << c.renderer_mode;
    EXPECT_EQ(p.src_alpha_mode, c.renderer_mode % 2);
    EXPECT_EQ(p.scale_quality, c.renderer_mode % 3);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(p.bg_custom_col[i], c.colors[i]) << c.renderer_mode << " " << i;
    EXPECT_EQ(p.safe_area_visible, 0);
    EXPECT_EQ(p.guide_video_area_visible, 0);
  }
}

TEST_F(SnapshotConverterTest, NamesFromTheTimeMode) {
  auto clip = open("clip.mov");
  const std::string folder = out.file("snaps");
  // Frame 1234 at 25 fps lies at 49.36 s: 49 whole seconds take 1225 frames, leaving frame 09 or
  // 360 ms. The unknown mode 9 falls back to milliseconds.
  const std::pair<uint64_t, const char*> modes[] = {{1, "clip_1234.jpg"},
                                                    {2, "clip_00_00_49_09.jpg"},
                                                    {3, "clip_00_00_49_360.jpg"},
                                                    {4, "clip_00_00_49_09.jpg"},
                                                    {9, "clip_00_00_49_360.jpg"}};
  for (const auto& [mode, name] : modes) {
    settings.setSnapshot_time_mode(mode);
    SnapshotConverter conv(&settings, clip.get(), &view);
    // Only builds the path and reads no frame, so 1234 works although the movie has just three
    // frames.
    conv.create_target_path_for_frame(1234);
    EXPECT_EQ(conv.target_path(), folder + "/" + name) << mode;
  }

  // 29.97 fps with a drop-frame timecode from 0.
  SnapMovieOptions ntsc;
  ntsc.timescale = 30000;
  ntsc.frame_duration = 1001;
  pelmo::testing::MovTimecodeTrack tc;
  // Bit 0 of the timecode flags marks drop-frame counting, which the assertion after opening
  // confirms.
  tc.flags = 0x1;
  tc.timescale = 30000;
  tc.frame_duration = 1001;
  tc.nb_frames = 30;
  ntsc.timecode = tc;
  auto df = open("df.mov", ntsc);
  ASSERT_TRUE(df->is_drop_frame_tc());
  settings.setSnapshot_format(1);
  // Drop-frame skips the numbers 00 and 01 at each minute except every tenth. Frame 1800 is
  // therefore 00_01_00_02, and ten minutes take 18000 - 9 * 2 = 17982 frames.
  const std::tuple<uint64_t, uint32_t, const char*> df_cases[] = {
      {4, 1800, "df_00_01_00_02.png"}, {4, 17982, "df_00_10_00_00.png"}, {2, 1800, "df_00_01_00_02.png"}};
  for (const auto& [mode, frame, name] : df_cases) {
    settings.setSnapshot_time_mode(mode);
    SnapshotConverter conv(&settings, df.get(), &view);
    conv.create_target_path_for_frame(frame);
    EXPECT_EQ(conv.target_path(), folder + "/" + name) << mode << " " << frame;
  }
}

TEST_F(SnapshotConverterTest, DestinationFolders) {
  auto clip = open("clip.mov");
  // The desktop: the XDG desktop folder, created when missing.
  const std::string home = out.file("home");
  ScopedEnv home_env("HOME", home.c_str());
  // This folder does not exist yet, so no user-dirs.dirs is found and the desktop falls back to
  // $HOME/Desktop. setenv copies the text, so the temporary string may go away afterwards.
  ScopedEnv config_env("XDG_CONFIG_HOME", out.file("config").c_str());
  settings.setSnapshot_dst_folder_mode(0);
  {
    SnapshotConverter conv(&settings, clip.get(), &view);
    EXPECT_FALSE(conv.error());
    EXPECT_EQ(conv.target_folder(), home + "/Desktop");
    EXPECT_TRUE(std::filesystem::is_directory(home + "/Desktop"));
  }
  std::filesystem::create_directories(out.file("config"));
  // The temporary stream closes at the end of the statement, so the file is complete when the next
  // converter reads it. The expected path shows that $HOME inside it is expanded.
  std::ofstream(out.file("config/user-dirs.dirs")) << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n";
  EXPECT_EQ(SnapshotConverter(&settings, clip.get(), &view).target_folder(), home + "/Bureau");

  settings.setSnapshot_dst_folder_mode(1);
  // Mode 1 puts the snapshot next to the movie, which open() wrote into this folder.
  EXPECT_EQ(SnapshotConverter(&settings, clip.get(), &view).target_folder(), out.file("movies"));

  settings.setSnapshot_dst_folder_mode(2);
  settings.setSnapshot_custom_folder_path(out.file("a/b/c"));
  EXPECT_EQ(SnapshotConverter(&settings, clip.get(), &view).target_folder(), out.file("a/b/c"));
  EXPECT_TRUE(std::filesystem::is_directory(out.file("a/b/c")));

  struct Case {
    const char* name;
    uint64_t mode;
    // No value and an empty text are separate cases with different messages.
    std::optional<std::string> custom;
    const char* error;
  };
  // An ordinary file serves as the obstacle, both as the target folder itself and as the parent of
  // one.
  std::ofstream(out.file("plain_file")) << "x";
  const Case cases[] = {
      {"empty custom folder", 2, std::string(), "Invalid destination folder (empty)"},
      {"no custom folder", 2, std::nullopt, "Invalid destination folder"},
      {"unknown mode", 3, out.file("x"), "Invalid destination folder"},
      {"a file in the way", 2, out.file("plain_file/sub"), "Can't create target directory"},
      {"the folder is a file", 2, out.file("plain_file"), "Can't create target directory"},
  };
  for (const Case& c : cases) {
    settings.setSnapshot_dst_folder_mode(c.mode);
    settings.setSnapshot_custom_folder_path(c.custom);
    SnapshotConverter conv(&settings, clip.get(), &view);
    EXPECT_EQ(conv.error(), c.error) << c.name;
    EXPECT_FALSE(conv.target_folder()) << c.name;
    // After a failed set-up the naming step must leave the path unset, so no snapshot can end up
    // in an unintended place.
    conv.create_target_path_for_frame(0);
    EXPECT_FALSE(conv.target_path()) << c.name;
  }
}

TEST_F(SnapshotConverterTest, WritesAndNeverOverwrites) {
  auto clip = open("clip.mov");
  const std::string folder = out.file("snaps");
  // Three snapshots of the same frame: the first gets the plain name, the later ones count up from
  // 1. The time mode is left at its default, which has to write the frame number for these names.
  for (const char* name : {"clip_1.jpg", "clip_1_1.jpg", "clip_1_2.jpg"}) {
    SnapshotConverter conv(&settings, clip.get(), &view);
    conv.process_for_frame(1);
    EXPECT_FALSE(conv.error()) << *conv.error();
    EXPECT_EQ(conv.target_path(), folder + "/" + name);
    const Bytes bytes = pelmo::testing::read_file(folder + "/" + name);
    ASSERT_GE(bytes.size(), 2u);
    // FF D8 is the marker every JPEG file starts with; the size check before it protects the two
    // index accesses.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
  }

  // A frame past the end: the movie's own text.
  {
    SnapshotConverter conv(&settings, clip.get(), &view);
    // The movie has frames 0 to 2, so 3 is the first number out of range.
    conv.process_for_frame(3);
    EXPECT_EQ(conv.error(), "Invalid frame : 3 (duration file : 3)");
    EXPECT_FALSE(std::filesystem::exists(folder + "/clip_3.jpg"));
  }
  // A stale failure of the movie is not taken for this read's.
  {
    SnapshotConverter conv(&settings, clip.get(), &view);
    conv.process_for_frame(2);
    EXPECT_FALSE(conv.error()) << *conv.error();
  }
  // A folder of the snapshot's name is not avoided: the write fails.
  std::filesystem::create_directory(folder + "/clip_0.jpg");
  {
    SnapshotConverter conv(&settings, clip.get(), &view);
    conv.process_for_frame(0);
    EXPECT_EQ(conv.error(), "Snapshot processing error");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/clip_0.jpg"));
  }
}

// Straight or premultiplied colour over background component k at (x, y), quantised as the
// pipeline does.
float background_component(uint32_t code, uint32_t x, uint32_t y, int k, const float colors[8]) {
  // True when x and y fall in the same half of their 20-pixel period. So (0, 0) and (10, 10) have
  // the first colour and (10, 0) the second.
  const bool first = ((y % 20) < 10) == ((x % 20) < 10);
  switch (code) {
    case 0: return 0.0f;
    case 1: return 1.0f;
    case 2: return first ? 1.0f : kCheckerboardGrey;
    case 4: return colors[k];
    // Code 5, the custom checkerboard. The second colour starts at index 4, and k stays within 0
    // to 2 as alpha is not compared.
    default: return first ? colors[k] : colors[4 + k];
  }
}

TEST_F(SnapshotConverterTest, PicturesOverEveryBackground) {
  auto clip = open("clip.mov");
  settings.setUi_custom_bg_color(SrgbColor::from_bytes(40, 200, 90));
  settings.setUi_custom_checkerboard_color_1(SrgbColor::from_bytes(20, 40, 220));
  settings.setUi_custom_checkerboard_color_2(SrgbColor::from_bytes(250, 230, 30));
  struct Case {
    uint32_t renderer_mode, alpha_mode, code;
  };
  // The first five rows go through every background with alpha mode 1; the last two repeat white
  // and black with mode 0, which blends by the other formula.
  const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 4}, {4, 1, 5}, {1, 0, 1}, {0, 0, 0}};
  const Bytes& ref = frame_->rgba;
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.renderer_mode) + " alpha " + std::to_string(c.alpha_mode));
    view.canvas.bg_mode = c.renderer_mode;
    view.alpha_mode = c.alpha_mode;
    float colors[8];
    snapshot_background_colors(c.code, settings, colors);
    const Picture pic = snapshot(*clip);
    // Fatal, because the loops below index the pixels without a range check and a failed snapshot
    // is 0x0.
    ASSERT_EQ(pic.width, kSnapWidth);
    ASSERT_EQ(pic.height, kSnapHeight);
    for (uint32_t y = 0; y < kSnapHeight; ++y)
      for (uint32_t x = 0; x < kSnapWidth; ++x) {
        const uint8_t* src = &ref[(size_t{y} * kSnapWidth + x) * 4];
        const float a = src[3] / 255.0f;
        for (int k = 0; k < 3; ++k) {
          const float col = src[k] / 255.0f;
          const float bg = background_component(c.code, x, y, k, colors);
          // Mode 1 scales the colour by its alpha, the other mode takes it as already scaled.
          // There full red at alpha 0 over white sums to 2, which byte_of cuts to 255.
          const float m = c.alpha_mode == 1 ? col * a + (1 - a) * bg : col + (1 - a) * bg;
          const int diff = std::abs(int(pic.at(x, y)[k]) - int(byte_of(m)));
          // JPEG at quality 100 with 2x2 chroma blocks stays within a few levels.
          ASSERT_LE(diff, 8) << x << "," << y << " channel " << k;
        }
      }
  }
}

TEST_F(SnapshotConverterTest, GuidesInThePreferencesColours) {
  // A 64x48 picture in an 80x64 display window at (8, 8).
  SnapMovieOptions options;
  // The window leaves 8 pixels on every side of the picture: 8 + 64 + 8 = 80 and 8 + 48 + 8 = 64.
  options.udta = {pelmo::testing::mov_pely(1, 2, 1, 80, 64, 8, 8)};
  auto clip = open("crop.mov", options);
  ASSERT_TRUE(clip->have_crop_box_metadata());
  settings.setSnapshot_format(1);  // PNG: every guide pixel exact
  // Each guide needs a colour of its own, as box_of finds a guide by its exact colour alone.
  settings.setUi_col_safe_area_action(SrgbColor::from_bytes(10, 250, 240));
  settings.setUi_col_safe_area_title(SrgbColor::from_bytes(250, 10, 240));
  settings.setUi_col_video_area(SrgbColor::from_bytes(120, 60, 250));

  // Without the crop box display the whole picture alone, and no guide.
  Picture plain = snapshot(*clip);
  EXPECT_EQ(plain.width, kSnapWidth);
  EXPECT_EQ(plain.height, kSnapHeight);

  // From here the output has the size of the display window, 80x64, instead of the picture's.
  view.crop_box_display_mode = 1;
  view.show_safe_area = true;
  view.show_video_area = true;
  const Picture pic = snapshot(*clip);
  ASSERT_EQ(pic.width, 80u);
  ASSERT_EQ(pic.height, 64u);
  // The bounding box of the pixels of exactly one colour, opaque.
  struct Box {
    // The limits start inverted so that the first match sets all four. Without a match right and
    // bottom stay at -1 and the position checks fail.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
  };
  auto box_of = [&](uint8_t r, uint8_t g, uint8_t b) {
    Box box;
    for (uint32_t y = 0; y < pic.height; ++y)
      for (uint32_t x = 0; x < pic.width; ++x) {
        const uint8_t* px = pic.at(x, y);
        // Blended pixels are not counted: all three channels must match and alpha must be 255.
        if (px[0] != r || px[1] != g || px[2] != b || px[3] != 255) continue;
        box.left = std::min(box.left, int(x)), box.right = std::max(box.right, int(x));
        box.top = std::min(box.top, int(y)), box.bottom = std::max(box.bottom, int(y));
        ++box.count;
      }
    return box;
  };
  const Box area = box_of(120, 60, 250);
  EXPECT_EQ(area.left, 8);
  EXPECT_EQ(area.top, 8);
  // The edges are inclusive, so a 64 pixel wide picture starting at 8 ends at 71.
  EXPECT_EQ(area.right, 8 + 63);
  EXPECT_EQ(area.bottom, 8 + 47);
  const Box action = box_of(10, 250, 240);
  // The action area leaves 5 % of the whole window on each side: 4 of 80 across and 3.2 of 64
  // down, hence the tolerance of 1.
  EXPECT_NEAR(action.left, 4, 1);
  EXPECT_NEAR(action.right, 76, 1);
  EXPECT_NEAR(action.top, 3, 1);
  EXPECT_NEAR(action.bottom, 61, 1);
  const Box title = box_of(250, 10, 240);
  // The title area leaves 10 % on each side: 8 across, and 6.4 down, which puts the lower edge at
  // 57.6.
  EXPECT_NEAR(title.left, 8, 1);
  EXPECT_NEAR(title.right, 72, 1);
  EXPECT_NEAR(title.top, 6, 1);
  EXPECT_NEAR(title.bottom, 58, 1);
  // Outlines, not filled rectangles; the display window's border stays transparent.
  EXPECT_LT(action.count, 2 * (80 + 64));
  EXPECT_EQ(pic.at(1, 1)[3], 0);
  EXPECT_EQ(pic.at(40, 1)[3], 0);
}

}  // namespace
