// What the video view's keys and pointer do: stepping and seeking, the J/K/L speed keys,
// the in and out keys, the Space tap (play/pause) and Space pan, and the zoom and pan of
// the picture with the keys, the mouse, the wheel and the trackpad. The renderer keeps the
// zoom, the pan and the pointer state; the controller forwards to it, then redraws and
// updates the cursor.
#include "app/controller/main_controller.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/mouse_location.h"
#include "toolkit/control/control_support.h"

namespace pelmo::app {

namespace {

struct Modifiers {
  bool shift, option, command;
};

Modifiers modifiers_of(std::uint64_t flags) {
  return {(flags & ui::kModShift) != 0, (flags & ui::kModOption) != 0,
          (flags & ui::kModCommand) != 0};
}

}  // namespace

// Without a movie, Escape alone is handled. Repeats of a held key are filtered here for K only, so
// a held arrow goes on stepping. K and Space are completed by viewVideoUpValidKey, which ends what
// they start.
void MainController::viewVideoPressValidKey(const ui::KeyEvent& event) {
  namespace key = ui::key;
  if (!file_play_obj_) {
    if (event.key_code == key::kEscape) exit_full_screen();
    return;
  }
  const Modifiers m = modifiers_of(event.modifiers);
  switch (event.key_code) {
    // Shift with Option is tested before Shift alone, which would match it as well. Option alone
    // still steps one frame.
    case key::kLeft:
      if (m.shift && m.option)
        seek_to_prev_sec();
      else if (m.shift)
        seek_to_prev_10f();
      else
        seek_to_prev_f();
      break;
    case key::kRight:
      if (m.shift && m.option)
        seek_to_next_sec();
      else if (m.shift)
        seek_to_next_10f();
      else
        seek_to_next_f();
      break;
    case key::kPlus:  // also "=", the "+" key unshifted
    case key::kKeypadPlus:
      if (m.command) zoom_key(true, m.option);
      break;
    case key::kMinus:
    case key::kKeypadMinus:
      if (m.command) zoom_key(false, m.option);
      break;
    case key::kK:
      // A repeat is skipped, so holding K pauses once. is_k_press stays set until the key is
      // released and turns J and L into single-frame steps.
      if (event.is_repeat) break;
      is_k_press = true;
      pause_video();
      break;
    // A further press asks for double the backward speed: -1, then -2, then -4. From a pause or a
    // forward speed it goes to -1 at once, so +4 becomes -1 and not +2. L mirrors this towards
    // positive speeds.
    case key::kJ: {
      const int32_t step = get_coeff_play();
      if (is_k_press)
        seek_to_prev_f();
      else
        set_coeff_play(step < 0 ? step * 2 : -1);
      break;
    }
    case key::kL: {
      const int32_t step = get_coeff_play();
      if (is_k_press)
        seek_to_next_f();
      else
        set_coeff_play(step <= 0 ? 1 : step * 2);
      break;
    }
    case key::kZ:
      if (m.shift && renderer_) {
        renderer_->set_zoom_fit();
        refresh_scale_factor_pos_video();
        update_menu_view();
      }
      break;
    case key::kHome:
      viewControlsClicStart();
      break;
    case key::kEnd:
      viewControlsClicEnd();
      break;
    case key::kEscape:
      exit_full_screen();
      break;
    case key::kSpace: {
      // The renderer and space_hold_ get the same time, and the hold starts only if the renderer
      // accepts the press. Whether it was a tap or a pan is settled at the release.
      const double now = current_media_time();
      if (renderer_ && renderer_->set_space_press(now)) {
        space_hold_.pressed(now, event.timestamp_ms);
        update_cursor_if_need();
      }
      break;
    }
    default:
      break;  // the up and down arrows reach the controller and do nothing
  }
}

// K is released even when no movie is loaded: a flag left set would make J and L step instead of
// changing the speed.
void MainController::viewVideoUpValidKey(const ui::KeyEvent& event) {
  namespace key = ui::key;
  const Modifiers m = modifiers_of(event.modifiers);
  switch (event.key_code) {
    case key::kK:
      is_k_press = false;
      break;
    case key::kI:
      if (m.option)
        reset_in_point();
      else if (m.shift)
        viewControlsClicGoToIn();
      else if (!m.command)  // Command+I is the information panel's shortcut
        set_new_in_point(current_frame);
      break;
    case key::kO:
      if (m.option)
        reset_out_point();
      else if (m.shift)
        viewControlsClicGoToOut();
      else if (!m.command)  // Command+O is Open: its release sets nothing
        set_new_out_point(current_frame);
      break;
    case key::kSpace: {
      if (!renderer_) break;
      // Stays false unless the renderer reports a tap; a release that ends a pan updates the
      // cursor and leaves play as it is.
      bool play_pause = false;
      // A tap is a tap by how long the user held the key, not by when the events were handled.
      if (renderer_->set_space_release(&play_pause, space_hold_.released(current_media_time(), event.timestamp_ms))) {
        update_cursor_if_need();
        if (play_pause) act_play_pause();
      }
      break;
    }
    default:
      break;
  }
}

void MainController::zoom_key(bool zoom_in, bool at_pointer) {
  if (!renderer_) return;
  // The position is read from the system here, as the caller hands on no position with the key.
  if (at_pointer) {
    const ui::Point p = video_pointer_position();
    if (zoom_in)
      renderer_->set_zoom_plus_to_view_point(p.x, p.y);
    else
      renderer_->set_zoom_moins_to_view_point(p.x, p.y);
  } else if (zoom_in) {
    renderer_->set_zoom_plus_next_center();
  } else {
    renderer_->set_zoom_moins_next_center();
  }
  refresh_scale_factor_pos_video();
  update_menu_view();
}

// ---- pointer

void MainController::ViewVideo_MousePress(ui::Point point) {
  if (renderer_ && renderer_->set_mouse_press_at_point(point.x, point.y)) update_cursor_if_need();
}

void MainController::ViewVideo_MouseDragged(ui::Point point) {
  if (!renderer_) return;
  renderer_->pan_video_with_mouse(point.x, point.y);
  refresh_scale_factor_pos_video();
}

void MainController::ViewVideo_MouseRelease(ui::Point) {
  if (!renderer_) return;
  renderer_->set_mouse_release();
  update_cursor_if_need();
}

void MainController::ViewVideo_MiddleMousePress(ui::Point point) {
  if (!renderer_) return;
  renderer_->set_middle_mouse_press_at_point(point.x, point.y);
  update_cursor_if_need();
}

void MainController::ViewVideo_MiddleMouseDragged(ui::Point point) {
  if (!renderer_) return;
  renderer_->set_middle_mouse_dragged_at_point(point.x, point.y);
  refresh_scale_factor_pos_video();
}

void MainController::ViewVideo_MiddleMouseRelease(ui::Point) {
  if (!renderer_) return;
  renderer_->set_middle_mouse_release();
  update_cursor_if_need();
}

void MainController::viewVideoMouseScroll(const ui::ScrollEvent& event) {
  if (!renderer_) return;
  // Half of the wheel's delta is passed on: a delta_y of 3 gives 1.5, one of -3 gives -1.5. With
  // Option the zoom is about the pointer, otherwise about the centre.
  const double amount = event.delta_y * 0.5;
  if (event.modifiers & ui::kModOption) {
    const ui::Point p = get_video_mouse_pix_pos_from_event(event);
    renderer_->set_zoom_mouse_scroll(amount, p.x, p.y);
  } else {
    renderer_->set_zoom_mouse_scroll_center(amount);
  }
  refresh_scale_factor_pos_video();
  update_menu_view();  // the zoom items' marks follow the new scale
}

void MainController::viewVideoTrackpadMove(const ui::ScrollEvent& event) {
  if (!renderer_ || !settings_ || !settings_->is_trackpad_pan_enable()) return;
  // A pan leaves the scale as it is, so the menu's zoom marks need no update, unlike after a zoom.
  renderer_->pan_video_with_trackpad(event.scrolling_delta_x, event.scrolling_delta_y);
  refresh_scale_factor_pos_video();
}

void MainController::viewVideoTrackpadZoom(const ui::MagnifyEvent& event) {
  if (!renderer_ || !settings_ || !settings_->is_trackpad_zoom_enable()) return;
  const ui::Point p = get_video_mouse_pix_pos_from_event(event);
  renderer_->set_zoom_mouse_scroll(event.magnification, p.x, p.y);
  refresh_scale_factor_pos_video();
  update_menu_view();
}

// ---- positions, cursor, redraw

ui::Point MainController::get_video_mouse_pix_pos_from_event(const ui::ScrollEvent& event) const {
  // The event's window position is converted to the view's coordinates; without a view its
  // location is used as it stands.
  return ui_video ? ui_video->convert_from_window(event.location_in_window) : event.location;
}

ui::Point MainController::get_video_mouse_pix_pos_from_event(const ui::MagnifyEvent& event) const {
  return ui_video ? ui_video->convert_from_window(event.location_in_window) : event.location;
}

ui::Point MainController::get_video_mouse_pix_pos_from_event(const ui::MouseEvent& event) const {
  return ui_video ? ui_video->convert_from_window(event.location_in_window) : event.location;
}

// Goes from the screen to the window's content, then to the view. With the pointer at (500, 400)
// and the content's origin at (100, 50), the window point is (400, 350). Without a window the
// screen position goes on unshifted, after a log line.
ui::Point MainController::video_pointer_position() const {
  ui::Point p = ui::mouse_location();
  if (const ui::Window* w = main_window()) {
    // Window coordinates start at the bottom-left corner of the window's content.
    const ui::Rect content = w->content_frame();
    p = {p.x - content.x, p.y - content.y};
  } else {
    toolkit::log_console("Invalid window convert screen coord");
  }
  return ui_video ? ui_video->convert_from_window(p) : p;
}

// A clock set in env_ replaces the system's. The press and release of Space both read it here, so
// their times can be compared.
double MainController::current_media_time() const {
  return env_.media_time ? env_.media_time() : ui::media_time_now();
}

// The renderer picks the cursor from its own state, so this is called after that state has
// changed.
void MainController::update_cursor_if_need() {
  if (ui_video && renderer_) ui_video->set_cursor(renderer_->get_index_cursor_video());
}

void MainController::refresh_scale_factor_pos_video() {
  if (!renderer_) return;
  // The view's context is made current before the renderer works, and the vertices take the new
  // zoom or pan before the image is drawn with them.
  if (ui_video) ui_video->make_context_current();
  renderer_->refresh_vertex();
  renderer_->draw_image();
}

}  // namespace pelmo::app
