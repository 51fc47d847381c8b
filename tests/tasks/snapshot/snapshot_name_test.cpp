// Snapshot names: the time texts of every mode, the extension, and the free-name search.
#include "tasks/snapshot/snapshot_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/temp_dir.h"

namespace {

// The float rate and the fraction are passed separately, so a case can make them disagree or set a
// zero denominator. The start offset is in frames: 25 * 3600 is one hour at 25 fps.
SnapshotTiming timing(float fps, uint32_t num, uint32_t den, uint32_t start = 0, bool drop = false) {
  SnapshotTiming t;
  t.fps_float = fps;
  t.fps_num = num;
  t.fps_den = den;
  t.timecode_offset = start;
  t.drop_frame = drop;
  return t;
}

TEST(SnapshotName, TimeTexts) {
  const float ntsc = 30000.0f / 1001.0f;
  struct Case {
    const char* name;
    // Plain numbers are accepted here, so the table can also try 0 and 7, which are no known
    // modes.
    SnapshotTimeMode mode;
    uint32_t frame;
    SnapshotTiming timing;
    const char* text;
  };
  // Some rows worked out: 2000 frames at 2001 fps are 999.5 ms, rounded up and carried into the
  // seconds as 01_000. The wrapping row starts 25 frames before midnight, so frame 50 lands 25
  // frames, or one second, into the next day. Rates that are zero or round to zero must give zeros
  // and not a division by zero.
  const Case cases[] = {
      {"frame number", 1, 1234, timing(25, 25, 1), "1234"},
      {"from frame 0", 2, 1234, timing(25, 25, 1), "00_00_49_09"},
      {"milliseconds", 3, 1234, timing(25, 25, 1), "00_00_49_360"},
      {"timecode without drop", 4, 1234, timing(25, 25, 1), "00_00_49_09"},
      {"drop frame after the first minute", 4, 1800, timing(ntsc, 30000, 1001, 0, true), "00_01_00_02"},
      {"drop frame at ten minutes", 4, 17982, timing(ntsc, 30000, 1001, 0, true), "00_10_00_00"},
      {"drop frame, last frame of minute 0", 4, 1799, timing(ntsc, 30000, 1001, 0, true), "00_00_59_29"},
      {"drop frame, second minute", 4, 1801, timing(ntsc, 30000, 1001, 0, true), "00_01_00_03"},
      {"from frame 0 at 29.97 counts 1798 a minute", 2, 1800, timing(ntsc, 30000, 1001), "00_01_00_02"},
      {"timecode start offset", 4, 10, timing(25, 25, 1, 25 * 3600), "01_00_00_10"},
      {"timecode wraps after a day", 4, 50, timing(25, 25, 1, 25 * 86400 - 25), "00_00_01_00"},
      {"hours past 99 stay whole", 3, 360000, timing(1, 1, 1), "100_00_00_000"},
      {"milliseconds rounding to a whole second", 3, 2000, timing(2001, 2001, 1), "00_00_01_000"},
      {"unknown mode writes milliseconds", 7, 50, timing(25, 25, 1), "00_00_02_000"},
      {"mode 0 writes milliseconds", 0, 25, timing(25, 25, 1), "00_00_01_000"},
      {"no rate, from frame 0", 2, 1234, timing(0, 0, 1), "00_00_00_00"},
      {"rate rounding to 0, from frame 0", 2, 1234, timing(0.4f, 2, 5), "00_00_00_00"},
      {"no rate, milliseconds", 3, 1234, timing(0, 0, 1), "00_00_00_000"},
      {"rate rounding to 0, timecode", 4, 1234, timing(0.4f, 2, 5), "00_00_00_00"},
      {"zero denominator, timecode", 4, 1234, timing(0, 25, 0), "00_00_00_00"},
  };
  for (const Case& c : cases) EXPECT_EQ(snapshot_time_text(c.mode, c.frame, c.timing), c.text) << c.name;
}

TEST(SnapshotName, Extensions) {
  // 0 and 14 stand for values outside the listed formats, which get mov.
  const std::pair<uint32_t, const char*> cases[] = {{12, "jpg"}, {13, "png"}, {5, "mp4"},
                                                    {6, "mp4"},  {0, "mov"},  {14, "mov"}};
  for (const auto& [fmt, ext] : cases) EXPECT_EQ(snapshot_extension(fmt), ext) << fmt;
}

TEST(SnapshotName, TakenNamesGetANumber) {
  pelmo::testing::TempDir dir;
  const std::string folder = dir.path().string();
  EXPECT_EQ(snapshot_free_path(folder, "clip_1234", "jpg"), dir.file("clip_1234.jpg"));
  // Creates the file and closes it at once, so the next search finds the name taken.
  std::ofstream(dir.file("clip_1234.jpg")) << "x";
  EXPECT_EQ(snapshot_free_path(folder, "clip_1234", "jpg"), dir.file("clip_1234_1.jpg"));
  std::ofstream(dir.file("clip_1234_1.jpg")) << "x";
  // The search goes on to the next number after the base name; it does not add a second suffix to
  // the taken one.
  EXPECT_EQ(snapshot_free_path(folder, "clip_1234", "jpg"), dir.file("clip_1234_2.jpg"));
  // Another extension is another name; a folder does not take a name.
  EXPECT_EQ(snapshot_free_path(folder, "clip_1234", "png"), dir.file("clip_1234.png"));
  std::filesystem::create_directory(dir.file("clip_7.jpg"));
  // The name is handed out although a folder holds it, so the caller must expect the write to
  // fail; the converter then reports a processing error.
  EXPECT_EQ(snapshot_free_path(folder, "clip_7", "jpg"), dir.file("clip_7.jpg"));
}

}  // namespace
