/*
 * Keeps recent latencies in a ring for one screen path and answers their median, falling back on
 * the previous path's while few are in.
 */
#include "app/transport/screen_latency.h"

#include <algorithm>

namespace pelmo::app {

void ScreenLatency::note(double seconds, ScreenPath path) {
  // Written as a negation so that NaN is dropped too.
  if (!(seconds >= 0) || seconds > kLongest) return;
  add(seconds, path);
  played_ = true;
}

void ScreenLatency::note_still(double seconds, ScreenPath path) {
  if (!(seconds >= 0) || seconds > kLongest) return;
  if (path == path_ && played_) return;
  add(seconds, path);
}

void ScreenLatency::add(double seconds, ScreenPath path) {
  if (!(path == path_)) {
    // Must be taken before the count is cleared, or the old path's median would be lost.
    previous_median_ = median();
    path_ = path;
    played_ = false;
    count_ = next_ = 0;
  }
  kept_[next_] = seconds;
  next_ = (next_ + 1) % kKept;
  count_ = std::min(count_ + 1, kKept);
}

double ScreenLatency::median() const {
  if (count_ < kFresh && previous_median_ > 0) return previous_median_;
  return kept_median();
}

double ScreenLatency::kept_median() const {
  if (count_ == 0) return 0;
  // Sorts a copy, because the ring's order decides which measure is overwritten next.
  std::array<double, kKept> sorted = kept_;
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count_));
  return count_ % 2 ? sorted[count_ / 2] : 0.5 * (sorted[count_ / 2 - 1] + sorted[count_ / 2]);
}

}  // namespace pelmo::app
