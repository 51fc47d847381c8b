// The timeline's arithmetic: which rectangles it fills for a frame count, the current
// frame and the in/out range, and which frame lies under a horizontal position.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/geometry.h"

namespace pelmo::app {

// Horizontal margin on each side of the track, the track's bottom and height (points).
inline constexpr double kProgressMargin = 12;
inline constexpr double kProgressTrackY = 5;
inline constexpr double kProgressTrackHeight = 8;

namespace progress_colors {
inline const ui::Color kBackground = ui::Color::rgb255(6, 11, 14);
inline const ui::Color kTrack = ui::Color::rgb255(23, 29, 35);
inline const ui::Color kBeforeCurrent = ui::Color::rgb255(45, 78, 84);
inline const ui::Color kInOutRange = ui::Color::rgb255(137, 94, 29);
inline const ui::Color kPlayedRange = ui::Color::rgb255(218, 150, 52);
}  // namespace progress_colors

struct ProgressFill {
  ui::Rect rect;  // y up from the bar's bottom edge
  ui::Color color;
};

// What the timeline draws over its background, in drawing order: the track, the part
// before the current frame, then the in/out range and its played part. A negative in or
// out point is not set.
std::vector<ProgressFill> progress_bar_fills(double bar_width, std::uint32_t total_frames,
                                             std::uint32_t current_frame, std::int32_t in_point,
                                             std::int32_t out_point);

// The frame under `x` (bar coordinates): 0 left of the track, the last frame right of it,
// otherwise the position's share of the track times (frames - 1), rounded half away from
// zero. Nothing without frames.
std::optional<std::uint32_t> progress_bar_frame_at(double x, double bar_width,
                                                   std::uint32_t total_frames);

}  // namespace pelmo::app
