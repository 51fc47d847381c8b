/*
 * Converts between pointer position, bar fraction, slider value and fill width.
 */
#include "toolkit/controls/slider_law.h"

#include <cmath>

namespace pelmo::toolkit::slider_law {

float fraction_at(double x) {
  if (x <= kBarStart) return 0;
  if (x >= kBarStart + kBarWidth) return 1;
  // An x of 42.5 gives 37 / 74 = 0.5.
  return static_cast<float>((x - kBarStart) / kBarWidth);
}

std::int64_t value_at_fraction(double p, std::int64_t min, std::int64_t max) {
  if (p <= 0) return min;
  if (p >= 1) return max;
  // Single precision can round large values; the early returns keep both ends exact. From -10 to
  // 11, 0.5 gives 0.5, rounded to 1.
  const float v = static_cast<float>(max - min) * static_cast<float>(p) + static_cast<float>(min);
  return std::llroundf(v);
}

float fraction_of(std::int64_t current, std::int64_t min, std::int64_t max) {
  return static_cast<float>(current - min) / static_cast<float>(max - min);
}

double fill_width(float fraction) { return std::round(double(fraction) * kBarWidth); }

}  // namespace pelmo::toolkit::slider_law
