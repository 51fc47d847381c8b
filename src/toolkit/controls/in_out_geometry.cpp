/*
 * Converts between frame numbers and x positions on the in/out strip.
 */
#include "toolkit/controls/in_out_geometry.h"

#include <cmath>

namespace pelmo::toolkit::in_out_geometry {
namespace {

// The duration as the strip keeps it: through single precision.
double duration_value(std::uint32_t duration) { return static_cast<float>(duration); }

}  // namespace

double in_marker_x(std::int32_t in_point, std::uint32_t duration, double width, double height) {
  const double d = duration_value(duration);
  const double i = in_point >= 0 ? in_point : 0;
  // With width 424, height 20 and 100 frames, in point 25 gives 0.25 * 400 - 20 + 12 = 92, so the
  // right edge is at 112.
  const double part = d == 1 ? 0 : i / d;
  return part * (width - 2 * kMargin) - height + kMargin;
}

double out_marker_x(std::int32_t out_point, std::uint32_t duration, double width) {
  const double d = duration_value(duration);
  const double o = out_point >= 0 ? out_point : d - 1;
  // The + 1 reaches the end of the out frame: frame 49 of 100 gives one half.
  const double part = d == 1 ? 1 : (o + 1) / d;
  return part * (width - 2 * kMargin) + kMargin;
}

std::int32_t frame_at(double x, std::uint32_t duration, double width) {
  const double c = (x - kMargin) / (width - 2 * kMargin);
  // Written negated so that a NaN from 0 / 0 also gives frame 0.
  if (!(c > 0)) return 0;
  const double last = static_cast<float>(duration_value(duration) - 1);
  const float product = static_cast<float>(c * last);
  double frame = std::round(double(product));
  if (frame > last) frame = last;
  // Must follow the upper bound: duration 0 makes `last` -1.
  if (frame < 0) frame = 0;
  if (frame > 2147483647.0) frame = 2147483647.0;
  return static_cast<std::int32_t>(frame);
}

}  // namespace pelmo::toolkit::in_out_geometry
