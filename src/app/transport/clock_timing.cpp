/*
 * Converts frame numbers and rates into seconds for the transport; each function is pure and
 * divides by `fps`, which must not be zero.
 */
#include "app/transport/clock_timing.h"

#include <algorithm>
#include <cmath>

namespace pelmo::app {

double clock_interval_seconds(float fps) { return 1.0 / static_cast<double>(fps); }

double aligned_clock_origin(double origin, double to) {
  return std::fabs(to - origin) >= 0.0005 ? to : origin;
}

double audio_start_time(uint32_t current_frame, float fps, int32_t step) {
  const double d = 1.0 / static_cast<double>(fps);
  double t = static_cast<double>(current_frame) * d;
  if (step < 0) t += d;
  return t;
}

float preview_duration(float fps) { return static_cast<float>(1.0 / static_cast<double>(fps)); }

double preview_stop_delay(float fps) {
  // At 25 fps a frame's 0.04 s is raised to 0.1, giving a delay of 0.2 s.
  const double r = std::clamp(1.0 / static_cast<double>(fps), 0.1, 1.0);
  return 2.0 * r;
}

double play_sound_lead(double screen_latency, float fps) {
  constexpr double kFirstTick = 0.005;
  // At 25 fps a latency of 0.042 s gives 0.042 + 0.005 - 0.040 = 0.007 s.
  const double lead = screen_latency + kFirstTick - 1.0 / static_cast<double>(fps);
  return std::clamp(lead, 0.0, kMostPlaySoundLead);
}

AudioRange audio_range_seconds(int32_t in_point, int32_t out_point, float fps, double duration_sec) {
  const double d = 1.0 / static_cast<double>(fps);
  const double start = in_point > 0 ? in_point * d : 0.0;
  // The out point's own frame is included: at 25 fps, points 25 and 49 give 1.0 to 2.0 s.
  const double end = out_point >= 0 ? (static_cast<double>(out_point) + 1.0) * d : duration_sec;
  return {start, end};
}

}  // namespace pelmo::app
