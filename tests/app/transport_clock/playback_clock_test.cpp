#include "app/transport_clock/playback_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/media_clock.h"

namespace pelmo::app {
namespace {

// At 25 frames per second the clock keeps to the media clock: over a second it ticks once
// per 40 ms deadline (a late tick is skipped, never doubled) and does not drift.
TEST(PlaybackClock, TicksOncePerFrameAgainstTheMediaClock) {
  testing::ensure_ui_app();
  PlaybackClock clock;
  std::vector<double> times;
  clock.set_tick_log([&](double t, uint32_t) { times.push_back(t); });
  int ticks = 0;
  const double start = ui::media_time_now();
  clock.start(25.0f, [&] { ++ticks; });
  EXPECT_DOUBLE_EQ(clock.interval(), 0.04);
  testing::run_until([&] { return ticks >= 25; }, 5.0);
  clock.stop();
  ASSERT_EQ(times.size(), 25u);
  for (size_t i = 0; i < times.size(); ++i) {
    // tick i is due at start + (i + 1) x 40 ms; it never comes early
    EXPECT_GE(times[i] + 0.002, start + (i + 1) * 0.04) << i;
  }
}

TEST(PlaybackClock, StopEndsTheTicksAndRestartReplacesTheClock) {
  testing::ensure_ui_app();
  PlaybackClock clock;
  int first = 0, second = 0;
  clock.start(50.0f, [&] { ++first; });
  testing::run_until([&] { return first >= 2; }, 5.0);
  clock.start(50.0f, [&] { ++second; });
  const int first_at_restart = first;
  testing::run_until([&] { return second >= 2; }, 5.0);
  EXPECT_EQ(first, first_at_restart);
  clock.stop();
  EXPECT_FALSE(clock.is_running());
  const int second_at_stop = second;
  testing::run_for(0.1);
  EXPECT_EQ(second, second_at_stop);
}

// A clock started with a delay ticks from its origin, the delay from now; aligned to a later
// origin, its next ticks move with it. Ticks may come late on a loaded machine, never early.
TEST(PlaybackClock, TicksFromItsOriginWhereverItIsMoved) {
  testing::ensure_ui_app();
  PlaybackClock clock;
  std::vector<double> times;
  clock.set_tick_log([&](double t, uint32_t) { times.push_back(t); });
  const double start = ui::media_time_now();
  clock.start(25.0f, [] {}, 0.1);
  EXPECT_NEAR(clock.origin(), start + 0.1, 0.01);
  ASSERT_TRUE(testing::run_until([&] { return times.size() >= 2; }, 5.0));
  EXPECT_GE(times[0] + 0.002, start + 0.1 + 0.04);
  EXPECT_GE(times[1] + 0.002, start + 0.1 + 0.08);

  const double moved = clock.origin() + 0.2;
  clock.align(moved);
  EXPECT_DOUBLE_EQ(clock.origin(), moved);
  const size_t before = times.size();
  ASSERT_TRUE(testing::run_until([&] { return times.size() >= before + 2; }, 5.0));
  // The tick after the move is due at the first deadline of the new schedule past the one
  // that was next.
  EXPECT_GE(times[before] + 0.002, moved + double(before + 1) * 0.04);
  clock.stop();
}

// The tick due at a moment is the last whose deadline has come, on the clock's own time,
// wherever its origin was moved; a stopped clock has none.
TEST(PlaybackClock, TheTickDueIsTheLastDeadlinePassed) {
  testing::ensure_ui_app();
  PlaybackClock clock;
  double now = 1000.0;
  clock.set_time_source([&] { return now; });
  clock.start(25.0f, [] {}, 0.5);
  EXPECT_DOUBLE_EQ(clock.origin(), 1000.5);
  const struct {
    double at;
    uint64_t due;
  } cases[] = {{1000.0, 0}, {1000.5, 0}, {1000.539, 0}, {1000.54, 1}, {1000.579, 1}, {1000.58, 2}, {1004.5, 100}};
  for (const auto& k : cases) {
    now = k.at;
    EXPECT_EQ(clock.due_tick(), k.due) << k.at;
  }
  // Sound heard 100 ms earlier than thought: the ticks of those 100 ms are due at once.
  clock.align(1000.4);
  now = 1000.58;
  EXPECT_EQ(clock.due_tick(), 4u);
  // A move its timer refuses (an hour or more) leaves the origin too: the tick due stays on
  // the schedule the ticks keep.
  clock.align(1000.4 - 7200);
  EXPECT_DOUBLE_EQ(clock.origin(), 1000.4);
  EXPECT_EQ(clock.due_tick(), 4u);
  clock.stop();
  EXPECT_EQ(clock.due_tick(), 0u);
}

TEST(PlaybackClock, NoRateNoClock) {
  testing::ensure_ui_app();
  PlaybackClock clock;
  clock.start(0.0f, [] {});
  EXPECT_FALSE(clock.is_running());
}

}  // namespace
}  // namespace pelmo::app
