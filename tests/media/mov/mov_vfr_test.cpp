#include <gtest/gtest.h>

#include <optional>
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

// Frames past the time of the samples found would only repeat the last one; damaged counts
// (found by fuzzing) once made the converted table take tens of gigabytes.
TEST(MovVfr, ConvertedLengthEndsWithTheSamplesFound) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> stts;
    std::optional<uint32_t> constant_count;  // a constant-size "stsz" declaring this many samples
    size_t cut_frames;                       // frames cut off the end of the file
    uint32_t duration_f;
  };
  const Case cases[] = {
      {"stts claims 4 billion more samples", {{10, 1000}, {10, 500}, {0xFC000002u, 500}}, {}, 0, 30},
      {"stsz and stts claim far more", {{10, 1000}, {10, 500}, {0x40000001u, 2000}}, 0x05000000u, 0, 30},
      // 15 samples left: 10 of 1000 and 5 of 500 at 24000 per second, converted at 48 per second.
      {"file cut after 15 samples", {{10, 1000}, {10, 500}}, {}, 5, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MovSpec spec;
    spec.moov_first = true;
    MovVideoTrack v;
    v.frames = mov_frames(20, 16);
    v.stts = c.stts;
    v.timescale = 24000;
    v.media_duration = 0xFFFFFFFFu;
    if (c.constant_count) v.atoms.replace["stsz"] = MovBytes().be32(0).be32(16).be32(*c.constant_count);
    spec.video.push_back(v);
    std::vector<uint8_t> bytes = mov_build(spec).data;
    bytes.resize(bytes.size() - 16 * c.cut_frames);
    const std::string path = dir.file("vfr.mov");
    write_file(path, bytes);
    MovOpen m(path);
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.d.duration_f, c.duration_f);
    EXPECT_TRUE(uses_every_sample_in_order(source_frames(m), 20 - int(c.cut_frames)));
  }
}

// Two samples, the second lasting 2^28 times the first: the conversion at the rate of the
// shortest would need 4 GiB of table (found by fuzzing); it is refused as an allocation
// failure. One sample fewer in length still converts.
TEST(MovVfr, AbsurdConvertedLengthIsRefused) {
  TempDir dir;
  const std::string path = write_vfr(dir, {{1, 1}, {1, 1u << 28}}, 1000, 0xFFFFFFFFu, 2);
  Mov_Demuxer d;
  mov_demuxer_init(&d);
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(mov_demuxer_open(&d, MovDemuxerOpenParams{path.c_str(), 0, {60, 1}}), std::bad_alloc);
  ::testing::internal::GetCapturedStdout();
  mov_demuxer_close_file(&d);
  mov_demuxer_free(&d);

  MovOpen m(write_vfr(dir, {{1, 1}, {1, (1u << 24) - 1}}, 1000, 0xFFFFFFFFu, 2));
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.d.duration_f, 1u << 24);
  EXPECT_EQ(m.d.video_seek_table[(1u << 24) - 1].offset, m.d.video_seek_table[1].offset);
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
