#include "app/transport_clock/playback_clock.h"

#include <chrono>
#include <cmath>

#include "app/transport/clock_timing.h"
#include "platform/ui/media_clock.h"

namespace pelmo::app {
double PlaybackClock::now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void PlaybackClock::start(float fps, Tick tick, double delay) {
  stop();
  if (!(fps > 0.0f)) return;
  tick_ = std::move(tick);
  interval_ = clock_interval_seconds(fps);
  ticks_ = 0;
  if (!(delay > 0)) delay = 0;
  origin_ = now() + delay;
  timer_.start_repeating(interval_, [this] {
    if (tick_log_) tick_log_(ui::media_time_now(), ticks_);
    ++ticks_;
    // A copy: the tick may stop the clock, which drops tick_ while it runs.
    const Tick tick = tick_;
    if (tick) tick();
  }, delay);
}

void PlaybackClock::align(double origin) {
  if (!timer_.is_active()) return;
  const double shift = origin - origin_;
  if (!(std::fabs(shift) >= 0.0005)) return;
  origin_ = origin;
  timer_.shift_deadlines(shift);
}

void PlaybackClock::stop() {
  timer_.stop();
  tick_ = nullptr;
}

}  // namespace pelmo::app
