/*
 * Checks the arithmetic that picks a frame from a start frame and an offset, and the test that
 * tells the clock to pause. Both work on a range with inclusive in and out points and a clamp or
 * loop mode. Play is simulated by feeding each result back as the next start frame until the end
 * is reported.
 */
#include "app/transport/frame_offset.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelmo::app {
namespace {

// Mode 0 clamps at the ends and 1 loops; -1 leaves a point unset. The step is second in
// AccessFrame but last here, so cases moved by an explicit offset can leave it at 1.
AccessFrame range(uint32_t duration, uint32_t mode, int32_t in, int32_t out, int32_t step = 1) {
  return AccessFrame{duration, step, mode, in, out};
}

TEST(FrameOffset, LoopWrapsInsideInAndOut) {
  const AccessFrame loop = range(100, 1, 10, 20);  // N = 11
  struct Case { uint32_t from; int64_t offset; uint32_t expected; };
  // From 18 by 5: 18 is 8 past the in point, 8 + 5 = 13 and 13 mod 11 = 2, giving frame 12. A
  // negative sum must wrap upwards: 15 by -22 gives 5 - 22 = -17, which wraps to 5, so 15 again.
  for (const Case c : {Case{18, 5, 12}, {12, -5, 18}, {18, 25, 10}, {18, 3, 10}, {10, -1, 20},
                       {20, 1, 10}, {15, 11, 15}, {15, -22, 15}, {5, 0, 10}, {50, 0, 20}})
    EXPECT_EQ(frame_from_with_offset(loop, c.from, c.offset), c.expected)
        << "from " << c.from << " offset " << c.offset;
}

TEST(FrameOffset, ClampStopsAtTheRangeEnds) {
  const AccessFrame clamp = range(100, 0, 10, 20);
  struct Case { uint32_t from; int64_t offset; uint32_t expected; };
  // A start frame outside the range is pulled in before the offset counts: 0 becomes 10, then 13,
  // and 99 becomes 20, then 19. The huge offsets must not be narrowed to 32 bits.
  for (const Case c : {Case{15, 1, 16}, {20, 1, 20}, {10, 16, 20}, {15, -16, 10}, {12, -1, 11},
                       {0, 3, 13}, {99, -1, 19}, {15, INT64_MAX / 2, 20}, {15, INT64_MIN / 2, 10}})
    EXPECT_EQ(frame_from_with_offset(clamp, c.from, c.offset), c.expected)
        << "from " << c.from << " offset " << c.offset;
}

TEST(FrameOffset, WithoutPointsTheRangeIsTheMovie) {
  const AccessFrame clamp = range(50, 0, -1, -1);
  EXPECT_EQ(frame_from_with_offset(clamp, 48, 10), 49u);
  EXPECT_EQ(frame_from_with_offset(clamp, 3, -10), 0u);
  const AccessFrame loop = range(50, 1, -1, -1);
  EXPECT_EQ(frame_from_with_offset(loop, 48, 4), 2u);
  EXPECT_EQ(frame_from_with_offset(loop, 1, -4), 47u);
}

TEST(FrameOffset, OutPointPastTheEndNeverGivesAFrameOutsideTheMovie) {
  const AccessFrame clamp = range(30, 0, -1, 80);
  EXPECT_EQ(frame_from_with_offset(clamp, 25, 16), 29u);
  const AccessFrame loop = range(30, 1, 20, 80);
  EXPECT_EQ(frame_from_with_offset(loop, 29, 1), 20u);
}

TEST(FrameOffset, SingleFrameRangeAnswersItsFrame) {
  EXPECT_EQ(frame_from_with_offset(range(1, 0, -1, -1), 0, 5), 0u);
  EXPECT_EQ(frame_from_with_offset(range(100, 1, 40, 40), 12, -7), 40u);
}

TEST(FrameOffset, ImpossibleRangesThrowTheirTexts) {
  try {
    frame_from_with_offset(range(0, 0, -1, -1), 0, 1);
    // Reached only when nothing was thrown; without it a missing exception would pass unnoticed.
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "durationf zero");
  }
  try {
    frame_from_with_offset(range(100, 0, 30, 20), 25, 1);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "invalid out point");
  }
}

// The clock and the frame cache agree: every next frame of play is the cache's own choice.
TEST(FrameOffset, AgreesWithTheFrameCacheForEveryStep) {
  // Starts below 5 and above 31 are included, so both functions must pull a stray frame in alike.
  for (uint32_t mode : {0u, 1u})
    for (int32_t step : {-16, -4, -3, -2, -1, 1, 2, 3, 4, 16})
      for (uint32_t from = 0; from < 40; ++from) {
        const AccessFrame a = range(40, mode, 5, 31, step);
        EXPECT_EQ(frame_from_with_offset(a, from, step), access_frame_next(a, from))
            << "mode " << mode << " step " << step << " from " << from;
      }
}

TEST(FrameOffset, ClockPausesAtTheRangeEndsOnlyInClampMode) {
  struct Case { AccessFrame a; uint32_t current; bool pauses; };
  // The sign of the step picks the end that counts: frame 20 pauses at step 1 but not at -1.
  for (const Case c : {
           Case{range(100, 0, 10, 20, 1), 20, true},   // out point going forwards
           Case{range(100, 0, 10, 20, 1), 19, false},
           Case{range(100, 0, -1, -1, 16), 99, true},  // last frame
           Case{range(100, 0, 10, 20, -1), 10, true},  // in point going backwards
           Case{range(100, 0, -1, -1, -2), 0, true},
           Case{range(100, 0, 10, 20, -1), 20, false},
           Case{range(100, 0, 10, 20, 1), 10, false},
           Case{range(100, 1, 10, 20, 1), 20, false},  // loop never pauses
           Case{range(100, 1, -1, -1, -1), 0, false},
       })
    EXPECT_EQ(clock_reaches_range_end(c.a, c.current), c.pauses)
        << "step " << c.a.coeff_play << " mode " << c.a.play_mode << " at " << c.current;
}

// With in 10 and out 20 in clamp mode, forward play from 15 shows 16 .. 20 and stops on 20;
// at step 16 from 10 the next frame is 20 and play stops there.
TEST(FrameOffset, ClampPlayStopsOnTheOutPoint) {
  AccessFrame a = range(100, 0, 10, 20, 1);
  uint32_t f = 15;
  int ticks = 0;
  // The limit of 100 ticks keeps an end that is never reported from hanging the test.
  do {
    f = frame_from_with_offset(a, f, a.coeff_play);
    ++ticks;
  } while (!clock_reaches_range_end(a, f) && ticks < 100);
  EXPECT_EQ(f, 20u);
  EXPECT_EQ(ticks, 5);

  a.coeff_play = 16;
  f = frame_from_with_offset(a, 10, a.coeff_play);
  EXPECT_EQ(f, 20u);
  EXPECT_TRUE(clock_reaches_range_end(a, f));
}

}  // namespace
}  // namespace pelmo::app
