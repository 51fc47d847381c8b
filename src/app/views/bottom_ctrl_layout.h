// Where the transport bar puts its controls: play and reverse play around the centre
// line, the frame-step, loop and full-screen buttons, the time display and the in/out
// buttons further out, the snapshot, volume and information controls anchored to the
// edges; and the widths at or below which the less important ones are hidden.
#pragma once

#include "platform/ui/geometry.h"

namespace pelmo::app {

// The controls' own sizes (points).
struct BottomCtrlSizes {
  ui::Size info, volume, snapshot, play, play_mode, full_screen, time, set_in;
};

// Top-left origins and sizes in the bar's flipped coordinates.
struct BottomCtrlFrames {
  ui::Rect info, volume, snapshot, play, next_frame, end, play_mode, full_screen, play_reverse,
      prev_frame, start, time, set_out, set_in;
};

BottomCtrlFrames bottom_ctrl_layout(double width, double height, const BottomCtrlSizes& sizes);

// Bar widths at or below which a control is hidden (play, reverse play and information
// always show).
namespace bottom_ctrl_hide_width {
inline constexpr double kSetInOut = 1020;
inline constexpr double kVolume = 980;
inline constexpr double kSnapshot = 880;
inline constexpr double kTime = 745;
inline constexpr double kFullScreen = 600;
inline constexpr double kPlayMode = 445;
inline constexpr double kStartEnd = 310;
inline constexpr double kFrameStep = 240;
}  // namespace bottom_ctrl_hide_width

}  // namespace pelmo::app
