// A thin coloured bar: the insertion mark of scrolled lists and the rule of collapsible
// groups. Light grey until its owner gives it a colour.
#pragma once

#include "platform/ui/view.h"

namespace pelmo::toolkit {

class ViewBarInsertScroll : public ui::View {
 public:
  explicit ViewBarInsertScroll(ui::Rect frame);

  // Keeps the origin and height.
  void resize_for_width(double width);
  void set_background_color(ui::Color color);
  ui::Color background_color() const { return color_; }

 private:
  ui::Color color_;
};

}  // namespace pelmo::toolkit
