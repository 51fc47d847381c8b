// The toolkit's scrolling container: a dark panel over the layer's scroll container,
// whose flipped content view takes the owner's rows from the top down. It shows a
// scroller only where the content exceeds the visible area and the owner allows that
// direction, converts pointer positions into content coordinates, scrolls by a pixel
// offset at most once per 0.01 s, and scrolls by itself while a pointer position given
// to it lies near its top or bottom edge.
//
// Coordinate spaces: window coordinates (pointer events, y up); scroll coordinates (x
// from the container's left edge, y down from its top edge); content coordinates (y down
// from the top of the content view).
#pragma once

#include "platform/ui/scroll_container.h"
#include "platform/ui/timer.h"

namespace pelmo::toolkit {

class ViewSimpleScroll : public ui::ScrollContainer {
 public:
  explicit ViewSimpleScroll(ui::Rect frame);
  ~ViewSimpleScroll() override;

  // The document view; owners add their rows to it.
  ui::View* ui_content_view() const { return content_view(); }

  // ---- content size
  void set_height_content_view(double height);  // as wide as the container
  void set_size_content_view(ui::Size size);
  void update_content_view_width();             // keeps the height, takes the container's width
  void hide_content_view();                     // height 0, hidden

  // ---- scrolling allowed, scrollers
  bool need_vertical_scroll() const { return need_vertical_scroll_; }
  bool need_horizontal_scroll() const { return need_horizontal_scroll_; }
  void set_need_vertical_scroll(bool on);
  void set_need_horizontal_scroll(bool on);
  // Switches the scrollers for the current frame and content; owners call it after
  // they change either.
  void resize_view();
  // True when the content is taller than the visible area.
  bool need_scroll_bar() const;

  // ---- coordinates
  ui::Point get_scroll_coord_from_mouse_coord(ui::Point window_point) const;
  ui::Point get_content_coord_from_scroll_coord(ui::Point scroll_point) const;
  ui::Point get_content_coord_from_mouse_coord(ui::Point window_point) const;

  // ---- scrolling
  void scroll_to_top();
  void scroll_to_bottom();
  // Scrolls the visible part by `offset` points (clamped to the content), unless a
  // scroll happened less than 0.01 s ago: then the request is dropped.
  void scroll_by_offset_px(double offset);
  // Edge scrolling for a pointer at `scroll_point`, while the content needs scrolling.
  void evaluate_auto_scroll(ui::Point scroll_point);
  // Ends the throttle period at once.
  void invalidate_timer_scroll();
  bool is_scroll_throttled() const { return timer_scroll_.is_active(); }

 private:
  double content_bottom() const;

  bool need_vertical_scroll_ = true;
  bool need_horizontal_scroll_ = false;
  ui::Timer timer_scroll_;
};

}  // namespace pelmo::toolkit
