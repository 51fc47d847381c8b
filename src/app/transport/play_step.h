// The playback step: which steps the transport lets through, which of them play sound, and
// where play starts from when it starts at an end of the movie.
#pragma once

#include <cstdint>

namespace pelmo::app {

// The step the transport uses for a requested one: a one-frame movie never plays (0);
// steps beyond 4 in either direction become 16 or -16; -4 to 4 stay.
int32_t clamp_play_step(int32_t requested, uint32_t duration_f);

// Sound plays only at normal and double speed, forwards and backwards.
bool play_step_has_sound(int32_t step);

// The frame play starts from when it starts from pause with `step` (not 0). In clamp mode
// (play_mode 0) going backwards from frame 0 starts at the last frame, and going forwards
// from the last frame starts at frame 0; otherwise play starts where it is.
uint32_t start_frame_for_play(uint32_t current, int32_t step, uint32_t duration_f, uint32_t play_mode);

}  // namespace pelmo::app
