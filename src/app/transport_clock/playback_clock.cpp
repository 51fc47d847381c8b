#include "app/transport_clock/playback_clock.h"

#include <chrono>
#include <cmath>

#include "app/transport/clock_timing.h"
#include "platform/ui/media_clock.h"
#include "platform/ui/repeating_schedule.h"

namespace pelmo::app {
double PlaybackClock::now() { return ui::steady_seconds(std::chrono::steady_clock::now()); }

void PlaybackClock::start(float fps, Tick tick, double delay) {
  stop();
  if (!(fps > 0.0f)) return;
  tick_ = std::move(tick);
  interval_ = clock_interval_seconds(fps);
  held_ = 0;
  timer_.start_repeating(interval_, [this] {
    const uint64_t due = timer_.fired_deadline() - held_;
    if (tick_log_) tick_log_(ui::media_time_now(), due);
    // A copy: the tick may stop the clock, which drops tick_ while it runs.
    const Tick tick = tick_;
    if (tick) tick(due);
  }, delay);
}

void PlaybackClock::align(double to) {
  if (!timer_.is_active()) return;
  const double from = origin();
  const double aligned = aligned_clock_origin(from, to);
  if (aligned != from) timer_.shift_deadlines(aligned - from);
}

void PlaybackClock::stop() {
  timer_.stop();
  tick_ = nullptr;
}

}  // namespace pelmo::app
