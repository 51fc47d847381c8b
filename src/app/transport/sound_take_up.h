// Where a run of sound ends, so the next run takes up from there, and which frame the
// picture shows for a given moment of the sound.
#pragma once

#include <cstdint>
#include <optional>

#include "app/transport/clock_timing.h"

namespace pelmo::app {

// The source seconds a run of sound reaches after `frames` output frames at `rate` Hz: the
// run started at `start` and plays `step` (-2 to 2) source seconds per second. In loop mode
// the position wraps inside the range as the sources do; otherwise it stays inside it
// (the sources play silence past its ends).
double sound_position_after(double start, int32_t step, uint64_t frames, double rate, AudioRange range, bool loop);

// The frame whose sound, played in the direction of `step`, holds source time `t`, kept
// within [lo, hi]; and how far its sound has gone when t is heard, in source seconds
// (0 to one frame): from the frame's start forwards, from its end backwards.
struct SoundFrame {
  uint32_t frame;
  double into;
};
SoundFrame frame_of_sound_time(double t, int32_t step, float fps, uint32_t lo, uint32_t hi);

// The frames a run plays, [lo, hi]; in loop mode the frame after hi is lo, and the frame
// before lo is hi.
struct FrameSpan {
  uint32_t lo, hi;
  bool loop;
};

// The frame next to `frame` in the direction of `direction`'s sign (after it for 0 and up),
// wrapped in loop mode; empty past an end of the span in clamp mode.
std::optional<uint32_t> adjacent_frame(uint32_t frame, int32_t direction, FrameSpan span);

// How far apart two source times are, in seconds: in loop mode the shorter way round the
// range, as the sound wraps from its end to its start.
double sound_distance(double a, double b, AudioRange range, bool loop);

// Where a new run that starts its sound at `f` goes on from, with `shown` on screen: a run
// that starts at the very first sample of the frame after it (in the direction of `step`,
// across the wrap in loop mode) goes on from `shown`, its sound gone whole, so that the next
// frame is shown with its first sample instead of passed over.
SoundFrame continue_from_shown(SoundFrame f, uint32_t shown, int32_t step, float fps, FrameSpan span);

}  // namespace pelmo::app
