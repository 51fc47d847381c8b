#include "app/transport/screen_latency.h"

#include <gtest/gtest.h>

namespace pelmo::app {
namespace {

TEST(ScreenLatency, MedianOfTheMeasuresKept) {
  ScreenLatency l;
  EXPECT_EQ(l.median(), 0.0);
  for (double s : {0.030, 0.010, 0.020}) l.note(s);
  EXPECT_DOUBLE_EQ(l.median(), 0.020);
  l.note(0.040);
  EXPECT_DOUBLE_EQ(l.median(), 0.025);
}

TEST(ScreenLatency, OneSlowFrameDoesNotMoveItAndStallsAreDropped) {
  ScreenLatency l;
  for (int i = 0; i < 10; ++i) l.note(0.012);
  l.note(0.200);
  l.note(-0.001);
  l.note(1.5);
  EXPECT_EQ(l.count(), 11u);
  EXPECT_DOUBLE_EQ(l.median(), 0.012);
}

TEST(ScreenLatency, OnlyTheLastMeasuresCount) {
  ScreenLatency l;
  for (std::size_t i = 0; i < ScreenLatency::kKept; ++i) l.note(0.005);
  for (std::size_t i = 0; i < ScreenLatency::kKept; ++i) l.note(0.030);
  EXPECT_EQ(l.count(), ScreenLatency::kKept);
  EXPECT_DOUBLE_EQ(l.median(), 0.030);
}


constexpr ScreenPath kWindow{1059, 600, true}, kFullScreen{1920, 1080, true};

// Play in the window, then full screen: the window's measures say nothing of the new path,
// but stand until a few of its own are in.
TEST(ScreenLatency, AnotherPathIsMeasuredAfreshAndTheOldMedianStandsMeanwhile) {
  ScreenLatency l;
  for (int i = 0; i < 10; ++i) l.note(0.008, kWindow);
  l.note(0.060, kFullScreen);  // the first frame after the change, slower than the rest
  EXPECT_DOUBLE_EQ(l.median(), 0.008);
  l.note(0.020, kFullScreen);
  EXPECT_DOUBLE_EQ(l.median(), 0.008);
  l.note(0.020, kFullScreen);
  EXPECT_EQ(l.count(), ScreenLatency::kFresh);
  EXPECT_DOUBLE_EQ(l.median(), 0.020);
  // Back in the window: its old measures are gone with the path.
  l.note(0.009, kWindow);
  EXPECT_DOUBLE_EQ(l.median(), 0.020);
}

// Paused after going full screen, the still pictures drawn there measure the new path for
// the play that follows; once play measured it, they no longer count.
TEST(ScreenLatency, StillPicturesMeasureANewPathUntilPlayDoes) {
  ScreenLatency l;
  for (int i = 0; i < 10; ++i) l.note(0.008, kWindow);
  l.note_still(0.004, kWindow);  // play measured this path: a still does not count
  EXPECT_EQ(l.count(), 10u);
  for (double s : {0.018, 0.022, 0.019}) l.note_still(s, kFullScreen);
  EXPECT_DOUBLE_EQ(l.median(), 0.019);
  l.note(0.025, kFullScreen);
  l.note_still(0.001, kFullScreen);
  l.note_still(0.001, kFullScreen);
  EXPECT_EQ(l.count(), 4u);
  EXPECT_DOUBLE_EQ(l.median(), 0.0205);
}

}  // namespace
}  // namespace pelmo::app
