// The base of the toolkit's controls: a view (or text field, or any other view class
// of the layer) with a tag, an enabled state shown by transparency, target-action,
// tooltips and the layout calls of the owner.
//
//   class ViewThing : public toolkit::Control {
//    public:
//     explicit ViewThing(ui::Rect frame) : Control(frame, /*flipped=*/true) {
//       set_disabled_alpha(toolkit::kDisabledAlphaTextButton);
//     }
//     void resize_view() override;   // lays out children for the frame just set
//    protected:
//     bool mouse_down(const ui::MouseEvent& e) override;
//     void draw(ui::DrawContext& dc) override;
//   };
//
// Conventions:
// - The owner sets the frame (set_frame), then calls resize_view() (or resize_content,
//   refresh_view, as the widget documents); the widget never sets its own frame.
// - A user action first ends any text editing in the window (end_text_editing()), then
//   reports to the delegate at once, or sends the target-action on a later turn.
//   Values set by code are shown without any report.
// - Disabled: the widget keeps its own flag, ignores unchanged values, shows the state
//   by its alpha; buttons, checkboxes and spin boxes ignore clicks while disabled.
// - A subclass that overrides mouse_entered / mouse_exited calls the base's version
//   first, so the tooltip notifications keep going.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/key_codes.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_label.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "toolkit/control/control_support.h"
#include "toolkit/control/palette.h"
#include "toolkit/control/target_action.h"
#include "toolkit/control/weak_delegate.h"

namespace pelmo::toolkit {

// Posted on the default notification centre: the tooltip text (a std::string) as the
// object when the pointer enters a control that has one, no object when it leaves.
inline constexpr const char* kSetTooltipNotif = "setTooltipNotif";
// Posted instead on entering the lines of the pop-up sub-menu; leaving them posts
// kSetTooltipNotif with no object all the same.
inline constexpr const char* kSetTooltipNotifSubMenuLabel = "setTooltipNotifSubMenuLabel";

// What every control shares, working on the view it belongs to. Use it through
// ControlView below.
class ControlCore {
 public:
  explicit ControlCore(ui::View& view) : view_(view) {}
  ControlCore(const ControlCore&) = delete;
  ControlCore& operator=(const ControlCore&) = delete;

  long tag_view = 0;
  bool enabled = true;
  std::optional<double> disabled_alpha;  // nothing: the state does not touch the alpha
  TargetAction action;

  void set_tooltip(std::string text);
  const std::string& tooltip() const { return tooltip_; }
  void set_tooltip_notification_name(std::string name) { tooltip_name_ = std::move(name); }
  const std::string& tooltip_notification_name() const { return tooltip_name_; }
  void pointer_entered() const;
  void pointer_exited() const;

  // Makes nothing the first responder of the view's window: an edit in progress ends.
  void end_text_editing() const;
  void show_enabled_state(bool enabled) const;

 private:
  ui::View& view_;
  std::string tooltip_;
  std::string tooltip_name_ = kSetTooltipNotif;
};

template <class Base = ui::View>
class ControlView : public Base {
 public:
  // init_with_frame: the arguments of the base view (the frame first).
  template <class... Args>
    requires std::constructible_from<Base, Args...>
  explicit ControlView(Args&&... args) : Base(std::forward<Args>(args)...), core_(*this) {}

  // ---- tag, passed first in delegate reports
  long tag_view() const { return core_.tag_view; }
  void set_tag_view(long tag) { core_.tag_view = tag; }

  // ---- enabled state
  void set_enabled_state(bool enabled) {
    if (enabled == core_.enabled) return;
    core_.enabled = enabled;
    enabled_state_changed(enabled);
  }
  void enable() { set_enabled_state(true); }
  void disable() { set_enabled_state(false); }
  bool is_enabled() const { return core_.enabled; }
  // The alpha shown while disabled (1.0 while enabled); nothing leaves the alpha alone.
  void set_disabled_alpha(std::optional<double> alpha) { core_.disabled_alpha = alpha; }

  // ---- target-action: set_selector_action(&Owner::act_something, owner)
  template <class T, class Object>
  void set_selector_action(void (T::*action)(), Object&& object) {
    core_.action.set(action, std::forward<Object>(object));
  }
  void clear_selector_action() { core_.action.clear(); }
  bool has_selector_action() const { return core_.action.is_set(); }
  // Sends the action on a later turn of the main loop (nothing when none is set).
  void perform_selector_action() const { core_.action.send_later(); }

  // ---- tooltips
  // A text posted with "setTooltipNotif" while the pointer is over the control; the
  // control tracks the pointer only while the text is not empty.
  void set_tooltip(std::string text) { core_.set_tooltip(std::move(text)); }
  const std::string& tooltip() const { return core_.tooltip(); }
  // The platform's own tooltip.
  void set_macos_tooltip(const std::string& text) { this->set_platform_tooltip(text); }

  // ---- keyboard: a control that can be pressed from the keyboard says so and acts here;
  // in a dialog Tab then brings the focus to it, and Space presses it. Return presses a
  // focused button; on other controls it is the dialog's (its default button).
  virtual bool can_press_from_keyboard() const { return false; }
  virtual bool is_push_button() const { return false; }
  virtual void press_from_keyboard() {}
  bool accepts_keyboard_focus() const override { return is_enabled() && can_press_from_keyboard(); }
  // A control whose click reads Shift, Option or Command takes them with Space as well
  // (Ctrl, the window system's own, never).
  virtual bool takes_modifiers_with_space() const { return false; }
  // The modifiers held with the key that is pressing the control now, for the press's
  // report; 0 outside a key's press.
  std::uint64_t keyboard_press_modifiers() const { return press_modifiers_; }

  // ---- accessibility: a control that can be pressed from the keyboard can be pressed by a
  // screen reader as well, as Space presses it; a disabled one does nothing.
  bool accessible_enabled() const override { return is_enabled(); }
  std::vector<ui::AccessibleAction> accessible_actions() const override {
    if (!can_press_from_keyboard()) return {};
    return {ui::AccessibleAction::Press};
  }
  bool perform_accessible_action(ui::AccessibleAction action) override {
    if (action != ui::AccessibleAction::Press || !is_enabled() || !can_press_from_keyboard()) return false;
    press_from_keyboard();
    return true;
  }

  // ---- layout, called by the owner after it sets the frame
  virtual void resize_view() {}
  virtual void resize_content() {}
  virtual void refresh_view() {}

 protected:
  // Shows the new state; by default sets the alpha (1.0, or the disabled alpha).
  virtual void enabled_state_changed(bool enabled) { core_.show_enabled_state(enabled); }

  // A user action ends any text editing in the window first.
  void end_text_editing() const { core_.end_text_editing(); }
  void set_tooltip_notification_name(std::string name) {
    core_.set_tooltip_notification_name(std::move(name));
  }

  bool key_down(const ui::KeyEvent& e) override {
    const bool enter = e.key_code == ui::key::kReturn || e.key_code == ui::key::kKeypadEnter;
    const std::uint64_t held = e.modifiers & (ui::kModCommand | ui::kModOption | ui::kModControl);
    const bool space = e.key_code == ui::key::kSpace;
    const bool press = (space || (enter && is_push_button())) &&
                       (held == 0 || (space && takes_modifiers_with_space() && !(held & ui::kModControl)));
    const ui::Window* w = this->host_window();
    if (press && w && w->keyboard_focus_view() == this && can_press_from_keyboard()) {
      if (is_enabled() && !e.is_repeat) {
        press_modifiers_ = e.modifiers & ui::kDeviceIndependentFlags;
        press_from_keyboard();
        press_modifiers_ = 0;
      }
      return true;
    }
    return Base::key_down(e);
  }

  void mouse_entered(const ui::MouseEvent&) override { core_.pointer_entered(); }
  void mouse_exited(const ui::MouseEvent&) override { core_.pointer_exited(); }

 private:
  ControlCore core_;
  std::uint64_t press_modifiers_ = 0;
};

// A control over a plain view, one over an editable text field, and one over a painted
// text label (alignment, truncation, vertical centring).
using Control = ControlView<ui::View>;
using TextControl = ControlView<ui::TextField>;
using LabelControl = ControlView<ui::TextLabel>;

}  // namespace pelmo::toolkit
