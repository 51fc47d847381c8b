// The controller's observers on the default notification centre.
#include <any>

#include "app/controller/main_controller.h"
#include "app/shell/notification_names.h"
#include "toolkit/control/control_support.h"

namespace pelmo::app {

void MainController::register_notifications() {
  unregister_notifications();
  auto& center = ui::NotificationCenter::default_center();
  auto add = [&](const char* name, ui::NotificationCenter::Handler handler) {
    observers_.push_back(center.add_observer(this, name, std::move(handler)));
  };
  add(kOpenFileNotif, [this](const ui::Notification& n) { act_notif_open_file(n); });
  add(kAppWillTerminate, [this](const ui::Notification&) {
    close_analysis_sheets();
    save_settings_at_quit();
  });
  add(ui::kWindowWillEnterFullScreen, [this](const ui::Notification& n) { act_notif_enter_full_screen(n); });
  add(ui::kWindowWillExitFullScreen, [this](const ui::Notification& n) { act_notif_exit_full_screen(n); });
  add(kAudioMonitorGain, [this](const ui::Notification& n) { act_notif_view_audio_gain_output_changed(n); });
  add(kAudioMonitorMuteSoloChanged, [this](const ui::Notification&) { act_notif_view_audio_mute_solo_changed(); });
  add(kAudioOutputEvent, [this](const ui::Notification&) { act_event_audio_out_changed(); });
  add(kAudioBufferSeekEnd, [this](const ui::Notification&) { act_notif_end_audio_seek(); });
  start_listen_thread_devices_changed();
}

void MainController::unregister_notifications() {
  stop_listen_thread_devices_changed();
  observers_.clear();
}

void MainController::act_notif_open_file(const ui::Notification& notification) {
  // One path, or several handed over together (files given at launch): one import each
  // way, so a movie and its WAV files given in any order open as a drop of them would.
  if (const auto* paths = std::any_cast<std::vector<std::string>>(&notification.object); paths && !paths->empty()) {
    try_load_files(*paths, -1);
    return;
  }
  const auto* path = std::any_cast<std::string>(&notification.object);
  if (!path) {
    toolkit::log_console("Error : open file nil");
    return;
  }
  try_load_files({*path}, -1);
}

// The main window's full screen changed from outside the program (the window manager):
// the change is made already when the notification comes, and the controls follow it as
// toggle_full_screen makes them follow the program's own change.
static bool changed_outside(const ui::Notification& n, const ui::Window* main_window, bool full_screen) {
  const auto* window = std::any_cast<ui::Window*>(&n.object);
  return window && main_window && *window == main_window && main_window->is_full_screen() == full_screen;
}

void MainController::act_notif_enter_full_screen(const ui::Notification& notification) {
  if (ui_controls) ui_controls->set_state_full_screen_mode(1);
  if (changed_outside(notification, main_window(), true)) update_controls_visibility_full_screen();
}

void MainController::act_notif_exit_full_screen(const ui::Notification& notification) {
  if (ui_controls) ui_controls->set_state_full_screen_mode(0);
  if (changed_outside(notification, main_window(), false)) update_controls_visibility_full_screen();
}

}  // namespace pelmo::app
