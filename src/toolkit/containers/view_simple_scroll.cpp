/*
 * Adds sizing helpers, coordinate conversion and throttled scrolling to the platform's scroll
 * container. Edge scrolling runs from evaluate_auto_scroll, which asks edge_scroll_offset for a
 * step, to scroll_by_offset_px, which clamps it and applies it. The one-shot timer is the
 * throttle's only state: while it is active, further offset requests are dropped. Nothing here
 * repeats by itself, so the owner keeps calling evaluate_auto_scroll for as long as the scrolling
 * should go on.
 */
#include "toolkit/containers/view_simple_scroll.h"

#include <algorithm>

#include "platform/ui/layer.h"
#include "toolkit/containers/edge_scroll.h"
#include "toolkit/control/palette.h"

namespace pelmo::toolkit {

namespace {
// This allows about 100 offset scrolls a second, so edge scrolling at its largest step of 20
// points moves at most about 2000 points a second.
constexpr double kScrollThrottleSeconds = 0.01;
}  // namespace

ViewSimpleScroll::ViewSimpleScroll(ui::Rect frame) : ui::ScrollContainer(frame) {
  layer().set_background_color(palette::kPanelBackground);
  // The layer's scroll area fills its document view with the platform's window colour;
  // the document takes the panel's colour so the rows stand on the panel.
  content_view()->layer().set_background_color(palette::kPanelBackground);
  set_scroll_allowed(need_vertical_scroll_, need_horizontal_scroll_);
}

// The timer's callback captures this, so it must not outlive the view.
ViewSimpleScroll::~ViewSimpleScroll() { invalidate_timer_scroll(); }

void ViewSimpleScroll::set_height_content_view(double height) {
  set_content_size({frame().width, height});
}

void ViewSimpleScroll::set_size_content_view(ui::Size size) { set_content_size(size); }

void ViewSimpleScroll::update_content_view_width() {
  set_content_size({frame().width, content_view()->frame().height});
}

void ViewSimpleScroll::hide_content_view() {
  set_content_size({content_view()->frame().width, 0});
  content_view()->set_hidden(true);
}

void ViewSimpleScroll::set_need_vertical_scroll(bool on) {
  need_vertical_scroll_ = on;
  resize_view();
}

void ViewSimpleScroll::set_need_horizontal_scroll(bool on) {
  need_horizontal_scroll_ = on;
  resize_view();
}

void ViewSimpleScroll::resize_view() {
  // The layer's container fills the bounds and keeps its scrollers inside them.
  set_scroll_allowed(need_vertical_scroll_, need_horizontal_scroll_);
}

bool ViewSimpleScroll::need_scroll_bar() const {
  return frame().height < content_view()->frame().height;
}

ui::Point ViewSimpleScroll::get_scroll_coord_from_mouse_coord(ui::Point p) const {
  const ui::Rect r = convert_rect_to_window(bounds());
  // Window y grows upwards, so the container's top edge is r.y + r.height. With r.y = 100 and a
  // height of 200, a pointer at window y 280 lies 20 points below the top.
  return {p.x - r.x, r.y + r.height - p.y};
}

ui::Point ViewSimpleScroll::get_content_coord_from_scroll_coord(ui::Point p) const {
  // Content that fits is taken as unscrolled, so both spaces share the same origin.
  if (!need_scroll_bar()) return p;
  return {p.x, p.y + visible_origin().y};
}

ui::Point ViewSimpleScroll::get_content_coord_from_mouse_coord(ui::Point p) const {
  return get_content_coord_from_scroll_coord(get_scroll_coord_from_mouse_coord(p));
}

void ViewSimpleScroll::scroll_to_top() { scroll_to({0, 0}); }

void ViewSimpleScroll::scroll_to_bottom() {
  const ui::Rect c = content_view()->frame();
  scroll_to({0, c.y + c.height - frame().height});
}

double ViewSimpleScroll::content_bottom() const {
  const ui::Rect c = content_view()->frame();
  return c.y + c.height;
}

void ViewSimpleScroll::scroll_by_offset_px(double offset) {
  double target = visible_origin().y + offset;
  // The furthest origin that still fills the visible area: content ending at 500 in a 200-high
  // area gives 300, so an offset of 20 from 290 stops at 300.
  const double last = content_bottom() - visible_size().height;
  if (target < 0) {
    target = 0;
  } else if (target > last) {
    target = last;
  }
  // A dropped request is not queued or added to the next one; the caller has to ask again.
  if (timer_scroll_.is_active()) return;  // at most one scroll per throttle period
  scroll_to({0, target});
  // The scroll happens first and the wait follows, so the first request after a pause acts at
  // once.
  timer_scroll_.start_once(kScrollThrottleSeconds, [this] { invalidate_timer_scroll(); });
}

void ViewSimpleScroll::evaluate_auto_scroll(ui::Point p) {
  if (!need_scroll_bar()) return;
  const double top = visible_origin().y;
  // The pointer is in scroll coordinates, while the last three values are content positions, used
  // to tell whether that end is already in view.
  const auto step =
      edge_scroll_offset(p, bounds().size(), top, top + visible_size().height, content_bottom());
  if (step) scroll_by_offset_px(*step);
}

void ViewSimpleScroll::invalidate_timer_scroll() { timer_scroll_.stop(); }

}  // namespace pelmo::toolkit
