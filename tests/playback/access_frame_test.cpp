// The frame after another in playback order: the table of a 100-frame movie, the in/out
// range, and the ranges that cannot be played.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "playback/cache/access_frame.h"

namespace {

AccessFrame range(uint32_t duration, int32_t step, uint32_t mode, int32_t in = -1, int32_t out = -1) {
  return AccessFrame{duration, step, mode, in, out};
}

TEST(AccessFrameNext, TableOfOneHundredFrames) {
  // Current frames, then for each step the next frame in clamp and in loop mode.
  const int64_t current[6] = {97, 98, 99, 0, 1, 2};
  const struct {
    int32_t step;
    uint32_t clamp[6], loop[6];
  } rows[] = {
      {1, {98, 99, 99, 1, 2, 3}, {98, 99, 0, 1, 2, 3}},
      {2, {99, 99, 99, 2, 3, 4}, {99, 0, 1, 2, 3, 4}},
      {4, {99, 99, 99, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {16, {99, 99, 99, 16, 17, 18}, {13, 14, 15, 16, 17, 18}},
      {-1, {96, 97, 98, 0, 0, 1}, {96, 97, 98, 99, 0, 1}},
      {-2, {95, 96, 97, 0, 0, 0}, {95, 96, 97, 98, 99, 0}},
      {-4, {93, 94, 95, 0, 0, 0}, {93, 94, 95, 96, 97, 98}},
      {-16, {81, 82, 83, 0, 0, 0}, {81, 82, 83, 84, 85, 86}},
  };
  for (const auto& row : rows) {
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE("step " + std::to_string(row.step) + " from " + std::to_string(current[i]));
      EXPECT_EQ(access_frame_next(range(100, row.step, 0), current[i]), row.clamp[i]);
      EXPECT_EQ(access_frame_next(range(100, row.step, 1), current[i]), row.loop[i]);
    }
  }
}

// A late clock jumps several ticks at once: the jump lands where as many single steps
// would, at every step, in both modes, with and without in/out points, across the ends.
TEST(AccessFrameNext, JumpOfTicksLandsWhereSingleStepsWould) {
  const AccessFrame ranges[] = {range(100, 1, 0), range(100, 1, 1), range(100, 1, 0, 10, 14),
                                range(100, 1, 1, 10, 14), range(7, 1, 1), range(100, 1, 1, 90, -1)};
  for (AccessFrame a : ranges) {
    for (int32_t step : {1, -1, 2, -2, 4, -4, 16, -16}) {
      a.coeff_play = step;
      for (int64_t from : {0, 5, 12, 50, 93, 99}) {
        int64_t walked = from;
        for (int64_t ticks = 1; ticks <= 60; ++ticks) {
          walked = access_frame_next(a, walked);
          ASSERT_EQ(access_frame_after(a, from, ticks), walked)
              << "mode " << a.play_mode << " in " << a.in_point << " out " << a.out_point << " step " << step
              << " from " << from << " after " << ticks << " ticks";
        }
      }
    }
  }
  // No tick at all: the current frame, held inside the range.
  EXPECT_EQ(access_frame_after(range(100, 4, 0, 10, 14), 50, 0), 14u);
  // A tick count far beyond any play does not overflow.
  EXPECT_EQ(access_frame_after(range(100, 16, 0), 3, INT64_MAX), 99u);
  EXPECT_EQ(access_frame_after(range(100, -16, 0), 3, INT64_MAX), 0u);
}

TEST(AccessFrameNext, InAndOutPoints) {
  const struct {
    AccessFrame access;
    int64_t current;
    uint32_t next;
  } cases[] = {
      // in 10, out 14: five frames; a step of 16 loops like 1, -16 like -1.
      {range(100, 16, 1, 10, 14), 12, 13},
      {range(100, 16, 1, 10, 14), 14, 10},
      {range(100, -16, 1, 10, 14), 10, 14},
      {range(100, -16, 1, 10, 14), 12, 11},
      // A current frame outside the range is taken at the nearest end first.
      {range(100, 1, 1, 10, 14), 50, 10},
      {range(100, 1, 0, 10, 14), 50, 14},
      {range(100, 1, 1, 10, 14), 3, 11},
      {range(100, 1, 0, 10, 14), 3, 11},
      {range(100, 4, 0, 10, 14), 13, 14},
      {range(100, -4, 0, 10, 14), 11, 10},
      // Only one end set.
      {range(100, 1, 1, 90, -1), 99, 90},
      {range(100, -1, 1, -1, 5), 0, 5},
      // An in point past the end acts as the last frame.
      {range(100, 1, 1, 120, -1), 40, 99},
      // An out point past the end is capped at the last frame.
      {range(100, 1, 0, -1, 500), 99, 99},
      {range(100, 1, 1, -1, 500), 99, 0},
      {range(100, 16, 0, 90, 250), 95, 99},
      // One frame to play.
      {range(1, 1, 1), 0, 0},
      {range(1, -16, 0), 0, 0},
      {range(100, 4, 1, 30, 30), 7, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("in " + std::to_string(c.access.in_point) + " out " + std::to_string(c.access.out_point) +
                 " step " + std::to_string(c.access.coeff_play) + " mode " + std::to_string(c.access.play_mode) +
                 " from " + std::to_string(c.current));
    EXPECT_EQ(access_frame_next(c.access, c.current), c.next);
  }
}

TEST(AccessFrameNext, RangesThatCannotPlay) {
  const struct {
    AccessFrame access;
    const char* error;
  } cases[] = {
      {range(0, 1, 0), "durationf zero"},
      {range(0, 1, 1, 5, -1), "durationf zero"},
      {range(0, 1, 1, -1, 3), "durationf zero"},
      {range(100, 1, 1, 50, 40), "invalid out point"},
      {range(100, 1, 0, 150, 40), "invalid out point"},
  };
  for (const auto& c : cases) {
    try {
      access_frame_next(c.access, 0);
      ADD_FAILURE() << "no error for " << c.error;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

}  // namespace
