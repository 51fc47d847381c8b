// The playback clock: one repeating timer on the main loop, one tick per frame (1 / rate
// seconds whatever the step), an origin that can be moved to keep the ticks on another
// clock (the sound's), and a hook that sees each tick with the media clock's time. Each
// tick is told which is due: the last whose deadline had come when the timer fired, so a
// tick that comes late shows the frame of its moment, and no tick is ever counted before
// its deadline.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/timer.h"

namespace pelmo::app {

class PlaybackClock {
 public:
  // `due_tick`: tick k is due at origin + k / fps; every call's is later than the last's.
  using Tick = std::function<void(uint64_t due_tick)>;
  using TickLog = std::function<void(double media_time, uint64_t due_tick)>;

  // Stops any running clock, then ticks every 1 / fps seconds (fps above 0): tick k comes
  // at origin + k / fps, the origin being `delay` seconds from now.
  void start(float fps, Tick tick, double delay = 0);
  void stop();
  // Moves the running clock's schedule so that its origin is `origin` (steady-clock seconds),
  // from the next tick on; a move of less than half a millisecond is left alone.
  void align(double origin);
  // Steady-clock seconds of the clock's origin (the last one started or aligned).
  double origin() const { return timer_.origin(); }
  // Steady-clock seconds now: the time origins are given in, as the sound output gives its own.
  static double now();
  bool is_running() const { return timer_.is_active(); }
  double interval() const { return interval_; }

  // Called before each tick; empty to remove.
  void set_tick_log(TickLog log) { tick_log_ = std::move(log); }

 private:
  ui::Timer timer_;
  Tick tick_;
  TickLog tick_log_;
  double interval_ = 0;
};

}  // namespace pelmo::app
