// Where the player window's views go for a window size, where the window and the audio
// panels start on a screen, and when full screen hides or shows the controls. Plain
// arithmetic: the controller applies it to the views.
#pragma once

#include <optional>

#include "platform/ui/geometry.h"

namespace pelmo::app {

inline constexpr double kTimelineHeight = 18;
inline constexpr double kTransportHeight = 55;
inline constexpr double kControlsMargin = 5;
inline constexpr double kControlsHeight = kControlsMargin + kTransportHeight + kTimelineHeight;  // 78
inline constexpr double kInOutHeight = 12;
inline constexpr double kInOutY = 53;
inline constexpr double kInformationMaxWidth = 400;

struct MainWindowLayout {
  ui::Rect video;
  ui::Rect information;
  ui::Point banner_origin;
  bool controls_shown = false;
  ui::Rect timeline;    // when the controls are shown
  ui::Rect transport;   // when the controls are shown
  std::optional<ui::Rect> in_out;  // when the controls are shown and a point is set
};

// `width`: the window's width; `height`: its content height (y up from the bottom).
MainWindowLayout compute_main_window_layout(double width, double height, bool controls_shown,
                                            bool need_in_out_view, ui::Size banner_size);

// The main window's first frame on `screen` (0 x 0 at 0, 0 without a screen): at most
// 1280 x 720, centred on it.
ui::Rect initial_main_window_frame(const ui::Rect& screen);
// The meters panel's first frame beside that window: x = min(the screen's right edge - 212,
// window's right edge), the window's y, 144 x 500.
ui::Rect initial_meters_panel_frame(const ui::Rect& screen, const ui::Rect& main_window);

// The mapping panel's first place, for its content (the window manager puts the title bar
// above it): centred on `screen`, at most the screen's size. Placed by the program, it never
// stands where the window system would put a window that nobody placed (at the screen's
// corner, its title bar above the screen).
ui::Rect initial_mapping_panel_content_frame(const ui::Rect& screen, ui::Size content);

// What full screen does to the controls when the preference hides them there.
struct FullScreenControls {
  bool controls_display;
  bool hidden_for_full_screen;
  bool needs_layout;
};
FullScreenControls full_screen_controls_rule(bool hide_controls_full_screen, bool is_full_screen,
                                             bool controls_display, bool hidden_for_full_screen);

}  // namespace pelmo::app
