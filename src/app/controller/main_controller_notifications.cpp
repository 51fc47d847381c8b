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
  // Gain, mute and solo, device changes and the end of a sound preview belong to the
  // audio output control and the transport; their observers are registered here so the
  // order and the single registration hold, and do nothing until those handlers exist.
  add(kAudioMonitorGain, [](const ui::Notification&) {});
  add(kAudioMonitorMuteSoloChanged, [](const ui::Notification&) {});
  add(kAudioOutputEvent, [](const ui::Notification&) {});
  add(kAudioBufferSeekEnd, [](const ui::Notification&) {});
}

void MainController::unregister_notifications() { observers_.clear(); }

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
