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

}  // namespace
}  // namespace pelmo::app
