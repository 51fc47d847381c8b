/*
 * Formats a movie's frame count and frame rate as display text, leaving the time fields to the
 * toolkit.
 */
#include "app/views/information_texts.h"

#include "toolkit/control/control_support.h"
#include "toolkit/controls/time_text.h"

namespace pelmo::app {

std::string information_duration_text(std::uint32_t frames, float fps) {
  // One frame has a fixed text, in the singular and without reading the rate, so it never shows
  // zero fields.
  if (frames == 1) return "00:00:00:01 (1 frame)";
  return toolkit::text_hh_mm_ss_ff(frames, fps) +
         toolkit::format_text(" (%u frames)", static_cast<unsigned>(frames));
}

std::string information_fps_text(float fps, bool variable) {
  return toolkit::format_text(variable ? "%.2f fps (Variable Fps)" : "%.2f fps",
                              static_cast<double>(fps));
}

}  // namespace pelmo::app
