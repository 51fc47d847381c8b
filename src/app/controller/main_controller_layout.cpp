// Layout of the player window, full screen, and the routing of window events.
#include "app/controller/main_controller.h"
#include "app/shell/window_layout.h"
#include "settings/panel/dialog_prefs.h"
#include "tasks/hardware/dialog_hardware_information.h"

namespace pelmo::app {

void MainController::resize_main_win() {
  ui::Window* window = main_window();
  if (!window || !ui_video) return;
  const ui::Rect content = window->content_view()->bounds();
  const ui::Size banner = ui_info_error ? ui::Size{ui_info_error->frame().width, ui_info_error->frame().height}
                                        : ui::Size{};
  const bool controls = is_controls_display && ui_controls;
  const MainWindowLayout l =
      compute_main_window_layout(content.width, content.height, controls, need_in_out_view, banner);
  if (ui_info_error)
    ui_info_error->set_frame({l.banner_origin.x, l.banner_origin.y, banner.width, banner.height});
  ui_video->set_frame(l.video);
  if (ui_information) {
    ui_information->set_frame(l.information);
    ui_information->resize_view();
  }
  ui_video->resize_view();
  if (ui_controls) {
    ui_progress->set_hidden(!controls);
    ui_controls->set_hidden(!controls);
    ui_icone->set_hidden(!controls);
    if (controls) {
      ui_progress->set_frame(l.timeline);
      ui_controls->set_frame(l.transport);
      if (l.in_out) {
        ui_in_out_point->set_hidden(false);
        ui_in_out_point->set_frame(*l.in_out);
        ui_in_out_point->resize_view();
      } else {
        ui_in_out_point->set_hidden(true);
      }
      ui_progress->resize_view();
      ui_controls->resize_view();
    } else {
      ui_in_out_point->set_hidden(true);
    }
  }
  if (renderer_) {
    const double draw_started = PlaybackClock::now();
    ui_video->make_context_current();
    const auto size = ui_video->drawable_size();
    renderer_->set_view_frame(size.width, size.height);
    renderer_->refresh_vertex();
    renderer_->draw_image();
    note_still_screen_latency(draw_started);
  }
}

// A control the keyboard user walked to with Tab keeps the keys while it is shown: pressing
// it from the keyboard leaves the focus there, and Escape gives the keys back to the picture.
void MainController::assign_first_responder_video() {
  auto* w = main_window();
  if (!w || !ui_video) return;
  // A control in a panel that is fading out has the keys no more either.
  const ui::View* focus = w->keyboard_focus_view();
  bool shown = false;
  for (const ui::View* v = focus && !focus->is_transparent() ? focus : nullptr; v && !v->is_hidden(); v = v->superview())
    shown = v == w->content_view();
  if (!shown) w->make_first_responder(ui_video);
}

bool MainController::is_full_screen() const {
  auto* w = main_window();
  return w && w->is_full_screen();
}

void MainController::toggle_full_screen() {
  if (auto* w = main_window()) w->toggle_full_screen();
  update_controls_visibility_full_screen();
  assign_first_responder_video();
}

void MainController::enter_full_screen() {
  if (!is_full_screen()) {
    if (auto* w = main_window()) w->toggle_full_screen();
    update_controls_visibility_full_screen();
  }
  assign_first_responder_video();
}

void MainController::exit_full_screen() {
  if (is_full_screen()) {
    if (auto* w = main_window()) w->toggle_full_screen();
  }
  update_controls_visibility_full_screen();
  assign_first_responder_video();
}

void MainController::update_controls_visibility_full_screen() {
  const FullScreenControls r =
      full_screen_controls_rule(settings_ && settings_->hide_controls_full_screen(), is_full_screen(),
                                is_controls_display, is_controls_hide_for_full_screen);
  is_controls_display = r.controls_display;
  is_controls_hide_for_full_screen = r.hidden_for_full_screen;
  if (r.needs_layout) resize_main_win();
}

// Each window of the player lays itself out again when its size changed.
void MainController::window_did_resize(ui::Window& window) {
  if (&window == main_window())
    resize_main_win();
  else if (&window == panel_audio_meter_.get())
    panel_audio_meter_->resize_window();
  else if (&window == panel_audio_mapping_.get())
    panel_audio_mapping_->resize_window();
  else if (&window == dialog_hardware_info_.get())
    dialog_hardware_info_->resize_window();
  else if (&window == dialog_prefs_.get())
    dialog_prefs_->resize_window();
  else if (&window == dialog_shortcuts_.get())
    dialog_shortcuts_->resize_window();
}

// A floating audio panel closed with its close button: its menu item is unchecked.
void MainController::window_will_close(ui::Window& window) {
  if (&window == panel_audio_meter_.get())
    menu_showHide_AudioMeters.set_checked(false);
  else if (&window == panel_audio_mapping_.get())
    menu_showHide_AudioMapping.set_checked(false);
}

}  // namespace pelmo::app
