#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "fixtures/temp_dir.h"
#include "media/io/file_io.h"
#include "mov_test_util.h"

namespace {

using namespace pelmo::testing;

// The source frame each seek table entry points at (frame i is filled with the byte i).
std::vector<int> source_frames(const MovOpen& m) {
  std::vector<int> out;
  for (uint32_t i = 0; i < m.d.duration_f; ++i) {
    uint8_t b = 0;
    file_read_at(m.d.pfile, &b, m.d.video_seek_table[i].offset, 1);
    out.push_back(b);
  }
  return out;
}

// Frames start at sample 0, never go back, never skip a sample and end at the last one.
bool uses_every_sample_in_order(const std::vector<int>& frames, int samples) {
  if (frames.empty() || frames[0] != 0 || frames.back() != samples - 1) return false;
  for (size_t i = 1; i < frames.size(); ++i) {
    if (frames[i] != frames[i - 1] && frames[i] != frames[i - 1] + 1) return false;
  }
  return true;
}

std::string write_vfr(const TempDir& dir, std::vector<std::pair<uint32_t, uint32_t>> stts, uint32_t timescale,
                      uint64_t media_duration, size_t frames) {
  MovSpec spec;
  MovVideoTrack v;
  v.frames = mov_frames(frames, 16);
  v.stts = std::move(stts);
  v.timescale = timescale;
  v.media_duration = media_duration;
  spec.video.push_back(v);
  const std::string path = dir.file("vfr.mov");
  mov_write(path, spec);
  return path;
}

TEST(MovVfr, TwentySamplesAt48Fps) {
  TempDir dir;
  MovOpen m(write_vfr(dir, {{10, 1000}, {10, 500}}, 24000, 15000, 20));
  ASSERT_EQ(m.error, "");
  EXPECT_TRUE(m.printed("Variable fps"));
  EXPECT_TRUE(m.d.is_vfps);
  EXPECT_EQ(m.d.video_fps.num, 48u);
  EXPECT_EQ(m.d.video_fps.den, 1u);
  EXPECT_EQ(m.d.duration_f, 30u);
  EXPECT_EQ(m.d.nb_duplicate_video_frames, 10u);
  EXPECT_EQ(m.d.nb_drop_video_frames, 0u);
  // Output frames fall exactly halfway between the first samples; the running sum of the
  // frame times decides those ties, so only the shape is fixed: every sample in order,
  // the last ten once each.
  const std::vector<int> frames = source_frames(m);
  EXPECT_TRUE(uses_every_sample_in_order(frames, 20));
  EXPECT_EQ(std::vector<int>(frames.begin() + 20, frames.end()),
            (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

TEST(MovVfr, TwoHundredSamplesAt24Fps) {
  TempDir dir;
  const std::string path = write_vfr(dir, {{100, 1000}, {100, 2000}}, 24000, 300000, 200);
  MovOpen m(path);
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.d.video_fps.num, 24u);
  EXPECT_EQ(m.d.video_fps.den, 1u);
  EXPECT_EQ(m.d.duration_f, 300u);
  EXPECT_EQ(m.d.nb_duplicate_video_frames, 100u);
  EXPECT_EQ(m.d.nb_drop_video_frames, 0u);
  const std::vector<int> frames = source_frames(m);
  EXPECT_TRUE(uses_every_sample_in_order(frames, 200));
  EXPECT_EQ(frames[299], 199);

  MovOpen kept(path, MOV_DEMUXING_KEEP_VFR);
  ASSERT_EQ(kept.error, "");
  EXPECT_EQ(kept.d.duration_f, 200u);
  EXPECT_EQ(kept.d.video_fps.num, 24u);
  EXPECT_EQ(kept.d.nb_duplicate_video_frames, 0u);
  EXPECT_EQ(source_frames(kept)[150], 150);
}

TEST(MovVfr, CappedRateDropsSamples) {
  // 240 fps samples then 24 fps samples, capped at 60 fps: each output frame skips 3.
  TempDir dir;
  MovOpen m(write_vfr(dir, {{10, 100}, {10, 1000}}, 24000, 11000, 20), MOV_DEMUXING_CAP_VFR_TO_CFR_FPS);
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.d.video_fps.num, 60u);
  EXPECT_EQ(m.d.video_fps.den, 1u);
  EXPECT_EQ(m.d.duration_f, 28u);  // 11000 / 24000 x 60 = 27.5, rounded away from zero
  const std::vector<int> frames = source_frames(m);
  EXPECT_EQ(frames[1], 4);
  EXPECT_EQ(frames[2], 8);
  EXPECT_GE(m.d.nb_drop_video_frames, 6u);
}

TEST(MovVfr, DamagedMediaDurationIsBoundedByStts) {
  TempDir dir;
  MovOpen m(write_vfr(dir, {{10, 1000}, {10, 500}}, 24000, 0xFFFFFFFFu, 20));
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.d.duration_f, 30u);
}

TEST(MovVfr, InvalidSttsEntriesAreReported) {
  TempDir dir;
  MovOpen m(write_vfr(dir, {{10, 1000}, {0, 500}, {5, 0}, {10, 500}}, 24000, 15000, 20));
  ASSERT_EQ(m.error, "");
  EXPECT_TRUE(m.printed("STTS : 5 samples with 0 duration"));
  EXPECT_TRUE(m.printed("STTS Entry invalid : Invalid sample count 0"));
  EXPECT_TRUE(m.printed("STTS Entry invalid : Invalid duration 0"));
  EXPECT_EQ(m.d.video_seek_table_result_flags & MOV_SEEK_TABLE_INVALID_DURATION, MOV_SEEK_TABLE_INVALID_DURATION);
  EXPECT_EQ(m.d.duration_f, 30u);
}

}  // namespace
