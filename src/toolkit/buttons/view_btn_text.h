// ViewBtnText: the push button with a text face: one line of centred white text in
// "Roboto-Regular" 14 on an optional background colour, another background colour while
// the pointer is over it (set_as_rollover_btn gives the dialog buttons' look), a short
// press animation, and a report on the press: to the delegate at once, or to the
// target-action on a later turn. A disabled button (alpha 0.6) ignores presses.
// Everything visible is layers; text wider than the button is cut at its edges.
//
//   auto* ok = new ViewBtnText({0, 0, 90, 25}, "OK");
//   ok->set_as_rollover_btn();            // colours before the button enters a window
//   ok->set_selector_action(&Dialog::act_ok, this);
//   content->add_subview(ok);
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/layer.h"
#include "toolkit/control/control.h"

namespace pelmo::toolkit {

class ViewBtnTextDelegate : public virtual DelegateProtocol {
 public:
  // A press, with the event's device-independent modifier flags.
  virtual void ViewBtnText_Clic(long tag_view, std::uint64_t modifiers) = 0;
  // A right click (released). Optional.
  virtual void ViewBtnText_RightClic(long /*tag_view*/, const ui::MouseEvent& /*event*/) {}
};

class ViewBtnText : public Control {
 public:
  ViewBtnText(ui::Rect frame, const std::string& name);

  void set_delegate_view(ViewBtnTextDelegate* delegate) { delegate_view_ = delegate; }
  ViewBtnTextDelegate* delegate_view() const { return delegate_view_.get(); }

  // Replaces the text; the text layer keeps its frame.
  void set_name(const std::string& name);
  const std::string& name() const { return layer_name_->text(); }

  // Background (35, 45, 54) and rollover (69, 88, 106).
  void set_as_rollover_btn();
  // Stored, and shown at once.
  void set_background_color(std::optional<ui::Color> color);
  // Stored; shown from the next entry of the pointer.
  void set_rollover_color(std::optional<ui::Color> color);
  std::optional<ui::Color> background_color() const { return background_color_; }
  std::optional<ui::Color> rollover_color() const { return rollover_color_; }

  // The target-action; an action without target (or the reverse) is kept so that a
  // click can say what is missing.
  template <class T, class Object>
  void set_selector_action(void (T::*action)(), Object&& object) {
    has_selector_ = action != nullptr;
    has_callback_object_ = static_cast<bool>(object);
    Control::set_selector_action(action, std::forward<Object>(object));
  }

  // Kept for the owner; the button does not post it.
  void set_tooltip(std::string text) { tooltip_ = std::move(text); }
  const std::string& tooltip() const { return tooltip_; }

  // The text layer takes the new width, keeping its vertical place.
  void resize_view() override;

  // Reports a click: ends any edit in the window, then tells the delegate (with the
  // event's flags, or without an event the current modifier flags), or sends the action.
  void perform_selector_action(const ui::MouseEvent* event);

  ui::Layer& layer_name() { return *layer_name_; }

 public:
  bool can_press_from_keyboard() const override { return true; }
  bool is_push_button() const override { return true; }
  void press_from_keyboard() override;

  // ---- accessibility: a push button named by its text.
  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::PushButton; }
  std::string accessible_name() const override { return name(); }

 protected:
  bool mouse_down(const ui::MouseEvent& event) override;
  bool right_mouse_up(const ui::MouseEvent& event) override;
  void mouse_entered(const ui::MouseEvent& event) override;
  void mouse_exited(const ui::MouseEvent& event) override;

 private:
  WeakDelegate<ViewBtnTextDelegate> delegate_view_;
  std::shared_ptr<ui::Layer> layer_name_;
  std::optional<ui::Color> background_color_;
  std::optional<ui::Color> rollover_color_;
  std::string tooltip_;
  bool has_selector_ = false;
  bool has_callback_object_ = false;
};

}  // namespace pelmo::toolkit
