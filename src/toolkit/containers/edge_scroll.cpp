/*
 * Turns a pointer position into a signed scroll step, negative towards the top, or nothing.
 */
#include "toolkit/containers/edge_scroll.h"

namespace pelmo::toolkit {

namespace {
constexpr double kSlowStep = 2;
constexpr double kStepRange = 18;
}  // namespace

std::optional<double> edge_scroll_offset(ui::Point p, ui::Size size, double visible_top,
                                         double visible_bottom, double content_bottom) {
  const ui::Rect top_band{0, 0, size.width, kEdgeScrollBand};
  if (top_band.contains(p)) {
    // The top band is tested first, so where the bands overlap in a container under 80 high, it
    // decides alone.
    if (visible_top == 0) return std::nullopt;
    // At y = 10 this gives -(30 / 40 * 18 + 2) = -15.5.
    return -((kEdgeScrollBand - p.y) / kEdgeScrollBand * kStepRange + kSlowStep);
  }
  const ui::Rect bottom_band{0, size.height - kEdgeScrollBand, size.width, kEdgeScrollBand};
  if (bottom_band.contains(p)) {
    if (visible_bottom >= content_bottom) return std::nullopt;
    return (p.y - size.height + kEdgeScrollBand) / kEdgeScrollBand * kStepRange + kSlowStep;
  }
  return std::nullopt;
}

}  // namespace pelmo::toolkit
