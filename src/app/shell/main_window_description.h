// What the application's main window description provides, built in code: the
// application delegate, the main window (the application's first window, whose closing
// quits), its menu bar wired to the controller's actions by tag and to its menu-item
// outlets, and the one MainController, its window delegate, woken once all is connected.
#pragma once

#include <memory>
#include <vector>

#include "app/controller/main_controller.h"
#include "app/shell/app_delegate.h"
#include "platform/ui/menus.h"
#include "platform/ui/window.h"

namespace pelmo::app {

// The player's menu bar: its items send the controller's menu actions with their tags,
// and carry the handles by which the controller's outlets are found (the outlets' names).
std::vector<ui::MenuDesc> player_menu_bar(MainController& controller);
// Connects the controller's outlets to the items of `bar`.
void connect_menu_outlets(MainController& controller, const ui::MenuBar& bar);

class MainWindowDescription {
 public:
  explicit MainWindowDescription(MainControllerEnvironment env = default_main_controller_environment());
  ~MainWindowDescription();

  AppDelegate& app_delegate() { return app_delegate_; }
  ui::Window& main_window() { return *main_window_; }
  MainController& controller() { return *controller_; }
  ui::MenuBar& menu_bar() { return *main_window_->menu_bar(); }

 private:
  AppDelegate app_delegate_;
  std::unique_ptr<ui::Window> main_window_;
  std::unique_ptr<MainController> controller_;
};

}  // namespace pelmo::app
