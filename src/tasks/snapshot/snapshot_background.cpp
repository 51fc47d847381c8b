/*
 * Turns a background code into two RGBA colours laid end to end in eight floats. The array is
 * zeroed first, so a code that sets one colour, or none, leaves the rest at 0. Fixed fills are
 * written as constants, custom ones copied from the preferences with their own alpha.
 */
#include "tasks/snapshot/snapshot_background.h"

#include <algorithm>

#include "settings/global_settings.h"

void snapshot_color_floats(const pelmo::SrgbColor& c, float out[4]) {
  out[0] = static_cast<float>(c.red);
  out[1] = static_cast<float>(c.green);
  out[2] = static_cast<float>(c.blue);
  out[3] = static_cast<float>(c.alpha);
}

void snapshot_background_colors(uint32_t bg_code, const GlobalSettings& settings, float out[8]) {
  std::fill(out, out + 8, 0.0f);
  // The fixed fills are opaque: code 0 gives 0, 0, 0, 1 twice, unlike the all-zero result of an
  // unknown code.
  auto set = [&](int at, float r, float g, float b) {
    out[at] = r, out[at + 1] = g, out[at + 2] = b, out[at + 3] = 1.0f;
  };
  switch (bg_code) {
    case 0:
      set(0, 0, 0, 0), set(4, 0, 0, 0);
      break;
    case 1:
      set(0, 1, 1, 1), set(4, 1, 1, 1);
      break;
    case 2:
      set(0, 1, 1, 1), set(4, kCheckerboardGrey, kCheckerboardGrey, kCheckerboardGrey);
      break;
    case 4:
      snapshot_color_floats(settings.ui_custom_bg_color(), out);
      break;
    case 5:
      snapshot_color_floats(settings.ui_custom_checkerboard_color_1(), out);
      snapshot_color_floats(settings.ui_custom_checkerboard_color_2(), out + 4);
      break;
    default:
      break;
  }
}
