#include "app/transport/sound_stall.h"

#include <gtest/gtest.h>

#include <optional>

namespace pelmo::app {
namespace {

// A device that asks in time never holds the picture, however near its last request runs
// out, nor one that has not reported yet.
TEST(SoundStall, ADeviceThatAsksInTimeNeverHoldsThePicture) {
  SoundStall stall;
  EXPECT_FALSE(stall.holds(10.0, std::nullopt, std::nullopt));
  for (int i = 0; i < 100; ++i) {
    const double now = 10.0 + 0.04 * i;
    // Each request gives 40 ms; the next comes 10 ms before that runs out, or a little late.
    const double given_until = now + (i % 2 ? 0.01 : -SoundStall::kGrace + 0.001);
    EXPECT_FALSE(stall.holds(now, given_until, now - 0.01)) << i;
  }
}

// A sink suspended for a second: the picture holds once the sound it was given has run out,
// through the stall, and after it until the device has placed its sound again; a placement
// from before the stall does not end the hold.
TEST(SoundStall, HoldsFromTheStallUntilTheSoundIsPlacedAgain) {
  SoundStall stall;
  const double given_until = 10.04, placed_before = 10.0;
  EXPECT_FALSE(stall.holds(10.04 + SoundStall::kGrace - 0.001, given_until, placed_before));
  EXPECT_TRUE(stall.holds(10.04 + SoundStall::kGrace + 0.001, given_until, placed_before));
  EXPECT_TRUE(stall.holds(11.0, given_until, placed_before));
  // The device asks again: its sound runs out later, but its placement is not made yet.
  EXPECT_TRUE(stall.holds(11.08, 11.12, placed_before));
  EXPECT_TRUE(stall.holds(11.12, 11.16, placed_before));
  EXPECT_FALSE(stall.holds(11.16, 11.20, 11.13));
  EXPECT_FALSE(stall.holds(11.20, 11.24, 11.13));
  // A second stall is one of its own.
  EXPECT_TRUE(stall.holds(11.30, 11.24, 11.13));
  EXPECT_TRUE(stall.holds(11.34, 11.38, 11.20));
  EXPECT_FALSE(stall.holds(11.38, 11.42, 11.35));
}

// After the process was stopped the device looks as if it never stalled: it asked for
// sound the moment the process went on, with a placement from before the stop. The picture
// holds from the stop until the device places its sound anew.
TEST(SoundStall, AfterAStopHoldsUntilTheSoundIsPlacedAnew) {
  SoundStall stall;
  const double placed_before = 9.99;
  EXPECT_FALSE(stall.holds(10.0, 10.04, placed_before));
  stall.stopped(25.0);
  EXPECT_TRUE(stall.holding());
  EXPECT_TRUE(stall.holds(25.0, 25.04, placed_before));
  EXPECT_TRUE(stall.holds(25.04, 25.08, placed_before));
  EXPECT_FALSE(stall.holds(25.08, 25.12, 25.05));
  EXPECT_FALSE(stall.holding());
  // The sound not asked for again after the stop: held as any stall.
  stall.stopped(40.0);
  EXPECT_TRUE(stall.holds(40.0, 25.12, 25.05));
  EXPECT_TRUE(stall.holds(40.5, 40.54, 25.05));
  EXPECT_FALSE(stall.holds(40.54, 40.58, 40.52));
}

// A device whose placement never settles after the stall: the picture goes on after a
// bounded wait, from the placement it has.
TEST(SoundStall, GoesOnWithoutANewPlacementAfterABoundedWait) {
  SoundStall stall;
  EXPECT_TRUE(stall.holds(10.1, 10.04, 10.0));
  double now = 10.2;
  EXPECT_TRUE(stall.holds(now, now + 0.04, 10.0));
  while (stall.holds(now, now + 0.04, 10.0) && now < 12) now += 0.04;
  EXPECT_NEAR(now, 10.2 + SoundStall::kLongestSettle, 0.05);
  // A new play starts with no stall.
  EXPECT_TRUE(stall.holds(13.0, 12.0, 10.0));
  stall.reset();
  EXPECT_FALSE(stall.holds(13.0, 13.04, 10.0));
}

// A device that never reports where it plays stops asking: the picture waits for it a
// bounded while, then goes on as guessed and is not held again until the device asks.
TEST(SoundStall, GoesOnAfterABoundedWaitForADeviceThatNeverReports) {
  SoundStall stall;
  const double starts = 10.01;  // what it took lasts until then
  double now = 10.05;
  while (stall.holds(now, starts, std::nullopt) && now < 20) now += 0.04;
  EXPECT_NEAR(now, 10.05 + SoundStall::kLongestUnplaced, 0.05);
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(stall.holds(now + 0.04 * i, starts, std::nullopt)) << i;
  // Once it asks, a later stall holds again.
  EXPECT_FALSE(stall.holds(13.0, 13.04, 12.99));
  EXPECT_TRUE(stall.holds(13.1, 13.04, 12.99));
}

}  // namespace
}  // namespace pelmo::app
