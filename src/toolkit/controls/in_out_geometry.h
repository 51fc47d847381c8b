// Where the in and out markers of the in/out strip stand, and which frame a drag
// points at. The usable width leaves 12 points at each end, as the timeline does.
#pragma once

#include <cstdint>

namespace pelmo::toolkit::in_out_geometry {

inline constexpr double kMargin = 12;

// x of the in marker (side `height`): its right edge at the start of the in frame.
// A negative in point counts as frame 0.
double in_marker_x(std::int32_t in_point, std::uint32_t duration, double width, double height);

// x of the out marker: its left edge at the end of the out frame. A negative out
// point counts as the last frame.
double out_marker_x(std::int32_t out_point, std::uint32_t duration, double width);

// The frame under the pointer's x during a drag: 0 left of the margin, at most the
// last frame.
std::int32_t frame_at(double x, std::uint32_t duration, double width);

}  // namespace pelmo::toolkit::in_out_geometry
