// The read rate of a movie's frames: over the last reads, a read still going on counting as
// slow as it has lasted, and fed by the reads of the open movie.
#include "playback/file/frame_read_meter.h"

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "hap_movie.h"
#include "media/frame/video_frame.h"
#include "playback/file/file_to_play.h"

namespace {

using namespace pelmo::testing;

TEST(FrameReadMeter, RateOfTheLastReadsAndOfOneStillGoingOn) {
  FrameReadMeter m;
  EXPECT_LT(m.bytes_per_second(0), 0) << "nothing read yet";
  // 1 MB read in 10 ms: 100 MB/s.
  m.read_started(1.0);
  m.read_done(1000000, 1.01);
  EXPECT_NEAR(m.bytes_per_second(5.0), 1e8, 1e3);
  // A read that has hung for a second brings the rate down while it lasts.
  m.read_started(2.0);
  EXPECT_NEAR(m.bytes_per_second(3.0), 1e6 / 1.01, 1.0);
  m.read_done(1000000, 2.01);
  EXPECT_NEAR(m.bytes_per_second(9.0), 1e8, 1e3);
  // Only the last reads count: a slow start is forgotten once the disk is fast.
  for (int i = 0; i < int(FrameReadMeter::kKept); ++i) {
    m.read_started(10.0 + i);
    m.read_done(1000000, 10.0 + i + 0.001);
  }
  EXPECT_NEAR(m.bytes_per_second(100.0), 1e9, 1e6);
  // A hung read counts even before any has finished.
  FrameReadMeter hung;
  hung.read_started(1.0);
  EXPECT_EQ(hung.bytes_per_second(2.0), 0.0);
}

// A reader that waited for a processor in its read (a busy machine) did not wait for the disk.
TEST(FrameReadMeter, TimeTheReaderWaitedForAProcessorIsNotTheDisks) {
  FrameReadMeter m;
  // 1 MB in 30 ms, 20 of them waiting for a processor: the disk read it in 10 ms.
  m.read_started(1.0, 5.0);
  m.read_done(1000000, 1.03, 5.02);
  EXPECT_NEAR(m.bytes_per_second(2.0), 1e8, 1e3);
  // A wait told larger than the read's own time leaves nothing to measure: as fast as can be told.
  FrameReadMeter all_waiting;
  all_waiting.read_started(1.0, 0.0);
  all_waiting.read_done(1000000, 1.01, 0.5);
  EXPECT_GT(all_waiting.bytes_per_second(2.0), 1e12);
}

TEST(FrameReadMeter, TheMoviesReadsAreMeasured) {
  TempDir dir;
  const std::string path = dir.file("movie.mov");
  write_hap_movie(path, kHapVariants[0], 256, 128, 4, 1);
  FileToPlay file(path);
  ASSERT_FALSE(file.error()) << *file.error();
  EXPECT_LT(file.read_meter().bytes_per_second(FrameReadMeter::now()), 0);
  VideoFrame* frame = video_frame_alloc();
  video_frame_realloc_dxt(frame, file.get_width(), file.get_height(), file.get_hap_descriptor());
  for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(file.read_and_decode_frame(i, frame));
  video_frame_free(&frame);
  EXPECT_GT(file.read_meter().bytes_per_second(FrameReadMeter::now()), 0);
}

}  // namespace
