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
  add(kAppWillTerminate, [this](const ui::Notification&) { save_settings_at_quit(); });
  add(ui::kWindowWillEnterFullScreen, [this](const ui::Notification&) { act_notif_enter_full_screen(); });
  add(ui::kWindowWillExitFullScreen, [this](const ui::Notification&) { act_notif_exit_full_screen(); });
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
  const auto* path = std::any_cast<std::string>(&notification.object);
  if (!path) {
    toolkit::log_console("Error : open file nil");
    return;
  }
  try_load_files({*path}, -1);
}

void MainController::act_notif_enter_full_screen() {
  if (ui_controls) ui_controls->set_state_full_screen_mode(1);
}

void MainController::act_notif_exit_full_screen() {
  if (ui_controls) ui_controls->set_state_full_screen_mode(0);
}

}  // namespace pelmo::app
