// The deadlines of a repeating timer: deadline k (k >= 1) is origin + k x interval on the
// steady clock. Each is computed from the origin, never by adding intervals (which would
// drift by one interval's rounding per tick), and rounded up to the clock's resolution, so
// a deadline never comes before its exact time. The timer fires for the last deadline that
// has come and tells its callback which one: that number, not a second reading of the
// clock, says which tick is due.
#pragma once

#include <chrono>
#include <cstdint>

namespace pelmo::ui {

struct RepeatingSchedule {
  using Clock = std::chrono::steady_clock;

  Clock::time_point origin{};
  double interval = 0;  // seconds, above 0

  Clock::time_point deadline(uint64_t k) const;
  // The last deadline that has come at `now` (its time at or before `now`); 0 before the first.
  uint64_t last_come(Clock::time_point now) const;
};

// Seconds on the steady clock since its epoch, as the timer's callers keep times.
double steady_seconds(RepeatingSchedule::Clock::time_point t);

}  // namespace pelmo::ui
