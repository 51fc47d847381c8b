// What the two spin boxes with expression entry share (ViewSpinBoxFloatEval and
// ViewSpinBoxIntEval): one value of type T between a minimum and a maximum, shown in a text
// entry that accepts an arithmetic expression, two arrow buttons that step the value, and
// an error pictogram shown while the typed text cannot be used.
//
// Editing: a click on the entry makes it editable and fills it with the expression typed
// last (or the value); the end of the edit evaluates the text, takes the result when it is
// inside the bounds (the default when it is out of range or the text is empty, the old
// value when it does not evaluate) and reports the value. Option-click resets to the
// default. Values set by code (set_value) are shown without any report; refused values log
// "ERREUR : <class> : ..." and change nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/buttons/view_btn_image.h"
#include "toolkit/control/control.h"
#include "toolkit/images/view_simple_image.h"
#include "toolkit/numbers/expression/expr_evaluate.h"
#include "toolkit/text/view_text_entry.h"

namespace pelmo::toolkit {

template <class T>
class SpinBoxEval : public Control, public ViewTextEntryDelegate, public ControlTextEditingDelegate {
 public:
  // ---- bounds and value
  // False, changing nothing, when max < min; false with the new bounds kept and the old
  // default when the default lies outside them. A value outside the new bounds returns
  // to the default.
  bool set_default_value(T default_value, T min_value, T max_value);
  T get_value() const { return current_value_; }
  T min_value() const { return min_value_; }
  T max_value() const { return max_value_; }
  T default_value() const { return default_value_; }
  // Accepted when min <= value <= max: stored, shown, the several-values mark cleared.
  bool set_value(T value);
  // Nothing logs "... : set_value_from_nsnum : val est nil".
  bool set_value_from_nsnum(std::optional<T> value);
  void set_to_default_value();
  // Clear the expression, then move by the step; a result outside the bounds is refused
  // (the value does not move to the bound).
  bool increment_value() { return step_value(true); }
  bool decrement_value() { return step_value(false); }
  void set_increment_decrement_step(T step) { increment_decrement_step_ = step; }
  T increment_decrement_step() const { return increment_decrement_step_; }

  // ---- the expression
  const std::string& get_eval_str() const { return expr_evaluator_.get_str(); }
  // Gives the text to the evaluator; the value is not evaluated again.
  void set_eval_str(std::string text);

  // ---- several values
  bool is_multiple_val() const { return is_multiple_val_; }
  bool is_multiple_val_eval() const { return is_multiple_val_eval_; }
  // Back to the default, then the entry shows nothing.
  void set_is_multiple_val();
  // The next edit starts from an empty text.
  void set_is_multiple_eval_str() { is_multiple_val_eval_ = true; }

  // ---- display
  // The entry's text, the pictogram with the evaluator's error as its tooltip, the arrows.
  void refresh_widget();
  // After an evaluation: the result in range, the default when out of range, the value
  // unchanged when the text did not evaluate; then refresh_widget.
  void refresh_value_from_eval();

  // The platform tooltip of the entry.
  void set_macos_tooltip(const std::string& text) { entry_value_->set_macos_tooltip(text); }

  // ---- the arrows' actions
  void act_btn_up();
  void act_btn_down();

  // ---- parts, for the owner's layout and for tests
  ViewTextEntry* entry_value() const { return entry_value_; }
  ViewBtnImage* btn_up() const { return btn_up_; }
  ViewBtnImage* btn_down() const { return btn_down_; }
  View_SimpleImage* picto_err() const { return picto_err_; }
  const ExprEvaluate& expr_evaluator() const { return expr_evaluator_; }

  // ---- as the entry's delegate
  void ViewTextEntry_Clic(long tag_view, std::uint64_t modifiers) override;
  void controlTextDidEndEditing(ViewTextEntry& entry) override;

 protected:
  // `class_name` starts the refusal lines; `eval_str_clears_multiple` whether
  // set_eval_str clears the several-expressions mark.
  SpinBoxEval(ui::Rect frame, const char* class_name, bool eval_str_clears_multiple);

  // Creates the entry, the arrows and the hidden pictogram, lays them out and shows the
  // default value. Called once the bounds are set.
  void create_parts();

  // Reports the value to the delegate (the edit has ended first).
  virtual void perform_selector_action() = 0;
  // Option-click has reset the value: tells the delegate.
  virtual void report_reset_to_default() = 0;
  // Shows or hides the pictogram as the evaluator's state asks.
  virtual void show_picto_err(bool show) = 0;
  // Logs a default outside the bounds.
  virtual void log_invalid_default(T default_value, T min_value, T max_value) const = 0;
  // Arrows follow the bounds, and the spin box's enabled state.
  void refresh_arrows();

  const char* class_name_;
  ViewTextEntry* entry_value_ = nullptr;
  ViewBtnImage* btn_up_ = nullptr;
  ViewBtnImage* btn_down_ = nullptr;
  View_SimpleImage* picto_err_ = nullptr;
  ExprEvaluate expr_evaluator_;

 private:
  bool step_value(bool up);
  void log_invalid_value(const std::string& value_text) const;

  bool eval_str_clears_multiple_;
  bool is_multiple_val_ = false;
  bool is_multiple_val_eval_ = false;
  T min_value_{};
  T max_value_{};
  T default_value_{};
  T current_value_{};
  T increment_decrement_step_{1};
};

extern template class SpinBoxEval<float>;
extern template class SpinBoxEval<std::int32_t>;

}  // namespace pelmo::toolkit
