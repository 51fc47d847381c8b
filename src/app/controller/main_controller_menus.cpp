// Menus and view commands: the menu bar kept in line with the state, the context menus,
// the view toggles and the snapshot command.
#include "app/controller/main_controller.h"

namespace pelmo::app {

void MainController::update_menu_view() {}

}  // namespace pelmo::app
