// The volume law of the output volume control: a fraction 0 to 1.5 (1 is 100 %) turned
// into a gain with a cubic curve, 20 * log10(p^3) dB, and the texts it shows.
#pragma once

#include <cstdint>
#include <string>

namespace pelmo::toolkit::volume_law {

inline constexpr float kMaxVolume = 1.5f;

// The fraction limited to 0..1.5.
float clamp_volume(float p);

// 20 * log10(p^3) in double precision, narrowed to single: 0 dB at 1, about -7.50 dB
// at 0.75, +10.57 dB at 1.5.
float gain_db(float p);

// The slider's whole percentage for a fraction: nearest(p * 100), halves away from 0.
std::int64_t percent_of(float p);

// "Mute", or the percentage followed by "%" ("75%").
std::string label_text(float p, bool muted);

}  // namespace pelmo::toolkit::volume_law
