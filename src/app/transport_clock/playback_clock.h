// The playback clock: one repeating timer on the main loop, one tick per frame (1 / rate
// seconds whatever the step), an origin that can be moved to keep the ticks on another
// clock (the sound's), and a hook that sees each tick with the media clock's time. Each
// tick is told which is due: the last whose deadline had come when the timer fired, so a
// tick that comes late shows the frame of its moment, and no tick is ever counted before
// its deadline. A tick that cannot show its frame yet (the sound stalled) holds the clock:
// the same tick is due again at the next deadline, however late that call comes, and the
// ticks after it come that much later.
//
// The ticks count from the origin, not the timer's deadlines: a move of the origin by whole
// frames changes which tick is due, never when the timer fires next, so an origin moved
// seconds later (the sound placed anew after the process was stopped) makes the ticks wait
// for their own deadlines, not for the timer's old ones.
//
// When the timer comes so late that the steady clock must have jumped past the deadlines
// (the process was stopped, a debugger held it), the call is told the tick after the last
// one, and `after_stop` is true in it: what the ticks follow (the sound) moved on without
// the clock, and the tick should wait until it is placed again.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/timer.h"

namespace pelmo::app {

class PlaybackClock {
 public:
  // `due_tick`: tick k is due at origin + k / fps; every call's is later than the last one
  // that did not hold the clock.
  using Tick = std::function<void(uint64_t due_tick)>;
  using TickLog = std::function<void(double media_time, uint64_t due_tick)>;

  // A timer this much later than its deadline was not held up by the main loop: the process
  // (or its clock) was stopped.
  static constexpr double kStoppedAfter = 0.5;

  // Stops any running clock, then ticks every 1 / fps seconds (fps above 0): tick k comes
  // at origin + k / fps, the origin being `delay` seconds from now. Before now when the delay
  // is below 0: the first tick comes at once when its deadline has passed, told the last
  // that has come, so a clock whose first frames are already late begins at the frame due.
  void start(float fps, Tick tick, double delay = 0);
  void stop();
  // Moves the running clock's schedule so that its origin is `to` (steady-clock seconds),
  // from the next tick on; a move of less than half a millisecond is left alone, and one of
  // an hour or more refused.
  void align(double to);
  // Steady-clock seconds of the clock's origin (the last one started or aligned, later by
  // the ticks held since).
  double origin() const;
  // In a tick: the tick was not shown, and is due again at the next deadline.
  void hold();
  // In a tick: it came after the clock was stopped (see above).
  bool after_stop() const { return after_stop_; }
  // Steady-clock seconds now: the time origins are given in, as the sound output gives its own.
  static double now();
  bool is_running() const { return timer_.is_active(); }
  double interval() const { return interval_; }

  // Called before each tick; empty to remove.
  void set_tick_log(TickLog log) { tick_log_ = std::move(log); }

 private:
  void fire();

  ui::Timer timer_;
  Tick tick_;
  TickLog tick_log_;
  double interval_ = 0;
  // The timer's deadline number less the tick due at it: the ticks held since the start,
  // and the whole frames the origin was moved by (later: more).
  int64_t offset_ = 0;
  uint64_t last_fired_ = 0;  // the timer's deadline of the last call
  uint64_t last_due_ = 0;    // the tick the last call was told
  uint64_t last_shown_ = 0;  // the last tick told that did not hold the clock
  bool held_ = false;        // the last call held the clock
  bool after_stop_ = false;
  double last_aligned_ = 0;  // steady seconds of the last align
};

}  // namespace pelmo::app
