/*
 * Shows a boolean as a sliding switch made of a bar layer, a knob layer and an optional label
 * view. Changes of state, by code or by the user, end in refresh_content(), which redraws
 * everything from is_checked_, type_ and is_enabled(). Mouse release, keyboard and accessibility
 * all meet in act_clic(), the path that also reports. Geometry is kept apart in resize_content(),
 * and both routes finish by placing the knob.
 */
#include "toolkit/buttons/view_checkbox.h"

#include "toolkit/control/control_support.h"
#include "toolkit/control/palette.h"
#include "toolkit/text/view_label.h"

namespace pelmo::toolkit {
namespace {

constexpr double kBarWidth = 25;
constexpr double kBarHeight = 10;
constexpr unsigned kLabelType = 1;

}  // namespace

ViewCheckbox::ViewCheckbox(ui::Rect frame, std::optional<std::string> text, double spacing,
                           unsigned type)
    : Control(frame), spacing_lab_(spacing), type_(type) {
  // The alpha follows refresh_content(), not the generic enabled-state handling.
  set_disabled_alpha(std::nullopt);
  layer().set_masks_to_bounds(true);
  layer_image_bg_ = ui::Layer::create();
  // The height of 20 is provisional: resize_content() below sets the bar to kBarHeight and centres
  // it.
  layer_image_bg_->set_frame({0, 0, kBarWidth, 20});
  layer_image_circle_ = ui::Layer::create();
  // This size matters later, because refresh_circle_pos() reads the knob's size back from the
  // layer.
  layer_image_circle_->set_frame({0, 0, 16, 16});
  if (!layer_image_circle_->set_contents_named(kKnobPicture))
    log_console("Can't load CB_CIRCLE.png");
  layer().add_sublayer(layer_image_bg_);
  layer().add_sublayer(layer_image_circle_);
  if (text) {
    ui_lab_name_ = new ViewLabel({0, 0, 100, 20}, std::move(*text), kLabelType);
    add_subview(ui_lab_name_);
  }
  // Places the parts first; refresh_content() then loads the bar picture and sets the label's look
  // and the alpha.
  resize_content();
  refresh_content();
}

void ViewCheckbox::set_checked_state(bool checked) {
  if (checked == is_checked_) return;
  is_checked_ = checked;
  refresh_content();
}

void ViewCheckbox::set_is_multiple_val() {
  is_multiple_val_ = true;
  // The mark alone draws nothing, so the box is also set on; act_clic() later clears both
  // together.
  is_checked_ = true;
  refresh_content();
}

void ViewCheckbox::set_macos_tooltip(const std::string& text) {
  Control::set_macos_tooltip(text);
  if (ui_lab_name_) ui_lab_name_->set_tooltip(text);
}

void ViewCheckbox::set_name(const std::string& text) {
  if (!ui_lab_name_) {
    log_console("Checkbox initialise sans texte");
    return;
  }
  ui_lab_name_->set_text(text);
}

void ViewCheckbox::resize_content() {
  const double w = bounds().width, h = bounds().height;
  ui::LayerTransaction transaction;
  // The transaction lasts to the end of the method, so the knob placed by refresh_circle_pos()
  // also moves without animation here.
  transaction.disable_actions();
  layer_image_bg_->set_frame({0, round_half_away((h - kBarHeight) / 2), kBarWidth, kBarHeight});
  if (ui_lab_name_) {
    // In a box of 250 x 20 with spacing 10, the bar lies at y = 5 and the label starts at x = 35
    // with width 215.
    ui_lab_name_->set_frame({kBarWidth + spacing_lab_, 0, w - (kBarWidth + spacing_lab_), h});
    ui_lab_name_->resize_view();
  }
  refresh_circle_pos();
}

void ViewCheckbox::refresh_circle_pos() {
  const ui::Size knob = layer_image_circle_->bounds_size();
  // With a knob 16 wide, x is 25 - 16 = 9 when on and 0 when off; in a box 20 high, y is 2.
  const double x = is_checked_ ? kBarWidth - knob.width : 0;
  const double y = round_half_away((bounds().height - knob.height) / 2);
  layer_image_circle_->set_frame({x, y, knob.width, knob.height});
}

void ViewCheckbox::refresh_content() {
  accessible_changed(ui::AccessibleChange::State);
  std::string picture;
  if (is_checked_) {
    // The type matters only when the box is on. A value above 1 is logged and leaves bar, knob,
    // label and alpha as they were.
    if (type_ > 1) {
      log_console("Type checkbox invalide");
      return;
    }
    picture = type_ == 0 ? kBarOnPictureType0 : kBarOnPictureType1;
    if (ui_lab_name_) ui_lab_name_->set_enabled_state(is_enabled());
  } else {
    picture = kBarOffPicture;
    // The label of a box that is off looks disabled even when the box itself is enabled.
    if (ui_lab_name_) ui_lab_name_->disable();
  }
  // The name is kept only after a successful load, so bar_picture_ names the picture really shown.
  if (layer_image_bg_->set_contents_named(picture))
    bar_picture_ = picture;
  else
    log_console("Can't load image : " + picture);
  refresh_circle_pos();
  set_alpha(is_enabled() ? 1.0 : kDisabledAlphaCheckbox);
}

std::string ViewCheckbox::accessible_name() const {
  // A name given explicitly wins, then a label text that is not empty, then the tooltip.
  if (std::string own = Control::accessible_name(); !own.empty()) return own;
  if (ui_lab_name_ && !ui_lab_name_->text().empty()) return ui_lab_name_->text();
  return name_from_tooltip(platform_tooltip());
}

bool ViewCheckbox::perform_accessible_action(ui::AccessibleAction action) {
  // act_clic() would also ignore a disabled box, but the caller must learn from false that nothing
  // was toggled.
  if (action != ui::AccessibleAction::Toggle || !is_enabled()) return false;
  act_clic();
  return true;
}

void ViewCheckbox::act_clic() {
  if (!is_enabled()) return;
  // A box standing for several values goes off on the first click and loses the mark; later clicks
  // toggle normally.
  if (is_multiple_val_) {
    is_checked_ = false;
    is_multiple_val_ = false;
  } else {
    is_checked_ = !is_checked_;
  }
  // The new state is stored and shown before the report, so a receiver that calls is_checked()
  // reads the new value.
  refresh_content();
  perform_selector_action();
}

void ViewCheckbox::perform_selector_action() {
  end_text_editing();
  // Target-action and delegate are both served here; neither replaces the other.
  Control::perform_selector_action();
  if (ViewCheckboxDelegateProtocol* d = delegate_view_.get()) d->ViewCheckboxDelegate(tag_view());
}

// The press is taken, so that the release comes back to the box.
bool ViewCheckbox::mouse_down(const ui::MouseEvent&) { return true; }

bool ViewCheckbox::mouse_up(const ui::MouseEvent&) {
  act_clic();
  return true;
}

// The argument is not needed, since refresh_content() asks is_enabled() itself.
void ViewCheckbox::enabled_state_changed(bool) { refresh_content(); }

}  // namespace pelmo::toolkit
