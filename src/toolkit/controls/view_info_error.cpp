/*
 * Runs a message banner whose state is isShow, the view's alpha and one timer. The caller fills
 * the labels with set_title, then a display method picks the picture, fades the banner in and has
 * the message spoken; display_info also starts a countdown. The timer or a click ends it through
 * target_timer_hide, while hide_view drops it without a fade. isShow and the pointer handling
 * change together.
 */
#include "toolkit/controls/view_info_error.h"

#include "platform/ui/layer.h"

namespace pelmo::toolkit {
namespace {

constexpr double kHideAfter = 5.0;
constexpr double kFade = 0.25;  // the platform's implicit animation

// The banner's pictures leave clicks to the banner.
class BannerImage : public View_SimpleImage {
 public:
  using View_SimpleImage::View_SimpleImage;

 protected:
  bool mouse_up(const ui::MouseEvent&) override { return false; }
};

}  // namespace

ViewInfoError::ViewInfoError(ui::Rect frame) : ui::View(frame) {
  const double w = bounds().width;
  const double h = bounds().height;
  layer().set_masks_to_bounds(true);
  layer().set_background_color(ui::Color{0, 0, 0, 0.9});
  set_alpha(0);
  // Hidden, the banner lets the pointer through to the video under it.
  set_ignores_pointer(true);

  // With a height of 100 the title spans y 45 to 85, the content 0 to 45 and the pictures 58 to
  // 90.
  ui_labTitle = new ViewLabel({0, h - 55, w, 40}, "Info", 1);
  ui_labTitle->set_alignment_to_center();
  add_subview(ui_labTitle);
  ui_labContent = new ViewLabel({0, 0, w, h - 55}, "Content\nrecontent", 3);
  ui_labContent->set_alignment_to_center();
  add_subview(ui_labContent);
  ui_image_error = new BannerImage({10, h - 42, 32, 32}, "STATE_ENDED_ERROR.png");
  ui_image_error->set_hidden(true);
  add_subview(ui_image_error);
  ui_image_warning = new BannerImage({10, h - 42, 32, 32}, "STATE_ENDED_WARNING.png");
  ui_image_warning->set_hidden(true);
  add_subview(ui_image_warning);
}

void ViewInfoError::set_title(const std::string& title, const std::string& content) {
  ui_labTitle->set_text(title);
  ui_labContent->set_text(content);
}

void ViewInfoError::fade_in_if_hidden() {
  if (isShow) return;
  isShow = true;
  set_ignores_pointer(false);
  fade_alpha(1.0, kFade);
}

// Every message shown is spoken, also one that replaces a message still shown.
void ViewInfoError::show_message() {
  fade_in_if_hidden();
  accessible_changed(ui::AccessibleChange::Alert);
}

void ViewInfoError::display_info() {
  // Ends the countdown of an earlier message, so that this one gets its full time.
  invalide_timer();
  ui_image_error->set_hidden(true);
  ui_image_warning->set_hidden(true);
  show_message();
  start_timer_hide();
}

void ViewInfoError::display_warning() {
  // A countdown left by display_info would otherwise fade the warning out; none is started here.
  invalide_timer();
  ui_image_warning->set_hidden(false);
  ui_image_error->set_hidden(true);
  show_message();
}

void ViewInfoError::display_error() {
  invalide_timer();
  ui_image_error->set_hidden(false);
  ui_image_warning->set_hidden(true);
  show_message();
}

std::string ViewInfoError::accessible_name() const { return ui_labTitle->text(); }
std::string ViewInfoError::accessible_text() const { return ui_labContent->text(); }

void ViewInfoError::hide_view() {
  // A hide still pending could otherwise fire later and take down the next message.
  invalide_timer();
  set_alpha(0);
  isShow = false;
  set_ignores_pointer(true);
}

void ViewInfoError::invalide_timer() { timerHide.stop(); }

void ViewInfoError::start_timer_hide() {
  timerHide.start_once(kHideAfter, [this] { target_timer_hide(); });
}

void ViewInfoError::target_timer_hide() {
  // A click can arrive while the countdown runs, so the timer is stopped here too. isShow drops as
  // the fade begins, not when it ends: a message arriving meanwhile fades in again.
  invalide_timer();
  fade_alpha(0.0, kFade);
  isShow = false;
  set_ignores_pointer(true);
}

bool ViewInfoError::mouse_down(const ui::MouseEvent&) {
  target_timer_hide();
  return true;
}

}  // namespace pelmo::toolkit
