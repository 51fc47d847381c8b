#include "app/transport/screen_latency.h"

#include <algorithm>

namespace pelmo::app {

void ScreenLatency::note(double seconds) {
  if (!(seconds >= 0) || seconds > kLongest) return;
  kept_[next_] = seconds;
  next_ = (next_ + 1) % kKept;
  count_ = std::min(count_ + 1, kKept);
}

double ScreenLatency::median() const {
  if (count_ == 0) return 0;
  std::array<double, kKept> sorted = kept_;
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count_));
  return count_ % 2 ? sorted[count_ / 2] : 0.5 * (sorted[count_ / 2 - 1] + sorted[count_ / 2]);
}

}  // namespace pelmo::app
