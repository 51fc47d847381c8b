/*
 * Computes view rectangles, first window frames and the full-screen decision from plain numbers,
 * keeping no state between calls. The layout reserves a strip at the bottom for the controls and
 * gives the video the rest. The full-screen rule returns the new flags, and the next call needs
 * them as its input to know whether to bring the controls back.
 */
#include "app/shell/window_layout.h"

#include <algorithm>
#include <cmath>

namespace pelmo::app {

MainWindowLayout compute_main_window_layout(double width, double height, bool controls_shown,
                                            bool need_in_out_view, ui::Size banner_size) {
  MainWindowLayout l;
  l.controls_shown = controls_shown;
  // With a height of 720 the 78 of the strip leaves 642, and the video starts at y = 78.
  const double h = controls_shown ? height - kControlsHeight : height;
  const double y = controls_shown ? kControlsHeight : 0;
  // std::round rounds halves away from zero.
  l.banner_origin = {std::round((width - banner_size.width) / 2),
                     std::round((h - banner_size.height) / 2)};
  l.video = {0, y, width, h};
  // Held to the right edge: a width of 1000 puts it at x 600 to 1000, a width of 300 narrows it to
  // the full 300.
  const double info_w = std::min(kInformationMaxWidth, width);
  l.information = {width - info_w, y, info_w, h};
  if (controls_shown) {
    // 60 is the top of the transport row (5 + 55), so the timeline ends at 78, where the video
    // begins.
    l.timeline = {kControlsMargin, 60, width - 2 * kControlsMargin, kTimelineHeight};
    l.transport = {kControlsMargin, kControlsMargin, width - 2 * kControlsMargin, kTransportHeight};
    if (need_in_out_view)
      l.in_out = ui::Rect{kControlsMargin, kInOutY, width - 2 * kControlsMargin, kInOutHeight};
  }
  return l;
}

ui::Rect initial_main_window_frame(const ui::Rect& screen) {
  const double w = std::min(screen.width, 1280.0);
  const double h = std::min(screen.height, 720.0);
  return {screen.x + (screen.width - w) / 2, screen.y + (screen.height - h) / 2, w, h};
}

ui::Rect initial_meters_panel_frame(const ui::Rect& screen, const ui::Rect& main_window) {
  // With a 1920 wide screen at x 0 and a window ending at 1600 the panel starts at 1600; a window
  // ending at 1920 gets 1708 instead, and the panel overlaps it.
  const double x = std::min(screen.x + screen.width - 212, main_window.x + main_window.width);
  return {x, main_window.y, 144, 500};
}

ui::Rect initial_mapping_panel_content_frame(const ui::Rect& screen, ui::Size content) {
  const double w = std::min(screen.width, content.width);
  const double h = std::min(screen.height, content.height);
  return {screen.x + (screen.width - w) / 2, screen.y + (screen.height - h) / 2, w, h};
}

FullScreenControls full_screen_controls_rule(bool hide_controls_full_screen, bool is_full_screen,
                                             bool controls_display, bool hidden_for_full_screen) {
  FullScreenControls r{controls_display, hidden_for_full_screen, false};
  if (!hide_controls_full_screen) return r;
  // Controls that are already off do not set the flag, so leaving full screen does not bring back
  // what full screen did not hide.
  if (is_full_screen && controls_display) {
    r.controls_display = false;
    r.hidden_for_full_screen = true;
    r.needs_layout = true;
  } else if (!is_full_screen && hidden_for_full_screen) {
    // The controls come back once; a later exit no longer overrides a choice made since.
    r.controls_display = true;
    r.hidden_for_full_screen = false;
    r.needs_layout = true;
  }
  return r;
}

}  // namespace pelmo::app
