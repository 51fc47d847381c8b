// The player: starts the window system, builds the main window and its controller,
// hands the paths given at launch over as one open-file request, and runs until quit.
#include "app/shell/main_window_description.h"
#include "app/shell/no_desktop_message.h"
#include "app/windows/product_info.h"
#include "platform/base/end_process.h"
#include "platform/base/log.h"
#include "platform/base/standard_folders.h"
#include "platform/ui/application.h"
#include "platform/ui/display_check.h"
#include "platform/ui/quit_signals.h"
#include "platform/ui/system_dialogs.h"
#include "platform/ui/ui_app.h"

int main(int argc, char** argv) {
  // Without a window system it can use, the toolkit would abort with its own advice; say
  // what is missing.
  if (const auto desktop = pelmo::ui::unreachable_desktop()) {
    pelmo::log_line(pelmo::app::no_desktop_message(*desktop));
    return 1;
  }
  pelmo::ui::ui_start(argc, argv);
  pelmo::ui::Application::shared().set_display_name(pelmo::app::kProductName);
  // Logout and shutdown send SIGTERM: a quit like Ctrl+Q, the preferences written.
  pelmo::ui::terminate_on_quit_signals();
  // The Open dialog starts where the last file was chosen, also after a restart.
  if (const auto folder = pelmo::preferences_folder())
    pelmo::ui::set_open_panel_folder_memory(*folder + "/pelmo_hap_player_open_folder");
  pelmo::app::MainWindowDescription description;
  description.main_window().make_key_and_order_front();
  description.controller().draw_when_view_ready();
  pelmo::ui::Application::shared().deliver_launch_paths(argc, argv);
  // A lost display ends the program from inside the loop: the sound ends first there too,
  // unless a read still hangs (its threads then end with the process).
  pelmo::ui::set_teardown_at_lost_display([&description] {
    if (description.controller().end_reads_at_quit()) description.controller().end_sound();
  });
  const int code = pelmo::ui::ui_run();
  // The state is saved (the quit's will-terminate). A read that hangs on a storage that stopped
  // answering is not waited for: the program ends now, destroying nothing it writes into.
  if (!description.controller().end_reads_at_quit()) pelmo::end_process_now(code);
  return code;
}
