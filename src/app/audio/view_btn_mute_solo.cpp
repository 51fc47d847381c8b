/*
 * Keeps the checked and enabled states apart and derives the colour from both. A mouse click and
 * an accessibility press both end in toggle(), which updates the state and the colour before it
 * calls the delegate, so the delegate can already read the new state from the button.
 */
#include "app/audio/view_btn_mute_solo.h"

#include "platform/ui/layer.h"
#include "toolkit/text/view_label.h"

namespace pelmo::app {

ViewBtnMuteSolo* ViewBtnMuteSolo::init_mute_with_frame(ui::Rect label_frame, uint32_t channel) {
  return new ViewBtnMuteSolo(kModeMute, label_frame, channel);
}

ViewBtnMuteSolo* ViewBtnMuteSolo::init_solo_with_frame(ui::Rect label_frame, uint32_t channel) {
  return new ViewBtnMuteSolo(kModeSolo, label_frame, channel);
}

ViewBtnMuteSolo::ViewBtnMuteSolo(uint64_t mode, ui::Rect label_frame, uint32_t channel)
    : View(ui::Rect{}), channel_num_(channel), mode_(mode) {
  lab_name_ = new toolkit::ViewLabel(label_frame, mode == kModeMute ? "M" : "S", 4);
  lab_name_->set_alignment_to_center();
  add_subview(lab_name_);
  refresh_background();
}

void ViewBtnMuteSolo::set_enable_state(bool enabled) {
  if (enabled == is_enabled_) return;
  // is_checked_ is left alone, so a checked button gets its colour back when it is enabled again.
  is_enabled_ = enabled;
  set_alpha(enabled ? 1.0 : 0.3);
  refresh_background();
}

// set_checked_state does not call this; a caller that sets the check directly has to refresh the
// background itself.
void ViewBtnMuteSolo::refresh_background() {
  ui::Color c = ui::Color::rgb255(29, 54, 69);
  if (is_checked_ && is_enabled_)
    c = mode_ == kModeMute ? ui::Color::rgb255(185, 105, 0) : ui::Color::rgb255(195, 26, 200);
  layer().set_background_color(c);
}

bool ViewBtnMuteSolo::mouse_down(const ui::MouseEvent&) {
  // The result is true even while the button is disabled and toggle() does nothing, unlike the
  // accessible action below.
  toggle();
  return true;
}

void ViewBtnMuteSolo::toggle() {
  if (!is_enabled_) return;
  is_checked_ = !is_checked_;
  refresh_background();
  accessible_changed(ui::AccessibleChange::State);
  if (auto* d = delegate_view_.get()) {
    if (mode_ == kModeMute)
      d->viewBtnMuteChanged(channel_num_);
    else
      d->viewBtnSoloChanged(channel_num_);
  }
}

std::string ViewBtnMuteSolo::accessible_name() const {
  return std::string(mode_ == kModeMute ? "Mute" : "Solo") + " channel " + std::to_string(channel_num_ + 1);
}

bool ViewBtnMuteSolo::perform_accessible_action(ui::AccessibleAction action) {
  if (action != ui::AccessibleAction::Press || !is_enabled_) return false;
  toggle();
  return true;
}

}  // namespace pelmo::app
