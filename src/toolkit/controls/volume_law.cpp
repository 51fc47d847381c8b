/*
 * Stateless conversions from the volume fraction; label_text() rounds through percent_of(), so the
 * label and the slider show the same number.
 */
#include "toolkit/controls/volume_law.h"

#include <cmath>

namespace pelmo::toolkit::volume_law {

float clamp_volume(float p) {
  // Negated so that NaN, which fails the comparison, also becomes 0.
  if (!(p > 0)) return 0;
  if (p >= kMaxVolume) return kMaxVolume;
  return p;
}

float gain_db(float p) {
  const double wide = p;
  // A fraction of 0 gives minus infinity, not a finite gain.
  return static_cast<float>(20.0 * std::log10(std::pow(wide, 3.0)));
}

std::int64_t percent_of(float p) { return std::llroundf(p * 100.0f); }

std::string label_text(float p, bool muted) {
  if (muted) return "Mute";
  return std::to_string(percent_of(p)) + "%";
}

}  // namespace pelmo::toolkit::volume_law
