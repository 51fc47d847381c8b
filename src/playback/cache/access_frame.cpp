#include "playback/cache/access_frame.h"

#include <algorithm>
#include <stdexcept>

uint32_t access_frame_next(const AccessFrame& a, int64_t current) { return access_frame_after(a, current, 1); }

uint32_t access_frame_after(const AccessFrame& a, int64_t current, int64_t ticks) {
  const int64_t d = a.duration_f;
  if (d == 0) throw std::runtime_error("durationf zero");
  const int64_t lo = a.in_point < 0 ? 0 : std::min<int64_t>(a.in_point, d - 1);
  int64_t hi = d - 1;
  if (a.out_point >= 0) {
    if (a.out_point < lo) throw std::runtime_error("invalid out point");
    hi = std::min<int64_t>(a.out_point, d - 1);  // never a frame past the movie's end
  }
  const int64_t n = hi - lo + 1;
  if (n == 1) return static_cast<uint32_t>(lo);

  // Ticks are capped at 2^32 so that step x ticks, plus the frame, stays inside 64 bits.
  int64_t s = int64_t{a.coeff_play} * std::clamp<int64_t>(ticks, 0, INT64_C(1) << 32);
  if (a.play_mode != 0) s %= n;  // truncating: keeps the sign of the step
  const int64_t next = std::clamp<int64_t>(current, lo, hi) + s;
  if (next >= lo && next <= hi) return static_cast<uint32_t>(next);
  if (a.play_mode != 0) return static_cast<uint32_t>(next > hi ? next - n : next + n);
  return static_cast<uint32_t>(next > hi ? hi : lo);
}
