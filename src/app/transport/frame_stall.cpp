/*
 * Names the cause of missing frames and tells, once per stall or run of misses, when the user
 * should hear of it. Durations are tick differences times the interval; the 1e-9 absorbs rounding
 * at the one-second limit.
 */
#include "app/transport/frame_stall.h"

namespace pelmo::app {

StallCause stall_cause(double disk_bytes_per_second, double movie_bytes_per_second) {
  // The negated comparison also sends a NaN movie rate to decoding.
  if (disk_bytes_per_second < 0 || !(movie_bytes_per_second > 0)) return StallCause::decoding;
  return disk_bytes_per_second < movie_bytes_per_second ? StallCause::disk : StallCause::decoding;
}

StallMessage stall_message(StallCause cause) {
  if (cause == StallCause::disk)
    return {"Playback error", "Not enough disk bandwidth.\nTry to put your media on a faster storage", true};
  return {"Playback too slow", "Not enough processing power to decode every frame.\nTry to close other applications",
          false};
}

bool FrameStallWatch::no_frame(uint64_t tick, double interval) {
  if (told_ || held(tick, interval) < kLasts - 1e-9) return false;
  told_ = true;
  return true;
}

bool FrameStallWatch::missed(uint64_t tick, double interval) {
  // A tick lower than the last miss means the count restarted, and the unsigned subtraction would
  // wrap.
  if (misses_ == 0 || tick < last_miss_ || double(tick - last_miss_) * interval > kLasts + 1e-9) {
    run_start_ = tick;
    misses_ = 0;
    run_told_ = false;
  }
  last_miss_ = tick;
  ++misses_;
  if (run_told_ || misses_ < kRunMisses || double(tick - run_start_) * interval < kLasts - 1e-9) return false;
  run_told_ = true;
  return true;
}

}  // namespace pelmo::app
