/*
 * Measures read speed from a ring of finished reads and at most one open read, all guarded by one
 * lock. read_started opens a read and read_done closes it, replacing the oldest entry once the
 * ring is full.
 */
#include "playback/file/frame_read_meter.h"

#include <chrono>

void FrameReadMeter::read_started(double now, double cpu_waited) {
  std::lock_guard lock(lock_);
  started_ = now;
  started_cpu_waited_ = cpu_waited;
}

void FrameReadMeter::read_done(uint64_t bytes, double now, double cpu_waited) {
  std::lock_guard lock(lock_);
  const double wall = started_ >= 0 && now > started_ ? now - started_ : 0;
  const double busy = cpu_waited > started_cpu_waited_ ? cpu_waited - started_cpu_waited_ : 0;
  // A read of 0.5 s with 0.2 s of processor wait counts as 0.3 s; the result never goes below 0.
  const double seconds = wall > busy ? wall - busy : 0;
  started_ = -1;
  kept_[next_] = {bytes, seconds};
  next_ = (next_ + 1) % kKept;
  if (count_ < kKept) ++count_;
}

double FrameReadMeter::bytes_per_second(double now) const {
  std::lock_guard lock(lock_);
  double bytes = 0, seconds = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    bytes += double(kept_[i].bytes);
    seconds += kept_[i].seconds;
  }
  // The open read adds time but no bytes, so the speed sinks the longer it hangs.
  if (started_ >= 0 && now > started_) seconds += now - started_;
  if (count_ == 0 && seconds <= 0) return -1;
  // Reads too quick for the clock to see are as fast as it can tell.
  if (seconds <= 0) return 1e18;
  return bytes / seconds;
}

double FrameReadMeter::lasting(double now) const {
  std::lock_guard lock(lock_);
  return started_ >= 0 && now > started_ ? now - started_ : 0;
}

double FrameReadMeter::now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
