/*
 * Moves a frame number within the range set by the in and out points, and tells when the clock has
 * reached an end. Both bounds of the range are inclusive, and signed 64-bit arithmetic lets a
 * target fall below zero before it is clamped or wrapped.
 */
#include "app/transport/frame_offset.h"

#include <algorithm>
#include <stdexcept>

namespace pelmo::app {

PlaybackRange playback_range(const AccessFrame& a) {
  const int64_t d = a.duration_f;
  const int64_t last = d == 0 ? 0 : d - 1;
  const int64_t lo = a.in_point < 0 ? 0 : std::min<int64_t>(a.in_point, last);
  const int64_t hi = a.out_point < 0 ? last : std::min<int64_t>(a.out_point, last);
  return {lo, hi};
}

uint32_t frame_from_with_offset(const AccessFrame& a, uint32_t frame, int64_t offset) {
  if (a.duration_f == 0) throw std::runtime_error("durationf zero");
  const PlaybackRange r = playback_range(a);
  if (a.out_point >= 0 && r.lo > r.hi) throw std::runtime_error("invalid out point");
  const int64_t n = r.hi - r.lo + 1;
  if (n == 1) return static_cast<uint32_t>(r.lo);

  const bool loop = a.play_mode != 0;
  // Leaves the offset shorter than the range, so a single correction below is enough.
  if (loop) offset %= n;  // truncating: the remainder keeps the sign of the offset
  const int64_t t = std::clamp<int64_t>(frame, r.lo, r.hi) + offset;
  if (t >= r.lo && t <= r.hi) return static_cast<uint32_t>(t);
  // In a range of 10 to 19, frame 18 plus 25 becomes 18 + 5 = 23 and wraps to 13; frame 11 minus 3
  // gives 8 and wraps to 18.
  if (loop) return static_cast<uint32_t>(t > r.hi ? r.lo + (t - r.hi - 1) : t + n);
  return static_cast<uint32_t>(t > r.hi ? r.hi : r.lo);
}

bool clock_reaches_range_end(const AccessFrame& a, uint32_t current) {
  if (a.play_mode != 0) return false;
  if (a.coeff_play < 0)
    return current == 0 || (a.in_point >= 0 && static_cast<int64_t>(current) == a.in_point);
  if (a.coeff_play > 0) {
    const bool last = a.duration_f > 0 && current == a.duration_f - 1;
    return last || (a.out_point >= 0 && static_cast<int64_t>(current) == a.out_point);
  }
  return false;
}

}  // namespace pelmo::app
