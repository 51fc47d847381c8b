#include "platform/ui/repeating_schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace pelmo::ui {
namespace {

using Clock = RepeatingSchedule::Clock;
using std::chrono::nanoseconds;

// A deadline counts as come at its own time, not a moment before: the timer's call for a
// tick held until just before the next deadline is still that tick's.
TEST(RepeatingSchedule, LastDeadlineComeAroundADeadline) {
  const RepeatingSchedule s{Clock::time_point(std::chrono::seconds(1000)), 0.04};
  const Clock::time_point d4 = s.deadline(4);
  EXPECT_EQ(d4 - s.origin, std::chrono::milliseconds(160));
  const struct {
    Clock::time_point at;
    uint64_t come;
  } cases[] = {
      {s.origin - std::chrono::seconds(5), 0},
      {s.origin, 0},
      {s.deadline(1) - nanoseconds(1), 0},
      {s.deadline(1), 1},
      {d4 - std::chrono::microseconds(200), 3},
      {d4 - nanoseconds(1), 3},
      {d4, 4},
      {d4 + std::chrono::microseconds(200), 4},
      {s.deadline(5) - nanoseconds(1), 4},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(s.last_come(k.at), k.come) << (k.at - s.origin).count() << " ns after the origin";
  }
}

// Intervals that are no whole number of nanoseconds (23.976 and 60 frames per second) over
// a day: every deadline is its exact time rounded up, never drifting, and comes at that
// time and not a nanosecond before.
TEST(RepeatingSchedule, DeadlinesStayExactOverADay) {
  const Clock::time_point origin(std::chrono::seconds(3'000'000));
  for (double interval : {1001.0 / 24000.0, 1.0 / 60.0}) {
    const RepeatingSchedule s{origin, interval};
    for (uint64_t k : {1ull, 4ull, 86'314ull, 2'071'000ull, 5'184'000ull}) {
      const long double exact_ns = (long double)k * (long double)interval * 1e9L;
      const long double got_ns = (long double)(s.deadline(k) - origin).count();
      EXPECT_GE(got_ns, exact_ns - 0.01L) << interval << " tick " << k;
      EXPECT_LT(got_ns, exact_ns + 1.01L) << interval << " tick " << k;
      EXPECT_EQ(s.last_come(s.deadline(k)), k) << interval;
      EXPECT_EQ(s.last_come(s.deadline(k) - nanoseconds(1)), k - 1) << interval;
    }
  }
}

}  // namespace
}  // namespace pelmo::ui
