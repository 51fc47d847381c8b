#include "app/transport_clock/playback_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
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
  clock.set_tick_log([&](double t, uint64_t) { times.push_back(t); });
  int ticks = 0;
  const double start = ui::media_time_now();
  clock.start(25.0f, [&](uint64_t) { ++ticks; });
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
  clock.start(50.0f, [&](uint64_t) { ++first; });
  testing::run_until([&] { return first >= 2; }, 5.0);
  clock.start(50.0f, [&](uint64_t) { ++second; });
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
  clock.set_tick_log([&](double t, uint64_t) { times.push_back(t); });
  const double start = ui::media_time_now();
  clock.start(25.0f, [](uint64_t) {}, 0.1);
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
  // A move under half a millisecond is left alone; one of an hour or more is refused.
  clock.align(moved + 0.0004);
  EXPECT_DOUBLE_EQ(clock.origin(), moved);
  clock.align(moved - 7200);
  EXPECT_DOUBLE_EQ(clock.origin(), moved);
  clock.stop();
}

// A clock whose origin is already past (its first frames late before it starts) ticks at
// once, for the last deadline that has come, not for its first one.
TEST(PlaybackClock, AnOriginInThePastTicksForTheDeadlineDue) {
  testing::ensure_ui_app();
  PlaybackClock clock;
  std::vector<std::pair<uint64_t, double>> calls;  // due tick, when it came
  const double start = PlaybackClock::now();
  clock.start(25.0f, [&](uint64_t due) { calls.emplace_back(due, PlaybackClock::now()); }, -0.1);
  const double origin = clock.origin();
  EXPECT_NEAR(origin, start - 0.1, 0.01);
  ASSERT_TRUE(testing::run_until([&] { return calls.size() >= 2; }, 5.0));
  clock.stop();
  // Deadlines 1 and 2 (0.06 and 0.02 s before the start) had come: the first tick is told 2
  // at least, and never a deadline still to come.
  EXPECT_GE(calls[0].first, 2u);
  EXPECT_LE(origin + double(calls[0].first) * 0.04, calls[0].second + 1e-6);
  EXPECT_GT(calls[1].first, calls[0].first);
}

void hold_main_thread_until(double t) {
  const double sleep = t - PlaybackClock::now() - 0.001;
  if (sleep > 0) std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
  while (PlaybackClock::now() < t) {
  }
}

// Each tick is told the last deadline that had come when its timer fired: a tick held up
// until just before a deadline is still the earlier deadline's, one held past it the later
// one's; none is told a deadline that has not come, and none the same as the tick before.
// An origin moved earlier by more than a frame makes the next tick catch up. A loaded
// machine makes ticks later still, which changes none of this.
TEST(PlaybackClock, EachTickIsToldTheLastDeadlineThatHadCome) {
  testing::ensure_ui_app();
  PlaybackClock clock;
  struct Call {
    uint64_t due;
    double origin, at, left;
  };
  std::vector<Call> calls;
  clock.start(50.0f, [&](uint64_t due) {
    Call call{due, clock.origin(), PlaybackClock::now(), 0};
    const double i = clock.interval();
    // The timer fires late for the next deadline: just before the one after it, or just past.
    if (calls.size() % 3 == 1) hold_main_thread_until(call.origin + double(due + 2) * i - 0.0002);
    if (calls.size() % 3 == 2) hold_main_thread_until(call.origin + double(due + 2) * i + 0.0002);
    if (calls.size() == 20) clock.align(call.origin - 2.5 * i);
    call.left = PlaybackClock::now();
    calls.push_back(call);
  });
  ASSERT_TRUE(testing::run_until([&] { return calls.size() >= 30; }, 20));
  clock.stop();
  const double i = clock.interval();
  for (size_t n = 0; n < calls.size(); ++n) {
    const Call& c = calls[n];
    EXPECT_LE(c.origin + double(c.due) * i, c.at + 1e-6) << "call " << n << ": tick " << c.due << " before its deadline";
    if (n == 0) continue;
    const Call& before = calls[n - 1];
    EXPECT_GT(c.due, before.due) << "call " << n;
    // Every deadline that had come when the tick before returned is counted.
    EXPECT_GE(double(c.due), std::floor((before.left - c.origin) / i - 1e-6)) << "call " << n;
  }
}

// A tick that holds the clock is due again at the next deadline, and the ticks after it
// come one interval later each time, against an origin that moved with them: aligned
// afterwards, the clock keeps the held ticks, so the origin given is the held tick's own.
// The held tick is the first from tick 3 on: a timer late at the start may skip a tick.
TEST(PlaybackClock, AHeldTickIsDueAgainAndTheTicksAfterItComeLater) {
  testing::ensure_ui_app();
  PlaybackClock clock;
  struct Call {
    uint64_t due;
    double origin, at;
  };
  std::vector<Call> calls;
  uint64_t held_due = 0;
  size_t held_at = 0;  // index of the first call of the held tick
  int holds = 0;
  clock.start(50.0f, [&](uint64_t due) {
    calls.push_back({due, clock.origin(), PlaybackClock::now()});
    if (held_due == 0 && due >= 3) {
      held_due = due;
      held_at = calls.size() - 1;
    }
    // That tick holds the clock three times.
    if (due == held_due && holds < 3) {
      ++holds;
      clock.hold();
    }
    if (held_due != 0 && calls.size() == held_at + 6) clock.align(clock.origin() + 0.1);
  });
  ASSERT_TRUE(testing::run_until([&] { return held_due != 0 && calls.size() >= held_at + 10; }, 20));
  clock.stop();
  const double i = clock.interval();
  const size_t h = held_at;
  for (size_t n = 0; n < calls.size(); ++n) {
    const Call& c = calls[n];
    // Held or not, each tick comes at its deadline from the origin it was given, never before.
    EXPECT_LE(c.origin + double(c.due) * i, c.at + 1e-6) << "call " << n;
    if (n == 0) continue;
    if (n <= h + 3) {
      // Each hold moves the origin one interval later.
      EXPECT_NEAR(c.origin, calls[0].origin + double(n > h ? n - h : 0) * i, 1e-6) << "call " << n;
    }
    if (n > h && n <= h + 3) {
      // The held tick again, unless the timer came so late that a later one was due.
      if (c.at < c.origin + double(held_due + 1) * i) {
        EXPECT_EQ(c.due, held_due) << "call " << n;
      }
      EXPECT_GE(c.due, held_due) << "call " << n;
    } else {
      EXPECT_GT(c.due, calls[n - 1].due) << "call " << n;
    }
  }
  EXPECT_NEAR(calls[h + 6].origin, calls[h + 5].origin + 0.1, 1e-6);
}

// A held tick stays due however late the timer comes back: deadlines skipped while the
// clock was held are held too, so the tick after the hold is the held one, not a later one.
TEST(PlaybackClock, AHeldTickIsDueAgainAfterALateTimer) {
  testing::ensure_ui_app();
  PlaybackClock clock;
  std::vector<uint64_t> dues;
  clock.start(50.0f, [&](uint64_t due) {
    dues.push_back(due);
    if (dues.size() == 3) {
      clock.hold();
      // The main loop held past three more deadlines (well under a stop).
      hold_main_thread_until(clock.origin() + double(due + 3) * clock.interval() + 0.002);
    }
  });
  ASSERT_TRUE(testing::run_until([&] { return dues.size() >= 5; }, 20));
  clock.stop();
  EXPECT_EQ(dues[3], dues[2]);
  EXPECT_EQ(dues[4], dues[2] + 1);
}

// The process stopped for seconds in the middle of a play (a debugger, SIGSTOP), here its
// main loop held: the call after it says so and is told the tick after the last one, not
// the hundred whose deadlines passed meanwhile. The origin then moved as many seconds later
// (the sound placed anew where it really plays), the ticks keep to it at once: they do not
// wait the length of the stop for the timer's old deadlines, and the ticks already shown are
// not told again.
TEST(PlaybackClock, AfterAStopTheTicksGoOnFromTheLastAtTheirNewDeadlines) {
  testing::ensure_ui_app();
  PlaybackClock clock;
  struct Call {
    uint64_t due;
    bool after_stop;
    double origin, at;
  };
  std::vector<Call> calls;
  constexpr double kStop = 2.0;
  double aligned_at = 0;
  clock.start(50.0f, [&](uint64_t due) {
    calls.push_back({due, clock.after_stop(), clock.origin(), PlaybackClock::now()});
    if (calls.size() == 5) hold_main_thread_until(PlaybackClock::now() + kStop);
    if (calls.size() == 6) {
      // As the controller does once the sound is placed again: it plays from where it
      // stopped, the stop later.
      clock.hold();
      clock.align(calls[4].origin + kStop);
      aligned_at = PlaybackClock::now();
    }
  });
  ASSERT_TRUE(testing::run_until([&] { return calls.size() >= 10; }, 20));
  clock.stop();
  const double i = clock.interval();
  for (size_t n = 0; n < calls.size(); ++n) EXPECT_EQ(calls[n].after_stop, n == 5) << "call " << n;
  EXPECT_EQ(calls[5].due, calls[4].due + 1);
  // The held tick after the stop is due again, at its deadline from the new origin.
  EXPECT_EQ(calls[6].due, calls[5].due);
  EXPECT_NEAR(calls[6].origin, calls[4].origin + kStop, 1e-6);
  for (size_t n = 6; n < calls.size(); ++n) {
    EXPECT_LE(calls[n].origin + double(calls[n].due) * i, calls[n].at + 1e-6) << "call " << n;
    if (n > 6) EXPECT_GT(calls[n].due, calls[n - 1].due) << "call " << n;
  }
  // The first tick after the move comes about a frame after it (a loaded machine may add
  // some), far from the length of the stop.
  EXPECT_LT(calls[6].at - aligned_at, kStop / 2);
}

// The stop may come in the middle of a tick, which then finds the sound placed anew and
// aligns the clock to it: that origin is the sound's, and the next tick is not taken for one
// after a stop, but comes at its deadline from it.
TEST(PlaybackClock, AStopInsideATickThatAlignsTheClockIsNotCountedTwice) {
  testing::ensure_ui_app();
  PlaybackClock clock;
  struct Call {
    uint64_t due;
    bool after_stop;
    double at;
  };
  std::vector<Call> calls;
  constexpr double kStop = 2.0;
  double aligned_at = 0;
  clock.start(50.0f, [&](uint64_t due) {
    calls.push_back({due, clock.after_stop(), PlaybackClock::now()});
    if (calls.size() == 5) {
      const double origin = clock.origin();
      hold_main_thread_until(PlaybackClock::now() + kStop);
      clock.align(origin + kStop);
      aligned_at = PlaybackClock::now();
    }
  });
  ASSERT_TRUE(testing::run_until([&] { return calls.size() >= 8; }, 20));
  clock.stop();
  for (size_t n = 0; n < calls.size(); ++n) EXPECT_FALSE(calls[n].after_stop) << "call " << n;
  EXPECT_GT(calls[5].due, calls[4].due);
  EXPECT_LT(calls[5].at - aligned_at, kStop / 2);
}

TEST(PlaybackClock, NoRateNoClock) {
  testing::ensure_ui_app();
  PlaybackClock clock;
  clock.start(0.0f, [](uint64_t) {});
  EXPECT_FALSE(clock.is_running());
}

}  // namespace
}  // namespace pelmo::app
