/*
 * Limits the requested step and picks the frame play starts from, by the movie's own ends and not
 * the in and out points.
 */
#include "app/transport/play_step.h"

namespace pelmo::app {

int32_t clamp_play_step(int32_t requested, uint32_t duration_f) {
  if (duration_f == 1) return 0;
  if (requested < -4) return -16;
  if (requested > 4) return 16;
  return requested;
}

bool play_step_has_sound(int32_t step) {
  return step == -2 || step == -1 || step == 1 || step == 2;
}

uint32_t start_frame_for_play(uint32_t current, int32_t step, uint32_t duration_f, uint32_t play_mode) {
  if (play_mode != 0 || duration_f == 0) return current;
  const uint32_t last = duration_f - 1;
  // In a one-frame movie `last` is 0, so either direction stays on frame 0.
  if (step < 1 && current == 0) return last;
  if (step > 0 && current == last) return 0;
  return current;
}

}  // namespace pelmo::app
