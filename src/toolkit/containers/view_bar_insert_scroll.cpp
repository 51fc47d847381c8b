/*
 * Draws the bar purely as the background colour of its layer, so it needs no drawing code.
 */
#include "toolkit/containers/view_bar_insert_scroll.h"

#include "platform/ui/layer.h"

namespace pelmo::toolkit {

ViewBarInsertScroll::ViewBarInsertScroll(ui::Rect frame) : ui::View(frame) {
  layer().set_masks_to_bounds(true);
  set_background_color({2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1});  // light grey
}

void ViewBarInsertScroll::resize_for_width(double width) {
  ui::Rect f = frame();
  f.width = width;
  set_frame(f);
}

void ViewBarInsertScroll::set_background_color(ui::Color color) {
  // Kept beside the layer's colour so that background_color() can answer from the view itself.
  color_ = color;
  layer().set_background_color(color);
}

}  // namespace pelmo::toolkit
