// What the application's main window description provides, built in code: the
// application delegate, the main window (the application's first window, whose closing
// quits), and the one MainController, its window delegate, woken once all is connected.
#pragma once

#include <memory>

#include "app/controller/main_controller.h"
#include "app/shell/app_delegate.h"
#include "platform/ui/window.h"

namespace pelmo::app {

class MainWindowDescription {
 public:
  explicit MainWindowDescription(MainControllerEnvironment env = default_main_controller_environment());
  ~MainWindowDescription();

  AppDelegate& app_delegate() { return app_delegate_; }
  ui::Window& main_window() { return *main_window_; }
  MainController& controller() { return *controller_; }

 private:
  AppDelegate app_delegate_;
  std::unique_ptr<ui::Window> main_window_;
  std::unique_ptr<MainController> controller_;
};

}  // namespace pelmo::app
