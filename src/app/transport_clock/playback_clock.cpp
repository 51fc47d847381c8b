#include "app/transport_clock/playback_clock.h"

#include <chrono>
#include <cmath>

#include "app/transport/clock_timing.h"
#include "platform/ui/media_clock.h"

namespace pelmo::app {
double PlaybackClock::steady_now() {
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
  // The origin moves only with the deadlines, or the tick due would leave the ticks' schedule.
  if (timer_.shift_deadlines(shift)) origin_ = origin;
}

uint64_t PlaybackClock::due_tick() const {
  if (!timer_.is_active() || !(interval_ > 0)) return 0;
  // The timer fires at its deadlines or after, never before; the half millisecond only
  // absorbs the rounding between its schedule and this one.
  const double ticks = std::floor((now() - origin_ + 0.0005) / interval_);
  return ticks > 0 ? static_cast<uint64_t>(ticks) : 0;
}

void PlaybackClock::stop() {
  timer_.stop();
  tick_ = nullptr;
}

}  // namespace pelmo::app
