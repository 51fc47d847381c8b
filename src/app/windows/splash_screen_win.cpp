/*
 * Builds a black window with a picture and four centred text lines stacked below it, and hides it
 * again on demand. A click on the ground, a click on the picture and the one-shot timer of splash
 * mode all end in close_splash, which hides the window without destroying it. The labels are
 * created with placeholder texts, and the setters replace them later through the pointers kept in
 * the window.
 */
#include "app/windows/splash_screen_win.h"

#include <algorithm>
#include <functional>

#include "platform/ui/screens.h"
#include "platform/ui/view.h"
#include "toolkit/control/control_support.h"
#include "toolkit/images/view_simple_image.h"
#include "toolkit/text/view_label.h"
#include "app/windows/product_info.h"

namespace pelmo::app {

// The black ground of the window, holding every line; a click anywhere on it (or on a
// line, which passes its clicks on) closes the window.
class SplashScreenWin::Background : public ui::View {
 public:
  Background(ui::Rect frame, std::function<void()> on_click)
      : ui::View(frame, /*flipped=*/false), on_click_(std::move(on_click)) {
    layer().set_background_color(ui::Color::rgb255(0, 0, 0));
  }

 protected:
  bool mouse_down(const ui::MouseEvent&) override {
    on_click_();
    return true;
  }

 private:
  // Holds the window's `this`, so it must not be called once the window is gone.
  std::function<void()> on_click_;
};

std::unique_ptr<SplashScreenWin> SplashScreenWin::init_with_size(ui::Size size,
                                                                 std::string_view image_name,
                                                                 bool is_splash) {
  const ui::Rect placed = ui::centred_on_main_screen(size);
  // Both sizes are passed on: the placed one, which the screen may have reduced, sizes the window,
  // and the requested one drives the layout.
  auto window = std::unique_ptr<SplashScreenWin>(
      new SplashScreenWin(placed.size(), size, image_name, is_splash));
  window->set_content_frame(placed);
  return window;
}

SplashScreenWin::SplashScreenWin(ui::Size content_size, ui::Size layout, std::string_view image_name,
                                 bool is_splash)
    : ui::Window(content_size, /*flipped_content=*/false) {
  // The title bar shows no title; the window only ever changes size by the program.
  set_title("");
  set_resizable(false);
  set_escape_closes(true);

  background_ = new Background({0, 0, content_size.width, content_size.height},
                               [this] { close_splash(); });
  content_view()->add_subview(background_);

  const double w = layout.width, h = layout.height;
  ui_img_ = new toolkit::View_SimpleImage(
      {toolkit::round_half_away((w - 300) / 2), h - 330, 300, 300}, image_name);
  ui_img_->set_selector_action(&SplashScreenWin::close_splash, this);
  background_->add_subview(ui_img_);

  auto add_line = [&](double y, double height, const std::string& text, unsigned type) {
    auto* label = new toolkit::ViewLabel({0, y, w, height}, text, type);
    label->set_alignment_to_center();
    background_->add_subview(label);
    return label;
  };
  ui_lab_name_app_ = add_line(h - 380, 40, "Mon nom d'application ici", 9);
  ui_lab_name_version_ = add_line(h - 415, 25, "Ma version ici", 1);
  ui_lab_website_ = add_line(h - 450, 25, "Mon site web ici", 3);
  // This line has no setter, so its final text is given here.
  ui_lab_copy_ = add_line(h - 485, 25, kProductCopyright, 3);

  if (is_splash) {
    timer_hide_ = std::make_unique<ui::Timer>();
    // The countdown starts at construction, not when the window is first shown.
    timer_hide_->start_once(kSplashSeconds, [this] { close_splash(); });
  }
}

SplashScreenWin::~SplashScreenWin() = default;

void SplashScreenWin::set_name_app(const std::string& text) { ui_lab_name_app_->set_text(text); }
void SplashScreenWin::set_version_app(const std::string& text) { ui_lab_name_version_->set_text(text); }
void SplashScreenWin::set_website(const std::string& text) { ui_lab_website_->set_text(text); }

void SplashScreenWin::close_splash() {
  // Stopping first keeps the timer from firing on a window that a click has already hidden. On the
  // timer's own path, this stop runs inside its callback.
  if (timer_hide_) timer_hide_->stop();
  order_out();
}

}  // namespace pelmo::app
