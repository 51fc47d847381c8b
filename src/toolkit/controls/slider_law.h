// The value law of the slider: a 74-point bar starting 5.5 points into the view, whose
// fill and knob follow the value's place between the minimum and the maximum.
#pragma once

#include <cstdint>

namespace pelmo::toolkit::slider_law {

inline constexpr double kBarWidth = 74;
inline constexpr double kBarStart = 5.5;

// The fraction of the bar under the pointer's x (view coordinates): 0 up to 5.5,
// 1 from 79.5 on, in single precision between.
float fraction_at(double x);

// The value at a fraction: the minimum at 0 or below, the maximum at 1 or above,
// otherwise (max - min) * p + min in single precision, rounded half away from zero.
std::int64_t value_at_fraction(double p, std::int64_t min, std::int64_t max);

// (current - min) / (max - min) in single precision; not a number when min == max.
float fraction_of(std::int64_t current, std::int64_t min, std::int64_t max);

// Width of the fill (and x of the knob) for a fraction: nearest(p * 74).
double fill_width(float fraction);

}  // namespace pelmo::toolkit::slider_law
