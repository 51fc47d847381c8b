/*
 * Turns a count of played output frames into a source position, and a source position into a
 * picture frame with the distance already played inside it. Nothing is kept between calls: a
 * SoundFrame from frame_of_sound_time can go straight into continue_from_shown, which asks
 * adjacent_frame for the neighbour of the shown frame. The sign of the step chooses the direction
 * throughout, with 0 treated as forwards.
 */
#include "app/transport/sound_take_up.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelmo::app {

double sound_position_after(double start, int32_t step, uint64_t frames, double rate, AudioRange range, bool loop) {
  double t = start + static_cast<double>(step) * static_cast<double>(frames) / rate;
  const double length = range.end - range.start;
  // Written as a negation so that a NaN length is caught along with an empty or reversed range,
  // which could be neither wrapped in nor clamped to.
  if (!(length > 0)) return range.start;
  if (loop) {
    t = range.start + std::fmod(t - range.start, length);
    // fmod keeps the sign of its first operand, so a backward run needs lifting: with a range of 2
    // to 10, t = 1 gives 2 + (-1) = 1, then 9.
    if (t < range.start) t += length;
    return t;
  }
  return std::clamp(t, range.start, range.end);
}

SoundFrame frame_of_sound_time(double t, int32_t step, float fps, uint32_t lo, uint32_t hi) {
  const double rate = static_cast<double>(fps);
  const double d = 1.0 / rate;
  // A few nanoseconds of rounding must not move a frame's first sample into the frame before.
  constexpr double kEpsilon = 1e-9;
  const double x = t * rate;
  // A time on a boundary belongs to the frame about to be played: at 25 fps, t = 0.2 is frame 5
  // forwards but frame 4 backwards.
  int64_t frame = step < 0 ? static_cast<int64_t>(std::ceil(x - kEpsilon)) - 1
                           : static_cast<int64_t>(std::floor(x + kEpsilon));
  frame = std::clamp<int64_t>(frame, lo, std::max(lo, hi));
  const double frame_start = static_cast<double>(frame) * d;
  double into = step < 0 ? frame_start + d - t : t - frame_start;
  // The epsilon or the clamp to lo and hi can leave t outside the chosen frame; a forward t just
  // before the frame's start becomes exactly 0, which continue_from_shown tests for.
  into = std::clamp(into, 0.0, d);
  return {static_cast<uint32_t>(frame), into};
}

std::optional<uint32_t> adjacent_frame(uint32_t frame, int32_t direction, FrameSpan span) {
  // Signed 64-bit arithmetic makes the frame before 0 come out as -1, which fails the range test
  // instead of wrapping to a huge number.
  const int64_t next = int64_t{frame} + (direction < 0 ? -1 : 1);
  if (next >= span.lo && next <= span.hi) return static_cast<uint32_t>(next);
  if (!span.loop) return std::nullopt;
  return direction < 0 ? span.hi : span.lo;
}

double sound_distance(double a, double b, AudioRange range, bool loop) {
  const double d = std::abs(a - b);
  const double length = range.end - range.start;
  if (!loop || !(length > 0)) return d;
  const double round = std::fmod(d, length);
  return std::min(round, length - round);
}

SoundFrame continue_from_shown(SoundFrame f, uint32_t shown, int32_t step, float fps, FrameSpan span) {
  const std::optional<uint32_t> next = adjacent_frame(shown, step, span);
  if (f.into > 0 || !next || f.frame != *next) return f;
  return {shown, 1.0 / static_cast<double>(fps)};
}

}  // namespace pelmo::app
