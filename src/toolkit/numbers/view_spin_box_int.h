// ViewSpinBoxInt: a signed 64-bit integer between a minimum and a maximum, typed as digits
// only (at most as many characters as the longer bound has) or stepped with the arrows.
// What is typed is cut to digits while typing and clamped to the bounds when the edit
// ends. Reports go to the delegate at once and to the target-action on a later turn.
//
//   auto box = ViewSpinBoxInt::init_spinbox_int({0, 0, 150, 25}, 90, 1, 100);
//   box->set_delegate_view(this);
//   parent->add_subview(box.release());
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/buttons/view_btn_image.h"
#include "toolkit/control/control.h"
#include "toolkit/text/view_text_entry.h"

namespace pelmo::toolkit {

class ViewSpinboxIntDelegate : public virtual DelegateProtocol {
 public:
  // The value was edited or stepped (also when a step was refused at a bound).
  virtual void ViewSpinboxInt_Changed(long tag_view, std::int64_t val) = 0;
};

class ViewSpinBoxInt : public Control, public ViewTextEntryDelegate, public ControlTextEditingDelegate {
 public:
  // Null, after "Invalid default value", when the bounds or the default are refused.
  static std::unique_ptr<ViewSpinBoxInt> init_spinbox_int(ui::Rect frame, std::int64_t default_value,
                                                          std::int64_t min_value, std::int64_t max_value);

  void set_delegate_view(ViewSpinboxIntDelegate* delegate) { delegate_view_ = delegate; }
  ViewSpinboxIntDelegate* delegate_view() const { return delegate_view_.get(); }

  // ---- bounds and value
  // False, changing nothing, when max < min; false with the new bounds kept and the old
  // default when the default lies outside them. A value outside the new bounds returns
  // to the default.
  bool set_default_value(std::int64_t default_value, std::int64_t min_value, std::int64_t max_value);
  std::int64_t get_value() const { return current_value_; }
  std::int64_t min_value() const { return min_value_; }
  std::int64_t max_value() const { return max_value_; }
  std::int64_t default_value() const { return default_value_; }
  // Made a multiple of request_multiple_val (the remainder taken off), then accepted when
  // min <= value <= max: stored, shown, the several-values mark cleared.
  bool set_value(std::int64_t value);
  bool set_value_from_nsnum(std::optional<std::int64_t> value);
  void set_to_default_value();
  // Move by the step; a result outside the bounds is refused.
  bool increment_value();
  bool decrement_value();
  void set_increment_decrement_step(std::uint64_t step) { increment_decrement_step_ = step; }
  // 0 logs "Invalid multiple val" and changes nothing.
  void set_request_multiple_val(std::uint64_t multiple);

  // ---- several values: back to the default, then the entry shows nothing
  bool is_multiple_val() const { return is_multiple_val_; }
  void set_is_multiple_val();

  // The most characters the entry accepts: the longer of the bounds written out.
  std::uint64_t max_char() const { return max_char_; }
  void update_max_char();
  // The entry's text as a value: the default when empty, else its integer clamped to the
  // bounds.
  std::int64_t str_to_nsuinteger(const std::string& text) const;

  // The platform tooltip of the entry.
  void set_macos_tooltip(const std::string& text) { entry_value_->set_macos_tooltip(text); }

  void refresh_widget();
  void act_btn_up();
  void act_btn_down();
  // Ends the edit, tells the delegate, and sends the target-action on a later turn.
  void perform_selector_action();

  ViewTextEntry* entry_value() const { return entry_value_; }
  ViewBtnImage* btn_up() const { return btn_up_; }
  ViewBtnImage* btn_down() const { return btn_down_; }

  // ---- as the entry's delegate
  void ViewTextEntry_Clic(long tag_view, std::uint64_t modifiers) override;
  void controlTextDidChange(ViewTextEntry& entry) override;
  void controlTextDidEndEditing(ViewTextEntry& entry) override;

 protected:
  // A click beside the entry and the arrows goes no further.
  bool mouse_down(const ui::MouseEvent&) override { return true; }
  void enabled_state_changed(bool enabled) override;

 private:
  explicit ViewSpinBoxInt(ui::Rect frame);
  void create_parts();
  bool step_value(bool up);
  void log_invalid_value(const std::string& value_text) const;

  WeakDelegate<ViewSpinboxIntDelegate> delegate_view_;
  bool is_multiple_val_ = false;
  std::uint64_t max_char_ = 0;
  std::int64_t min_value_ = 0;
  std::int64_t max_value_ = 0;
  std::int64_t default_value_ = 0;
  std::int64_t current_value_ = 0;
  std::uint64_t increment_decrement_step_ = 1;
  std::uint64_t request_multiple_val_ = 1;
  ViewTextEntry* entry_value_ = nullptr;
  ViewBtnImage* btn_up_ = nullptr;
  ViewBtnImage* btn_down_ = nullptr;
};

}  // namespace pelmo::toolkit
