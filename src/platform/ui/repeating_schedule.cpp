/*
 * Converts a tick number to its time and a time to the last tick that has come, both through
 * deadline() so that they agree on rounding.
 */
#include "platform/ui/repeating_schedule.h"

#include <cmath>

namespace pelmo::ui {

using Clock = RepeatingSchedule::Clock;

Clock::time_point RepeatingSchedule::deadline(uint64_t k) const {
  const std::chrono::duration<double> exact(double(k) * interval);
  return origin + std::chrono::ceil<Clock::duration>(exact);
}

uint64_t RepeatingSchedule::last_come(Clock::time_point now) const {
  if (!(interval > 0) || now < deadline(1)) return 0;
  // The division gives the answer to within one; the deadlines themselves settle it.
  const double guess = std::floor(std::chrono::duration<double>(now - origin).count() / interval);
  // With an interval of 0.5 and 1.7 seconds elapsed, 3.4 floors to 3, and deadline 4 at 2.0 has
  // not come.
  uint64_t k = guess > 1 ? static_cast<uint64_t>(guess) : 1;
  while (deadline(k + 1) <= now) ++k;
  while (k > 1 && deadline(k) > now) --k;
  return k;
}

double steady_seconds(Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

}  // namespace pelmo::ui
