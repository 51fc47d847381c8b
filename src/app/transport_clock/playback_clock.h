// The playback clock: one repeating timer on the main loop, one tick per frame (1 / rate
// seconds whatever the step), and a hook that sees each tick with the media clock's time,
// so tests can check that the frames shown advance one per tick.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/timer.h"

namespace pelmo::app {

class PlaybackClock {
 public:
  using Tick = std::function<void()>;
  using TickLog = std::function<void(double media_time, uint32_t tick_index)>;

  // Stops any running clock, then ticks every 1 / fps seconds (fps above 0).
  void start(float fps, Tick tick);
  void stop();
  bool is_running() const { return timer_.is_active(); }
  double interval() const { return interval_; }

  // Called before each tick; empty to remove.
  void set_tick_log(TickLog log) { tick_log_ = std::move(log); }

 private:
  ui::Timer timer_;
  Tick tick_;
  TickLog tick_log_;
  double interval_ = 0;
  uint32_t ticks_ = 0;
};

}  // namespace pelmo::app
