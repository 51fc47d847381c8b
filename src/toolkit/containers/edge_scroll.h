// Scrolling by itself while a pointer lies near the top or bottom edge of a scroll
// container (dragging rows, for instance): 2 points per step at the inner edge of a
// 40-point band, growing to 20 points at the container's edge.
#pragma once

#include <optional>

#include "platform/ui/geometry.h"

namespace pelmo::toolkit {

inline constexpr double kEdgeScrollBand = 40;

// The offset to scroll by for the pointer `p` in scroll coordinates (y down from the
// container's top) of a container of `size`, whose visible part starts at `visible_top`
// and ends at `visible_bottom` of a content `content_bottom` high; nothing when the
// pointer is in neither band or the content already shows its end on that side.
std::optional<double> edge_scroll_offset(ui::Point p, ui::Size size, double visible_top,
                                         double visible_bottom, double content_bottom);

}  // namespace pelmo::toolkit
