// Whether the window system can start. Qt aborts the process, advising a reinstall, when
// its platform cannot connect; where the answer is known beforehand (the X11 display Qt
// connects to unless another platform is chosen) the program asks first and says why.
#pragma once

#include <optional>
#include <string>

namespace pelmo::ui {

// Before ui_start(): the X11 display that cannot be reached ("" when DISPLAY is unset or
// empty), or nothing when it can be, or when Qt is to use another platform (QT_QPA_PLATFORM
// naming one other than xcb, a Wayland session): Qt then decides alone.
std::optional<std::string> unreachable_display();

}  // namespace pelmo::ui
