#include "app/transport/clock_timing.h"

#include <gtest/gtest.h>

namespace pelmo::app {
namespace {

TEST(ClockTiming, ReverseSoundStartsAtTheEndOfTheCurrentFrame) {
  EXPECT_DOUBLE_EQ(audio_start_time(100, 25.0f, -1), 4.04);
  EXPECT_DOUBLE_EQ(audio_start_time(100, 25.0f, -2), 4.04);
  EXPECT_DOUBLE_EQ(audio_start_time(100, 25.0f, 1), 4.0);
  EXPECT_DOUBLE_EQ(audio_start_time(0, 25.0f, 2), 0.0);
}

TEST(ClockTiming, IntervalIsOneFrameWhateverTheRate) {
  EXPECT_DOUBLE_EQ(clock_interval_seconds(25.0f), 0.04);
  EXPECT_NEAR(clock_interval_seconds(23.976f), 1001.0 / 24000.0, 1e-7);
  EXPECT_DOUBLE_EQ(clock_interval_seconds(60.0f), 1.0 / 60.0);
}

TEST(ClockTiming, PreviewIsOneFrameOfSound) {
  // 1920 samples at 48000 Hz for 25 fps
  EXPECT_EQ(static_cast<int>(preview_duration(25.0f) * 48000.0f + 0.5f), 1920);
  EXPECT_EQ(static_cast<int>(preview_duration(50.0f) * 48000.0f + 0.5f), 960);
}

TEST(ClockTiming, PreviewStopDelayIsTwoFramesBetweenFifthAndTwoSeconds) {
  struct Case { float fps; double delay; };
  for (const Case c : {Case{25.0f, 0.2}, {5.0f, 0.4}, {0.5f, 2.0}, {0.1f, 2.0}, {120.0f, 0.2}})
    EXPECT_DOUBLE_EQ(preview_stop_delay(c.fps), c.delay) << c.fps;
}

// The picture needs the silence only where its way to the screen is longer than a frame, and
// a long way (a heavy movie on a busy machine) never holds the sound back more than a little.
TEST(ClockTiming, PlaySoundLeadCoversTheWayToTheScreenBeyondOneFrame) {
  struct Case { double latency; float fps; double lead; };
  for (const Case c : {Case{0.0, 25.0f, 0.0}, {0.013, 25.0f, 0.0}, {0.035, 25.0f, 0.0}, {0.040, 25.0f, 0.005},
                       {0.015, 60.0f, 0.015 + 0.005 - 1.0 / 60.0}, {0.0, 60.0f, 0.0},
                       {0.030, 120.0f, kMostPlaySoundLead}, {0.080, 25.0f, kMostPlaySoundLead}})
    EXPECT_NEAR(play_sound_lead(c.latency, c.fps), c.lead, 1e-9) << c.latency << " at " << c.fps;
}

TEST(ClockTiming, AudioRangeFollowsTheInAndOutPoints) {
  struct Case { int32_t in, out; double start, end; };
  for (const Case c : {Case{-1, -1, 0.0, 12.0}, {0, -1, 0.0, 12.0}, {25, -1, 1.0, 12.0},
                       {-1, 49, 0.0, 2.0}, {10, 20, 0.4, 0.84}})
  {
    const AudioRange r = audio_range_seconds(c.in, c.out, 25.0f, 12.0);
    EXPECT_DOUBLE_EQ(r.start, c.start) << c.in << " " << c.out;
    EXPECT_DOUBLE_EQ(r.end, c.end) << c.in << " " << c.out;
  }
}

}  // namespace
}  // namespace pelmo::app
