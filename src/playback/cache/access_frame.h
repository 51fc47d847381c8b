// The playback range and step of the frame cache, and the frame that follows another.
#pragma once

#include <cstdint>

struct AccessFrame {
  uint32_t duration_f;  // frames of the open movie
  int32_t coeff_play;   // frames per clock tick: 1, 2, 4, 16 forward, -1 ... -16 backward, 0 paused
  uint32_t play_mode;   // 0 clamp at the range ends, anything else loop inside the range
  int32_t in_point;     // first frame of the range, -1 when unset
  int32_t out_point;    // last frame of the range, -1 when unset
};

// The frame shown one tick after `current`. The range is [in, out], each end taken as
// the movie's own when unset and limited to the last frame. Throws std::runtime_error
// "durationf zero" for a movie without frames and "invalid out point" for an out point
// before the in point.
uint32_t access_frame_next(const AccessFrame& access, int64_t current);
// The frame shown `ticks` ticks after `current` (0 or more): the same rule with an offset
// of `ticks` steps, so a jump lands where as many single steps would.
uint32_t access_frame_after(const AccessFrame& access, int64_t current, int64_t ticks);
