// SplashScreenWin: a small black window with the application's picture, its name, its
// version, a website line and a copyright line. As the about window it stays alive when
// closed, so the same window can be shown again; as a splash screen it closes itself
// after 3 seconds. A click on the picture or anywhere in the window closes it.
//
// The layout is computed from the requested size, bottom-up, whatever the screen allows:
// on a screen smaller than the request the window is clamped and the upper part of the
// picture is cut off.
//
//   auto about = SplashScreenWin::init_with_size({512, 512}, "ICON_PLAYER.png", false);
//   about->set_name_app("Pelmo HAP Player");
//   about->order_front();
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/geometry.h"
#include "platform/ui/timer.h"
#include "platform/ui/window.h"

namespace pelmo::toolkit {
class View_SimpleImage;
class ViewLabel;
}  // namespace pelmo::toolkit

namespace pelmo::app {

class SplashScreenWin : public ui::Window {
 public:
  // Seconds a splash screen stays up.
  static constexpr double kSplashSeconds = 3.0;

  // The window for a requested content size, a bundle picture and the mode, placed at the
  // centre of the main screen (clamped to it). Never null.
  static std::unique_ptr<SplashScreenWin> init_with_size(ui::Size size, std::string_view image_name,
                                                          bool is_splash);
  ~SplashScreenWin() override;

  void set_name_app(const std::string& text);
  void set_version_app(const std::string& text);
  void set_website(const std::string& text);

  // Stops the closing timer when there is one, then hides the window.
  void close_splash();

  // ---- fields
  toolkit::View_SimpleImage* ui_img() const { return ui_img_; }
  toolkit::ViewLabel* ui_lab_name_app() const { return ui_lab_name_app_; }
  toolkit::ViewLabel* ui_lab_name_version() const { return ui_lab_name_version_; }
  toolkit::ViewLabel* ui_lab_website() const { return ui_lab_website_; }
  toolkit::ViewLabel* ui_lab_copy() const { return ui_lab_copy_; }
  // The closing timer of a splash screen while it runs; null for the about window.
  const ui::Timer* timer_hide() const { return timer_hide_.get(); }

 private:
  class Background;
  SplashScreenWin(ui::Size content_size, ui::Size layout_size, std::string_view image_name,
                  bool is_splash);

  Background* background_ = nullptr;
  toolkit::View_SimpleImage* ui_img_ = nullptr;
  toolkit::ViewLabel* ui_lab_name_app_ = nullptr;
  toolkit::ViewLabel* ui_lab_name_version_ = nullptr;
  toolkit::ViewLabel* ui_lab_website_ = nullptr;
  toolkit::ViewLabel* ui_lab_copy_ = nullptr;
  std::unique_ptr<ui::Timer> timer_hide_;
};

}  // namespace pelmo::app
