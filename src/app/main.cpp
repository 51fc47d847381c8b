// The player: starts the window system, builds the main window and its controller,
// hands the paths given at launch over as open-file requests, and runs until quit.
#include "app/shell/main_window_description.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_app.h"

int main(int argc, char** argv) {
  pelmo::ui::ui_start(argc, argv);
  pelmo::app::MainWindowDescription description;
  description.main_window().make_key_and_order_front();
  description.controller().draw_when_view_ready();
  pelmo::ui::Application::shared().deliver_launch_paths(argc, argv);
  return pelmo::ui::ui_run();
}
