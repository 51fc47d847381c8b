#include "app/views/view_video.h"

#include "app/views/video_keys.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/window.h"
#include "toolkit/control/control_support.h"

namespace pelmo::app {

ViewVideo::ViewVideo(ui::Rect frame) : ui::GlView(frame) {
  set_flipped(true);
  set_accepts_file_drops(true);
  set_accepts_first_responder(true);
  build_device();
}

void ViewVideo::build_device() { device_ = GlView::device(); }

void ViewVideo::resize_view() { update_drawable_size(/*scaled=*/true); }

void ViewVideo::set_cursor(std::uint32_t index) {
  if (index == current_cursor_index_) return;
  if (index >= arr_cursor_.size()) {
    toolkit::log_console(toolkit::format_text("DEV ? : invalid cursor index : %u", index));
    return;
  }
  current_cursor_index_ = index;
  set_cursor_shape(arr_cursor_[index]);
}

bool ViewVideo::mouse_down(const ui::MouseEvent& event) {
  if (auto* d = delegateView.get()) {
    d->ViewVideo_MousePress(event.location);
    // The second press of a double click also toggles full screen for the controller.
    if (event.click_count == 2) d->viewVideoDoubleClick();
  }
  return true;
}

bool ViewVideo::mouse_dragged(const ui::MouseEvent& event) {
  if (auto* d = delegateView.get()) d->ViewVideo_MouseDragged(event.location);
  return true;
}

bool ViewVideo::mouse_up(const ui::MouseEvent& event) {
  if (auto* d = delegateView.get()) d->ViewVideo_MouseRelease(event.location);
  return true;
}

// Every button but the left and the right one counts as the middle button.
bool ViewVideo::other_mouse_down(const ui::MouseEvent& event) {
  if (auto* d = delegateView.get()) d->ViewVideo_MiddleMousePress(event.location);
  return true;
}

bool ViewVideo::other_mouse_dragged(const ui::MouseEvent& event) {
  if (auto* d = delegateView.get()) d->ViewVideo_MiddleMouseDragged(event.location);
  return true;
}

bool ViewVideo::other_mouse_up(const ui::MouseEvent& event) {
  if (auto* d = delegateView.get()) d->ViewVideo_MiddleMouseRelease(event.location);
  return true;
}

bool ViewVideo::right_mouse_down(const ui::MouseEvent& event) {
  if (auto* d = delegateView.get()) d->viewVideoRightClic(event);
  return true;
}

// A trackpad gesture carries a phase; a wheel, and the momentum after a swipe, do not.
bool ViewVideo::scroll_wheel(const ui::ScrollEvent& event) {
  if (auto* d = delegateView.get()) {
    if (event.phase != ui::ScrollPhase::None)
      d->viewVideoTrackpadMove(event);
    else
      d->viewVideoMouseScroll(event);
  }
  return true;
}

bool ViewVideo::magnify(const ui::MagnifyEvent& event) {
  if (auto* d = delegateView.get()) d->viewVideoTrackpadZoom(event);
  return true;
}

// Keys outside the tables are taken and dropped: no beep, no other view hears them. Tab
// and Shift+Tab go to the window, which moves the keys to its controls.
bool ViewVideo::key_down(const ui::KeyEvent& event) {
  if (event.key_code == ui::key::kTab) {
    if (ui::Window* w = host_window()) w->perform_key_equivalent(event);
    return true;
  }
  if (is_video_key_down(event.key_code))
    if (auto* d = delegateView.get()) d->viewVideoPressValidKey(event);
  return true;
}

bool ViewVideo::key_up(const ui::KeyEvent& event) {
  if (is_video_key_up(event.key_code))
    if (auto* d = delegateView.get()) d->viewVideoUpValidKey(event);
  return true;
}

bool ViewVideo::perform_file_drop(const ui::FileDrag& drag) {
  if (!drag.paths.empty())
    if (auto* d = delegateView.get()) d->viewVideoDropFile(drag.paths);
  return true;
}

}  // namespace pelmo::app
