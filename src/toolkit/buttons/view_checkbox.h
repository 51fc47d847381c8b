// ViewCheckbox: the on/off control, drawn as a small switch: a 25 x 10 point bar whose
// picture tells the state, a 16 x 16 point round knob at the bar's left end when off and
// at its right end when on, and a text label after the bar. Type 0 and type 1 differ in
// the colour of the bar when on. A click toggles the box (a box standing for several
// differing values shows on, and its first click turns it off) and reports to the
// target-action on a later turn and to the delegate at once; the owner reads the new
// state with is_checked(). State set by code is not reported. A disabled box is drawn at
// alpha 0.7 (in single precision) and ignores clicks.
//
//   auto* box = new ViewCheckbox({10, 70, 250, 20}, "Warn inconsistent chunk count", 10, 1);
//   box->set_checked_state(settings.warn);
//   box->set_delegate_view(this);
//   content->add_subview(box);
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/layer.h"
#include "toolkit/control/control.h"

namespace pelmo::toolkit {

class ViewLabel;

// The protocol's one method carries the protocol's name, ViewCheckboxDelegate, which a
// C++ class cannot take for a member: the protocol is this class.
class ViewCheckboxDelegateProtocol : public virtual DelegateProtocol {
 public:
  // Sent after each toggle by the user.
  virtual void ViewCheckboxDelegate(long tag_view) = 0;
};

class ViewCheckbox : public Control {
 public:
  // The pictures of the bar and of the knob.
  static constexpr const char* kKnobPicture = "CB_CIRCLE.png";
  static constexpr const char* kBarOnPictureType0 = "CB_BG_ENABLE_COL1.png";
  static constexpr const char* kBarOnPictureType1 = "CB_BG_ENABLE_COL2.png";
  static constexpr const char* kBarOffPicture = "CB_BG_DISABLE.png";

  // `text`: the label's text, or no label. `spacing`: points between bar and label.
  ViewCheckbox(ui::Rect frame, std::optional<std::string> text, double spacing, unsigned type);

  void set_delegate_view(ViewCheckboxDelegateProtocol* delegate) { delegate_view_ = delegate; }
  ViewCheckboxDelegateProtocol* delegate_view() const { return delegate_view_.get(); }

  bool is_checked() const { return is_checked_; }
  bool is_multiple_val() const { return is_multiple_val_; }
  // Shows the state without reporting it; the several-values mark stays.
  void set_checked_state(bool checked);
  // The box stands for several differing values: shown on.
  void set_is_multiple_val();

  // The platform tooltip of the box, also given to its label as its tooltip.
  void set_macos_tooltip(const std::string& text);
  // The label's text; a box made without text logs "Checkbox initialise sans texte".
  void set_name(const std::string& text);

  unsigned type() const { return type_; }
  double spacing_lab() const { return spacing_lab_; }
  ViewLabel* ui_lab_name() const { return ui_lab_name_; }
  ui::Layer& layer_image_bg() { return *layer_image_bg_; }
  ui::Layer& layer_image_circle() { return *layer_image_circle_; }
  // The picture the bar shows (empty before any could be loaded).
  const std::string& bar_picture() const { return bar_picture_; }

  // Lays out bar, label and knob after the owner changed the frame.
  void resize_content() override;
  // Shows the state: bar picture, label look, knob, alpha.
  void refresh_content();
  void refresh_circle_pos();
  // The user's click: toggles (unless disabled), shows and reports.
  void act_clic();
  void perform_selector_action();

 public:
  bool can_press_from_keyboard() const override { return true; }
  void press_from_keyboard() override { act_clic(); }

  // ---- accessibility: a check box named by its label (or its tooltip), toggled as a click does.
  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::CheckBox; }
  std::string accessible_name() const override;
  std::optional<bool> accessible_checked() const override { return is_checked_; }
  std::vector<ui::AccessibleAction> accessible_actions() const override { return {ui::AccessibleAction::Toggle}; }
  bool perform_accessible_action(ui::AccessibleAction action) override;

 protected:
  bool mouse_down(const ui::MouseEvent& event) override;
  bool mouse_up(const ui::MouseEvent& event) override;
  void enabled_state_changed(bool enabled) override;

 private:
  WeakDelegate<ViewCheckboxDelegateProtocol> delegate_view_;
  bool is_checked_ = false;
  bool is_multiple_val_ = false;
  double spacing_lab_;
  unsigned type_;
  ViewLabel* ui_lab_name_ = nullptr;  // a subview, owned by the box
  std::shared_ptr<ui::Layer> layer_image_bg_;
  std::shared_ptr<ui::Layer> layer_image_circle_;
  std::string bar_picture_;
};

}  // namespace pelmo::toolkit
