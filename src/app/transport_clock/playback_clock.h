// The playback clock: one repeating timer on the main loop, one tick per frame (1 / rate
// seconds whatever the step), an origin that can be moved to keep the ticks on another
// clock (the sound's), and a hook that sees each tick with the media clock's time. Each
// tick is told which is due: the last whose deadline had come when the timer fired, so a
// tick that comes late shows the frame of its moment, and no tick is ever counted before
// its deadline. A tick that cannot show its frame yet (the sound stalled) holds the clock:
// the same tick is due again at the next deadline, and the ticks after it come that much
// later.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/timer.h"

namespace pelmo::app {

class PlaybackClock {
 public:
  // `due_tick`: tick k is due at origin + k / fps; every call's is later than the last's,
  // unless the last one held the clock.
  using Tick = std::function<void(uint64_t due_tick)>;
  using TickLog = std::function<void(double media_time, uint64_t due_tick)>;

  // Stops any running clock, then ticks every 1 / fps seconds (fps above 0): tick k comes
  // at origin + k / fps, the origin being `delay` seconds from now. Before now when the delay
  // is below 0: the first tick comes at once when its deadline has passed, told the last
  // that has come, so a clock whose first frames are already late begins at the frame due.
  void start(float fps, Tick tick, double delay = 0);
  void stop();
  // Moves the running clock's schedule so that its origin is `to` (steady-clock seconds),
  // from the next tick on; a move of less than half a millisecond is left alone.
  void align(double to);
  // Steady-clock seconds of the clock's origin (the last one started or aligned, later by
  // the ticks held since).
  double origin() const { return timer_.origin() + held_seconds(); }
  // In a tick: the tick was not shown, and is due again at the next deadline.
  void hold() { ++held_; }
  // Steady-clock seconds now: the time origins are given in, as the sound output gives its own.
  static double now();
  bool is_running() const { return timer_.is_active(); }
  double interval() const { return interval_; }

  // Called before each tick; empty to remove.
  void set_tick_log(TickLog log) { tick_log_ = std::move(log); }

 private:
  double held_seconds() const { return static_cast<double>(held_) * interval_; }

  ui::Timer timer_;
  Tick tick_;
  TickLog tick_log_;
  double interval_ = 0;
  uint64_t held_ = 0;  // ticks held since the start: the timer counts them, the ticks do not
};

}  // namespace pelmo::app
