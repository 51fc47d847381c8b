#include "app/transport_clock/playback_clock.h"

#include <algorithm>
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
  offset_ = 0;
  last_fired_ = last_due_ = last_shown_ = 0;
  held_ = after_stop_ = false;
  last_aligned_ = 0;
  timer_.start_repeating(interval_, [this] { fire(); }, delay);
}

double PlaybackClock::origin() const { return timer_.origin() + static_cast<double>(offset_) * interval_; }

void PlaybackClock::hold() {
  // Due again at the next deadline: the origin moves one frame later now, and further at the
  // next call if the timer skips deadlines to come to it.
  if (held_) return;
  held_ = true;
  ++offset_;
}

void PlaybackClock::fire() {
  const uint64_t fired = timer_.fired_deadline();
  const uint64_t skipped = last_fired_ > 0 && fired > last_fired_ + 1 ? fired - last_fired_ - 1 : 0;
  // Late against the deadline the timer was armed for, or against the last move of the
  // origin when that came later (a stop in the middle of a tick that then aligned the clock
  // to the sound placed after it).
  const double at = now();
  const double expected = timer_.origin() + static_cast<double>(last_fired_ + 1) * interval_;
  after_stop_ = last_fired_ > 0 && at - std::max(expected, last_aligned_) > kStoppedAfter;
  // A held tick stays due at every deadline until a call shows it, the skipped ones too; after
  // a stop, the ticks go on from the last one told.
  if (held_ || after_stop_) offset_ += static_cast<int64_t>(skipped);
  last_fired_ = fired;
  const int64_t signed_due = static_cast<int64_t>(fired) - offset_;
  // An origin moved later by whole frames: the ticks already shown are not due again.
  if (signed_due < 1 || static_cast<uint64_t>(signed_due) <= last_shown_) return;
  const auto due = static_cast<uint64_t>(signed_due);
  held_ = false;
  if (tick_log_) tick_log_(ui::media_time_now(), due);
  // A copy: the tick may stop the clock, which drops tick_ while it runs.
  const Tick tick = tick_;
  if (tick) tick(due);
  if (!held_) last_shown_ = due;
  last_due_ = due;
  after_stop_ = false;
}

void PlaybackClock::align(double to) {
  if (!timer_.is_active() || !(interval_ > 0)) return;
  const double from = origin();
  const double aligned = aligned_clock_origin(from, to);
  last_aligned_ = now();
  const double move = aligned - from;
  if (move == 0 || !(std::fabs(move) < 3600.0)) return;
  // Whole frames move which tick is due; the timer's deadlines move by the rest only.
  const double frames = std::round(move / interval_);
  timer_.shift_deadlines(move - frames * interval_);
  offset_ += static_cast<int64_t>(frames);
}

void PlaybackClock::stop() {
  timer_.stop();
  tick_ = nullptr;
}

}  // namespace pelmo::app
