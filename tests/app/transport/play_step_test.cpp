/*
 * Checks three rules of play: which step a request becomes, whether that step has sound, and which
 * frame play begins from.
 */
#include "app/transport/play_step.h"

#include <gtest/gtest.h>

namespace pelmo::app {
namespace {

TEST(PlayStep, LetsThroughOnlyTheAllowedSteps) {
  struct Case { int32_t requested, expected; };
  // Sizes above 4 become 16 with the sign kept, so -5 gives -16. INT32_MIN has no positive
  // counterpart in 32 bits, so plain negation cannot give its size.
  for (const Case c : {Case{7, 16}, {8, 16}, {-5, -16}, {-8, -16}, {3, 3}, {-3, -3}, {4, 4},
                       {-4, -4}, {2, 2}, {0, 0}, {INT32_MAX, 16}, {INT32_MIN, -16}})
    EXPECT_EQ(clamp_play_step(c.requested, 100), c.expected) << "requested " << c.requested;
}

TEST(PlayStep, OneFrameMovieNeverPlays) {
  EXPECT_EQ(clamp_play_step(1, 1), 0);
  EXPECT_EQ(clamp_play_step(-1, 1), 0);
  EXPECT_EQ(clamp_play_step(16, 1), 0);
}

TEST(PlayStep, SoundOnlyAtNormalAndDoubleSpeed) {
  for (int32_t s : {-2, -1, 1, 2}) EXPECT_TRUE(play_step_has_sound(s)) << s;
  for (int32_t s : {-16, -4, -3, 0, 3, 4, 16}) EXPECT_FALSE(play_step_has_sound(s)) << s;
}

TEST(PlayStep, ClampModeRestartsAtTheOtherEnd) {
  // Only mode 0 jumps, and only from the end that play is heading for: 99 forwards restarts at 0,
  // 0 backwards at 99. In mode 1 the frame stands.
  struct Case { uint32_t current; int32_t step; uint32_t mode; uint32_t expected; };
  // duration 100: frames 0 .. 99
  for (const Case c : {Case{99, 1, 0, 0}, {99, 16, 0, 0}, {0, -1, 0, 99}, {0, -16, 0, 99},
                       {50, 1, 0, 50}, {50, -1, 0, 50}, {0, 1, 0, 0}, {99, -1, 0, 99},
                       {99, 1, 1, 99}, {0, -1, 1, 0}})
    EXPECT_EQ(start_frame_for_play(c.current, c.step, 100, c.mode), c.expected)
        << "from " << c.current << " step " << c.step << " mode " << c.mode;
}

}  // namespace
}  // namespace pelmo::app
