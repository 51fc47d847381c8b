// The about command of the main window: the about window is created at the first command
// (512 x 512, the application's picture, not a splash screen) and kept in `about_win`;
// every command sets its name, version and website lines again and shows it.
#pragma once

#include <memory>

#include "app/windows/splash_screen_win.h"

namespace pelmo::app {

inline constexpr double kAboutWindowSide = 512;
inline constexpr const char* kAboutPicture = "ICON_PLAYER.png";

void show_about_window(std::unique_ptr<SplashScreenWin>& about_win);

}  // namespace pelmo::app
