// ViewLabel: the toolkit's text label. It shows one or more lines of text that cannot be
// edited or selected, without border or background, in one of eleven style types (font
// and colour) chosen at creation, centred vertically in its bounds. It reports left and
// right clicks to its owner whatever its enabled state (owners that must ignore the
// clicks of a disabled label check is_enabled() themselves), posts the tooltip
// notification while the pointer is over it, and shows its disabled state at alpha 0.6.
//
//   auto* label = new ViewLabel({10, 10, 200, 25}, "Gain", 1);
//   label->set_alignment_to_right();
//   parent->add_subview(label);
//   label->set_text("Gain (dB)");   // the text, set directly by owners
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/text_label.h"
#include "toolkit/control/control.h"

namespace pelmo::toolkit {

// What the owner of a label hears from it.
class ViewLabelDelegate : public virtual DelegateProtocol {
 public:
  // A left click, with the event's device-independent modifier flags.
  virtual void ViewLabel_Clic(long tag_view, std::uint64_t modifiers) = 0;
  // A right click. Optional: a delegate that does not override it logs that it lacks it.
  virtual void ViewLabel_RightClic(long tag_view, const ui::MouseEvent& event);
};

class ViewLabel : public LabelControl {
 public:
  // The style types; a type above 10 logs "Label type inconnu" and leaves the default
  // font and white.
  static constexpr unsigned kTypeCount = 11;

  ViewLabel(ui::Rect frame, std::string text, unsigned type);

  // ---- look
  void set_alignment_to_center() { set_alignment(ui::TextAlignment::Center); }
  void set_alignment_to_right() { set_alignment(ui::TextAlignment::Right); }
  void set_truncate_start() { set_truncation(ui::Truncation::Head); }
  void set_truncate_middle() { set_truncation(ui::Truncation::Middle); }
  void set_truncate_end() { set_truncation(ui::Truncation::Tail); }
  // Nothing happens for an absent colour.
  void set_text_color(std::optional<ui::Color> color);
  // Nothing happens for an absent colour; otherwise the label's layer takes it.
  void set_background_color(std::optional<ui::Color> color);

  // ---- reports
  void set_delegate_view(ViewLabelDelegate* delegate) { delegate_view_ = delegate; }
  ViewLabelDelegate* delegate_view() const { return delegate_view_.get(); }
  // 0 an ordinary label; 1 the label of a pop-up menu line, whose hover notification is
  // "setTooltipNotifSubMenuLabel".
  unsigned categorie() const { return categorie_; }
  void set_categorie(unsigned categorie);
  // The left-click action (set_selector_action, inherited) runs only without a delegate;
  // the right-click action runs besides the delegate's report.
  template <class T, class Object>
  void set_selector_right_clic_action(void (T::*action)(), Object&& object) {
    right_click_action_.set(action, std::forward<Object>(object));
  }

  // The dispatch steps of a left and a right click (the mouse handlers call them).
  void perform_selector_action(const ui::MouseEvent& event);
  void perform_selector_right_clic(const ui::MouseEvent& event);

 protected:
  bool mouse_up(const ui::MouseEvent& event) override;
  bool right_mouse_down(const ui::MouseEvent& event) override;

 private:
  WeakDelegate<ViewLabelDelegate> delegate_view_;
  unsigned categorie_ = 0;
  TargetAction right_click_action_;
};

}  // namespace pelmo::toolkit
