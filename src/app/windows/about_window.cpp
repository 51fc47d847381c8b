/*
 * Fills the caller's pointer when it is empty, then runs the same steps for a new or a kept
 * window.
 */
#include "app/windows/about_window.h"

#include "app/windows/product_info.h"
#include "toolkit/control/control_support.h"

namespace pelmo::app {

void show_about_window(std::unique_ptr<SplashScreenWin>& about_win) {
  if (!about_win)
    about_win = SplashScreenWin::init_with_size({kAboutWindowSide, kAboutWindowSide}, kAboutPicture,
                                                /*is_splash=*/false);
  about_win->set_name_app(kProductName);
  about_win->set_version_app(toolkit::format_text("Version : %s", kProductVersion));
  about_win->set_website(kProductWebsite);
  // Runs on every call, before the window is ordered to the front.
  about_win->come_to_main_screen();
  about_win->order_front();
}

}  // namespace pelmo::app
