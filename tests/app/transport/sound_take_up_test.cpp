/*
 * Checks the arithmetic that ties a position in the sound, in seconds, to a picture frame. A run's
 * start, signed step and frame count give a position; a position gives a frame and how far into it
 * the sound is; and that pair is adjusted against the frame on screen. The other checks cover the
 * neighbour of a frame and the distance between two sound times. The functions are called directly
 * on plain values, so the tests share no state and can run in any order.
 */
#include "app/transport/sound_take_up.h"

#include <gtest/gtest.h>

namespace pelmo::app {
namespace {

TEST(SoundTakeUp, PositionAfterARunFollowsItsStepAndRange) {
  struct Case {
    const char* name;
    double start;
    int32_t step;
    uint64_t frames;
    AudioRange range;
    bool loop;
    double position;
  };
  const AudioRange whole{0.0, 10.0};
  // The position moves by step x frames / 48000 seconds: 4800 frames at step -2 take 4.04 back by
  // 0.2 to 3.84. A clamp holds the end that was crossed, while a loop carries the excess over: 3.9
  // + 0.2 is 0.1 past 4.0, so 2.1. The last case travels 10 s, five laps of 2 s, and must land on
  // the in point, not on the out point's end.
  const Case cases[] = {
      {"forwards", 1.0, 1, 24000, whole, false, 1.5},
      {"double speed", 1.0, 2, 24000, whole, false, 2.0},
      {"backwards from a frame's end", 4.04, -1, 48000, whole, false, 3.04},
      {"double speed backwards", 4.04, -2, 4800, whole, false, 3.84},
      {"nothing given yet", 2.5, 2, 0, whole, false, 2.5},
      {"clamp stops at the out point's end", 3.9, 1, 48000, {2.0, 4.04}, false, 4.04},
      {"clamp stops at the in point backwards", 2.5, -2, 48000, {2.0, 4.04}, false, 2.0},
      {"loop wraps to the in point", 3.9, 1, 9600, {2.0, 4.0}, true, 2.1},
      {"loop wraps backwards to the out point's end", 2.1, -1, 9600, {2.0, 4.0}, true, 3.9},
      {"loop goes round more than once", 2.0, 2, 240000, {2.0, 4.0}, true, 2.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(sound_position_after(c.start, c.step, c.frames, 48000.0, c.range, c.loop), c.position, 1e-9)
        << c.name;
}

TEST(SoundTakeUp, FrameOfASoundTimeDependsOnTheDirection) {
  struct Case {
    const char* name;
    double t;
    int32_t step;
    uint32_t lo, hi;
    uint32_t frame;
    double into;
  };
  // At 25 fps frame 100 covers 4.0 to 4.04. The offset counts along the direction of travel, so
  // 4.03 is 0.03 into the frame forwards but 0.01 backwards, from its end. A time on a boundary
  // belongs to the frame about to be played, unless that lies outside lo to hi: then the last
  // frame is kept with a full 0.04.
  const Case cases[] = {
      {"a frame's first sample forwards", 4.0, 1, 0, 249, 100, 0.0},
      {"inside a frame forwards", 4.03, 2, 0, 249, 100, 0.03},
      {"a frame's start backwards ends the frame before", 4.0, -1, 0, 249, 99, 0.0},
      {"inside a frame backwards", 4.03, -1, 0, 249, 100, 0.01},
      {"the end of the range forwards stays on the out point", 4.04, 1, 0, 100, 100, 0.04},
      {"the in point backwards", 2.0, -1, 50, 249, 50, 0.04},
      {"a rounding below a frame's start", 4.0 - 1e-12, 1, 0, 249, 100, 0.0},
  };
  for (const Case& c : cases) {
    const SoundFrame f = frame_of_sound_time(c.t, c.step, 25.0f, c.lo, c.hi);
    EXPECT_EQ(f.frame, c.frame) << c.name;
    EXPECT_NEAR(f.into, c.into, 1e-9) << c.name;
  }
}

// A run that starts at the first sample of the frame after the one on screen goes on from
// the one on screen: otherwise the frame it starts with is passed over. In a loop the frame
// after the out point is the in point.
TEST(ContinueFromShown, ARunFromTheNextFramesFirstSampleGoesOnFromTheFrameOnScreen) {
  struct Case {
    const char* name;
    SoundFrame from;
    uint32_t shown;
    int32_t step;
    FrameSpan span;
    uint32_t frame;
    double into;
  };
  const FrameSpan whole{0, 249, false};
  const FrameSpan loop{100, 160, true};
  const FrameSpan clamp{100, 160, false};
  // A frame lasts 0.04 s, so {65, 0.0} and {64, 0.04} are the same instant forwards; only the
  // frame it is counted in changes. Any offset above zero, or a frame that is not the next one in
  // the direction of travel, comes back as given.
  const Case cases[] = {
      {"the next frame's first sample forwards", {65, 0.0}, 64, 1, whole, 64, 0.04},
      {"the next frame's first sample at double speed", {65, 0.0}, 64, 2, whole, 64, 0.04},
      {"the next frame's first sample backwards", {63, 0.0}, 64, -1, whole, 64, 0.04},
      {"inside the next frame", {65, 0.01}, 64, 1, whole, 65, 0.01},
      {"the frame on screen's own first sample", {64, 0.0}, 64, 1, whole, 64, 0.0},
      {"a frame further on", {66, 0.0}, 64, 1, whole, 66, 0.0},
      {"the frame behind, forwards", {63, 0.0}, 64, 1, whole, 63, 0.0},
      {"the in point's first sample after the out point in a loop", {100, 0.0}, 160, 1, loop, 160, 0.04},
      {"the out point's end before the in point backwards in a loop", {160, 0.0}, 100, -1, loop, 100, 0.04},
      {"the out point's last frame in a loop, inside it", {160, 0.0}, 159, 1, loop, 159, 0.04},
      {"the in point after the out point in clamp mode", {100, 0.0}, 160, 1, clamp, 100, 0.0},
  };
  for (const Case& c : cases) {
    const SoundFrame f = continue_from_shown(c.from, c.shown, c.step, 25.0f, c.span);
    EXPECT_EQ(f.frame, c.frame) << c.name;
    EXPECT_NEAR(f.into, c.into, 1e-9) << c.name;
  }
}

TEST(AdjacentFrame, WrapsInALoopAndStopsAtTheEndsOtherwise) {
  struct Case {
    const char* name;
    uint32_t frame;
    int32_t direction;
    FrameSpan span;
    std::optional<uint32_t> want;
  };
  // Only the sign of the direction counts: 2 still moves one frame. Frame 0 going backwards must
  // give no frame rather than wrap the unsigned number.
  const Case cases[] = {
      {"inside, forwards", 120, 2, {100, 160, true}, 121},
      {"inside, backwards", 120, -1, {100, 160, false}, 119},
      {"after the out point in a loop", 160, 1, {100, 160, true}, 100},
      {"before the in point in a loop", 100, -1, {100, 160, true}, 160},
      {"after the out point in clamp mode", 160, 1, {100, 160, false}, std::nullopt},
      {"before frame 0 in clamp mode", 0, -1, {0, 249, false}, std::nullopt},
      {"a one-frame range in a loop", 7, 1, {7, 7, true}, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(adjacent_frame(c.frame, c.direction, c.span), c.want) << c.name;
}

// The sound of a loop that wrapped is right after the range's end, not the range's length
// away from it.
TEST(SoundDistance, GoesTheShortWayRoundALoop) {
  // The range is 2.44 s long, so 6.42 and 4.10 are 2.32 apart directly and 2.44 - 2.32 = 0.12
  // across the wrap. Whole laps drop out, as in the last check.
  const AudioRange range{4.0, 6.44};
  EXPECT_NEAR(sound_distance(6.42, 4.10, range, true), 0.12, 1e-9);
  EXPECT_NEAR(sound_distance(4.10, 6.42, range, true), 0.12, 1e-9);
  EXPECT_NEAR(sound_distance(6.42, 4.10, range, false), 2.32, 1e-9);
  EXPECT_NEAR(sound_distance(5.0, 5.3, range, true), 0.3, 1e-9);
  EXPECT_NEAR(sound_distance(5.0, 5.0 + 3 * 2.44 + 0.1, range, true), 0.1, 1e-9);
}

}  // namespace
}  // namespace pelmo::app
