// How long a key was held, by the times the window system gave its press and release, so
// that a main thread late to handle either event neither lengthens nor shortens the hold.
#pragma once

#include <cstdint>

namespace pelmo::app {

// Gives the press and the release a time on the caller's clock (seconds) such that their
// difference is the time the user held the key: the events' own interval when both carry
// a window-system time (milliseconds, 0 when absent), else the caller's clock at handling.
class KeyHoldClock {
 public:
  // The press handled at `now`; answers the time to record for it (`now`).
  double pressed(double now, std::uint64_t event_ms);
  // The release handled at `now`; answers the time to record for it.
  double released(double now, std::uint64_t event_ms) const;

 private:
  double press_at_ = 0;
  std::uint64_t press_ms_ = 0;
};

}  // namespace pelmo::app
