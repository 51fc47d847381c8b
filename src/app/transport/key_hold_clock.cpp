#include "app/transport/key_hold_clock.h"

namespace pelmo::app {

double KeyHoldClock::pressed(double now, std::uint64_t event_ms) {
  press_at_ = now;
  press_ms_ = event_ms;
  return now;
}

double KeyHoldClock::released(double now, std::uint64_t event_ms) const {
  if (press_ms_ == 0 || event_ms == 0) return now;
  // The X server's time is 32 bits of milliseconds and wraps every 49.7 days: the interval
  // is taken modulo 2^32. A release stamped before its press (another source of times)
  // falls back to the clock.
  const std::uint32_t held_ms = static_cast<std::uint32_t>(event_ms - press_ms_);
  if (held_ms > 0x7FFFFFFFu) return now;
  return press_at_ + held_ms / 1000.0;
}

}  // namespace pelmo::app
