#include "app/transport_clock/playback_clock.h"

#include "app/transport/clock_timing.h"
#include "platform/ui/media_clock.h"

namespace pelmo::app {

void PlaybackClock::start(float fps, Tick tick) {
  stop();
  if (!(fps > 0.0f)) return;
  tick_ = std::move(tick);
  interval_ = clock_interval_seconds(fps);
  ticks_ = 0;
  timer_.start_repeating(interval_, [this] {
    if (tick_log_) tick_log_(ui::media_time_now(), ticks_);
    ++ticks_;
    // A copy: the tick may stop the clock, which drops tick_ while it runs.
    const Tick tick = tick_;
    if (tick) tick();
  });
}

void PlaybackClock::stop() {
  timer_.stop();
  tick_ = nullptr;
}

}  // namespace pelmo::app
