/*
 * Maps view modes by value alone; out-of-range input falls back to a valid code, and a bad
 * background mode is also logged.
 */
#include "playback/renderer_view_modes.h"

#include <string>

#include "platform/base/log.h"

uint32_t renderer_background_mode_enum(uint32_t bg_mode) {
  static constexpr uint32_t kStill[5] = {0, 1, 2, 4, 5};
  if (bg_mode < 5) return kStill[bg_mode];
  // The signed cast logs 0xFFFFFFFF as -1.
  pelmo::log_line("Warning : invalid bg mode : " + std::to_string(int32_t(bg_mode)));
  return 0;
}

uint32_t renderer_alpha_mode_enum(uint32_t alpha_mode) { return alpha_mode == 0 ? 0 : 1; }

uint32_t renderer_scaling_quality_enum(uint32_t q) { return q == 2 ? 2 : q == 1 ? 1 : 0; }
