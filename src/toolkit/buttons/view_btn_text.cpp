/*
 * Draws a push button as a single text layer over the layer of its Control and turns presses into
 * reports. A mouse press and a keyboard press both start the press animation and then go through
 * perform_selector_action(), where a delegate takes precedence over the target-action. The normal
 * and rollover colours are stored apart from the layer's current colour, so pointer entry and exit
 * only choose which one the layer shows.
 */
#include "toolkit/buttons/view_btn_text.h"

#include "platform/ui/font.h"
#include "platform/ui/modifier_state.h"
#include "toolkit/buttons/press_animation.h"
#include "toolkit/control/control_support.h"
#include "toolkit/control/palette.h"
#include "toolkit/resources/bundle_fonts.h"

namespace pelmo::toolkit {

ViewBtnText::ViewBtnText(ui::Rect frame, const std::string& name) : Control(frame) {
  set_disabled_alpha(kDisabledAlphaTextButton);
  layer().set_masks_to_bounds(true);
  layer_name_ = ui::Layer::create();
  layer_name_->set_frame(bounds());
  layer_name_->set_text_alignment(ui::TextAlignment::Center);
  layer_name_->set_text_color(palette::kText);
  // The layer already fills the bounds, so without the font it keeps a usable frame. With it, a
  // text 17 high in a button 25 high gets y = 4.
  if (auto font = ui::Font::named_logged(kFontRegular, 14, /*closing_paren=*/false)) {
    layer_name_->set_font(*font);
    // One line, centred vertically.
    const double text_height = font->text_size(name).height;
    const double y = round_half_away((bounds().height - text_height) / 2);
    layer_name_->set_frame({0, y, bounds().width, text_height});
  }
  layer_name_->set_text(name);
  layer().add_sublayer(layer_name_);
}

void ViewBtnText::set_name(const std::string& name) { layer_name_->set_text(name); }

void ViewBtnText::set_as_rollover_btn() {
  set_background_color(palette::kControlBackground);
  set_rollover_color(palette::kHighlight);
}

void ViewBtnText::set_background_color(std::optional<ui::Color> color) {
  background_color_ = color;
  layer().set_background_color(color);
}

void ViewBtnText::set_rollover_color(std::optional<ui::Color> color) {
  rollover_color_ = color;
  // Enter and exit tracking runs only while there is a rollover colour to show; passing no colour
  // switches it off.
  set_tracks_enter_exit(rollover_color_.has_value());
}

void ViewBtnText::resize_view() {
  const ui::Rect f = layer_name_->frame();
  ui::LayerTransaction transaction;
  // With layer actions disabled, the text takes its new width at once instead of animating towards
  // it.
  transaction.disable_actions();
  layer_name_->set_frame({0, f.y, bounds().width, f.height});
}

void ViewBtnText::perform_selector_action(const ui::MouseEvent* event) {
  end_text_editing();
  if (ViewBtnTextDelegate* d = delegate_view_.get()) {
    const std::uint64_t flags =
        event ? report_modifiers(event->modifiers) : ui::current_modifier_flags();
    d->ViewBtnText_Clic(tag_view(), flags);
    // Returning here keeps the target-action from also being sent when a delegate is set.
    return;
  }
  // Half a target-action is logged; with neither half set, the click passes silently.
  if (has_selector_ && has_callback_object_) {
    Control::perform_selector_action();
  } else if (has_selector_) {
    log_console("INFO : ViewBtn : No object callback");
  } else if (has_callback_object_) {
    log_console("INFO : ViewBtn : No selector");
  }
}

bool ViewBtnText::mouse_down(const ui::MouseEvent& event) {
  // A disabled button still takes the press, so it is not offered further.
  if (!is_enabled()) return true;
  layer().add_animation(kPressAnimationKey, press_click_animation());
  // The report comes last: no member is touched after it.
  perform_selector_action(&event);
  return true;
}

void ViewBtnText::press_from_keyboard() {
  layer().add_animation(kPressAnimationKey, press_click_animation());
  perform_selector_action(nullptr);
}

bool ViewBtnText::right_mouse_up(const ui::MouseEvent& event) {
  if (!is_enabled()) return true;
  if (ViewBtnTextDelegate* d = delegate_view_.get()) d->ViewBtnText_RightClic(tag_view(), event);
  return true;
}

void ViewBtnText::mouse_entered(const ui::MouseEvent&) {
  if (rollover_color_ && is_enabled()) layer().set_background_color(rollover_color_);
}

void ViewBtnText::mouse_exited(const ui::MouseEvent&) {
  // is_enabled() is not asked here, so a button disabled under the pointer still gets its normal
  // colour back.
  if (background_color_) layer().set_background_color(background_color_);
}

}  // namespace pelmo::toolkit
