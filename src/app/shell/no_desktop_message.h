// The one line the player prints when no window system it could use answers.
#pragma once

#include <string>

#include "platform/ui/display_check.h"

namespace pelmo::app {

std::string no_desktop_message(const ui::UnreachableDesktop& desktop);

}  // namespace pelmo::app
