// Moving a frame number inside the playback range, and where the clock stops by itself.
#pragma once

#include <cstdint>

#include "playback/cache/access_frame.h"

namespace pelmo::app {

// The playback range [lo, hi]: the in point (limited to the last frame) or 0, and the out
// point or the last frame. An out point past the movie's end counts as the last frame, so
// no frame outside the movie is ever asked for.
struct PlaybackRange {
  int64_t lo;
  int64_t hi;
};
PlaybackRange playback_range(const AccessFrame& access);

// The frame reached from `frame` by `offset` frames: clamped to the range ends in clamp
// mode (play_mode 0), wrapped inside the range in loop mode, where the offset first counts
// modulo the range's length. Throws std::runtime_error "durationf zero" for a movie
// without frames and "invalid out point" for an out point before the in point.
uint32_t frame_from_with_offset(const AccessFrame& access, uint32_t frame, int64_t offset);

// True when the clock pauses play after showing `current`: only in clamp mode, at frame 0
// or the in point going backwards, at the last frame or the out point going forwards.
bool clock_reaches_range_end(const AccessFrame& access, uint32_t current);

}  // namespace pelmo::app
