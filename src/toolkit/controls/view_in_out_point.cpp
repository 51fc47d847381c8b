/*
 * Keeps two square markers in a strip and turns a drag of one into frame numbers for the delegate.
 * mouse_down picks the marker, mouse_dragged reports and mouse_up lets go. Visibility and layout
 * are separate passes, refresh_content and resize_view; set_in_point runs the first and
 * set_duration_f the second.
 */
#include "toolkit/controls/view_in_out_point.h"

#include "toolkit/controls/in_out_geometry.h"

namespace pelmo::toolkit {
namespace {

// A marker's picture leaves every pointer event to the strip.
class MarkerImage : public View_SimpleImage {
 public:
  using View_SimpleImage::View_SimpleImage;

 protected:
  bool mouse_up(const ui::MouseEvent&) override { return false; }
  bool right_mouse_up(const ui::MouseEvent&) override { return false; }
};

}  // namespace

ViewInOutPoint::ViewInOutPoint(ui::Rect frame) : ui::View(frame, /*flipped=*/true) {
  const double h = bounds().height;
  ui_in_point = new MarkerImage({0, 0, h, h}, "SET_IN_COLOR.png");
  ui_out_point = new MarkerImage({0, 0, h, h}, "SET_OUT_COLOR.png");
  add_subview(ui_in_point);
  add_subview(ui_out_point);
  refresh_content();
}

void ViewInOutPoint::set_duration_f(std::uint32_t frames) {
  duration_f = frames;
  resize_view();
}

void ViewInOutPoint::set_in_point(std::int32_t in, std::int32_t out) {
  in_point = in;
  out_point = out;
  refresh_content();
}

void ViewInOutPoint::refresh_content() {
  // The markers share one state: given a duration, a single point at 0 or above shows both, so in
  // 30 with out -1 hides neither.
  const bool hidden = duration_f == 0 || (in_point < 0 && out_point < 0);
  ui_in_point->set_hidden(hidden);
  ui_out_point->set_hidden(hidden);
}

void ViewInOutPoint::resize_view() {
  // Without a duration there is no scale to place a frame on, so the markers keep their last
  // position.
  if (duration_f == 0) return;
  const ui::Rect b = bounds();
  ui_in_point->set_frame(
      {in_out_geometry::in_marker_x(in_point, duration_f, b.width, b.height), 0, b.height, b.height});
  ui_out_point->set_frame(
      {in_out_geometry::out_marker_x(out_point, duration_f, b.width), 0, b.height, b.height});
}

bool ViewInOutPoint::mouse_down(const ui::MouseEvent& event) {
  mouse_drag_mode = 0;
  if (duration_f == 0) return true;
  // The in marker is tested first and so wins where the two pictures overlap.
  if (ui_in_point->frame().contains(event.location))
    mouse_drag_mode = 1;
  else if (ui_out_point->frame().contains(event.location))
    mouse_drag_mode = 2;
  return true;
}

bool ViewInOutPoint::mouse_dragged(const ui::MouseEvent& event) {
  if (mouse_drag_mode == 0) return true;
  const std::int32_t frame = in_out_geometry::frame_at(event.location.x, duration_f, bounds().width);
  auto* d = delegateView.get();
  // Several pointer positions can fall on one frame; comparing with the stored point skips reports
  // that would change nothing. The stored point itself is not touched here.
  if (mouse_drag_mode == 1 && frame != in_point) {
    if (d) d->ViewInOutPointDelegate_SetIn(frame);
  } else if (mouse_drag_mode == 2 && frame != out_point) {
    if (d) d->ViewInOutPointDelegate_SetOut(frame);
  }
  return true;
}

bool ViewInOutPoint::mouse_up(const ui::MouseEvent&) {
  mouse_drag_mode = 0;
  return true;
}

}  // namespace pelmo::toolkit
