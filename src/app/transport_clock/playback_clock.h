// The playback clock: one repeating timer on the main loop, one tick per frame (1 / rate
// seconds whatever the step), an origin that can be moved to keep the ticks on another
// clock (the sound's), the tick due at any moment (a tick that comes late shows the frame
// of the moment, not the next one), and a hook that sees each tick with the media clock's
// time.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/timer.h"

namespace pelmo::app {

class PlaybackClock {
 public:
  using Tick = std::function<void()>;
  using TickLog = std::function<void(double media_time, uint32_t tick_index)>;

  // Stops any running clock, then ticks every 1 / fps seconds (fps above 0): tick k comes
  // at origin + k / fps, the origin being `delay` seconds from now.
  void start(float fps, Tick tick, double delay = 0);
  void stop();
  // Moves the running clock's schedule so that its origin is `origin` (steady-clock seconds),
  // from the next tick on; a move of less than half a millisecond is left alone.
  void align(double origin);
  // Steady-clock seconds of the running clock's origin.
  double origin() const { return origin_; }
  // The tick due now: the last whose deadline origin + k / fps has come (0 before the
  // first, and when the clock is stopped).
  uint64_t due_tick() const;
  // Steady-clock seconds now: the time origins are given in, as the sound output gives its own.
  double now() const { return time_ ? time_() : steady_now(); }
  static double steady_now();
  // Replaces the steady clock the origin and the due tick are read on; tests fix it.
  void set_time_source(std::function<double()> time) { time_ = std::move(time); }
  bool is_running() const { return timer_.is_active(); }
  double interval() const { return interval_; }

  // Called before each tick; empty to remove.
  void set_tick_log(TickLog log) { tick_log_ = std::move(log); }

 private:
  ui::Timer timer_;
  Tick tick_;
  TickLog tick_log_;
  std::function<double()> time_;
  double interval_ = 0;
  double origin_ = 0;
  uint32_t ticks_ = 0;
};

}  // namespace pelmo::app
