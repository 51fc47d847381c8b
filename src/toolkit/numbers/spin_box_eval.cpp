/*
 * Holds a bounded number changed by typing an expression, by arrow buttons or by code. Typed text
 * goes through expr_evaluator_ and refresh_value_from_eval, arrow clicks through step_value, and
 * accepted results end in set_value, the one place that writes current_value_. refresh_widget
 * redraws the entry, arrows and pictogram from the stored state. Bounds must be set before
 * create_parts, which shows the default; until then the part pointers are null and refreshes do
 * nothing.
 */
#include "toolkit/numbers/spin_box_eval.h"

#include <cmath>
#include <type_traits>
#include <utility>

#include "platform/base/number_text.h"

namespace pelmo::toolkit {

namespace {

constexpr ui::Rect kArrowFrame{0, 0, 10, 7};
constexpr ui::Rect kPictoFrame{0, 0, 25, 25};

// A NaN bound would make every later range comparison false, so no value could be accepted. Equal
// bounds are allowed.
bool valid_bounds(float min_v, float max_v) {
  return !std::isnan(min_v) && !std::isnan(max_v) && min_v <= max_v;
}
bool valid_bounds(std::int32_t min_v, std::int32_t max_v) { return min_v <= max_v; }

// One step, wide enough that an integer step never overflows: single precision for floats,
// 64 bits for integers.
float stepped(float value, float step, bool up) { return up ? value + step : value - step; }
std::int64_t stepped(std::int32_t value, std::int32_t step, bool up) {
  return up ? std::int64_t{value} + step : std::int64_t{value} - step;
}

std::string log_number(float v) { return format_text("%f", static_cast<double>(v)); }
std::string log_number(std::int64_t v) { return format_text("%lld", static_cast<long long>(v)); }

// Texts of a value: in the entry, when editing starts, and in console lines.
std::string display_text(float v) { return format_fixed(v, 4); }
// Two more decimals than the display: 0.123456 is shown as 0.1235, but an edit starts from
// 0.123456 and does not lose the last digits.
std::string edit_text(float v) { return format_fixed(v, 6); }
std::string log_text(float v) { return log_number(v); }
std::string display_text(std::int32_t v) { return std::to_string(v); }
std::string edit_text(std::int32_t v) { return std::to_string(v); }
std::string log_text(std::int32_t v) { return std::to_string(v); }

}  // namespace

// Creates no parts: create_parts ends in refresh_widget, which calls the pure virtual
// show_picto_err, and that cannot be dispatched while this base constructor runs.
template <class T>
SpinBoxEval<T>::SpinBoxEval(ui::Rect frame, const char* class_name, bool eval_str_clears_multiple)
    : Control(frame, /*flipped=*/true),
      class_name_(class_name),
      eval_str_clears_multiple_(eval_str_clears_multiple) {}

template <class T>
void SpinBoxEval<T>::create_parts() {
  const double h = frame().height;
  entry_value_ = new ViewTextEntry({0, 0, 100, h});
  entry_value_->disable_text_edition();
  entry_value_->set_text_delegate(this);
  entry_value_->set_delegate_view(this);
  entry_value_->set_alignment_to_center();
  add_subview(entry_value_);

  auto up = ViewBtnImage::init_one_state_btn(kArrowFrame, std::string("SPINBOX_UP.png"));
  auto down = ViewBtnImage::init_one_state_btn(kArrowFrame, std::string("SPINBOX_DOWN.png"));
  up->set_selector_action(&SpinBoxEval::act_btn_up, this);
  down->set_selector_action(&SpinBoxEval::act_btn_down, this);
  up->set_accessible_name("Increase");
  down->set_accessible_name("Decrease");
  btn_up_ = up.release();
  btn_down_ = down.release();
  add_subview(btn_up_);
  add_subview(btn_down_);

  // Without a cross-fade: the pictogram may be needed right after creation.
  picto_err_ = new View_SimpleImage(kPictoFrame);
  picto_err_->set_image_named("STATE_ENDED_ERROR.png", 0);
  picto_err_->set_hidden(true);
  add_subview(picto_err_);

  // All parts must exist by now, since refresh_widget tests only entry_value_ before using the
  // pictogram. The last refresh draws the widget even when the default was refused.
  resize_view();
  set_to_default_value();
  refresh_widget();
}

template <class T>
bool SpinBoxEval<T>::set_default_value(T default_value, T min_value, T max_value) {
  if (!valid_bounds(min_value, max_value)) {
    log_refusal(class_name_, "set all values : Min Value (" + log_text(min_value) +
                                 ") doit etre inferieure ou egale a maxvalue (" + log_text(max_value) + ")");
    return false;
  }
  min_value_ = min_value;
  max_value_ = max_value;
  if (min_value <= default_value && default_value <= max_value) {
    default_value_ = default_value;
    // default_value_ is stored first because the reset reads it. With a value of 50, new bounds 0
    // to 10 and default 5, the value becomes 5.
    if (current_value_ < min_value_ || current_value_ > max_value_) set_to_default_value();
    return true;
  }
  log_invalid_default(default_value, min_value, max_value);
  return false;
}

template <class T>
void SpinBoxEval<T>::log_invalid_value(const std::string& value_text) const {
  log_refusal(class_name_, "set_value : invalid value : " + value_text + " (Min Value : " + log_text(min_value_) +
                               " ; Max Value : " + log_text(max_value_));
}

template <class T>
bool SpinBoxEval<T>::set_value(T value) {
  // Written as a negation so that NaN is refused too. The evaluator is left alone, so an error it
  // holds keeps its pictogram through the refresh below.
  if (!(min_value_ <= value && value <= max_value_)) {
    log_invalid_value(log_text(value));
    return false;
  }
  current_value_ = value;
  is_multiple_val_ = false;
  refresh_widget();
  return true;
}

template <class T>
bool SpinBoxEval<T>::set_value_from_nsnum(std::optional<T> value) {
  if (!value) {
    log_refusal(class_name_, "set_value_from_nsnum : val est nil");
    return false;
  }
  return set_value(*value);
}

template <class T>
void SpinBoxEval<T>::set_to_default_value() {
  // Can be refused: set_default_value may have kept new bounds together with an old default
  // outside them.
  if (!set_value(default_value_)) {
    log_refusal(class_name_, "set_to_default_value : Erreur setting default value (" + log_text(default_value_) + ")");
  }
}

template <class T>
bool SpinBoxEval<T>::step_value(bool up) {
  // The expression is dropped even if the step is then refused, and its error flags go with it.
  set_eval_str(std::string());
  const auto next = stepped(current_value_, increment_decrement_step_, up);
  // Tested in the wide type, before narrowing: 2147483647 plus 1 is 2147483648 here and is refused
  // instead of wrapping. With value 9, step 5 and maximum 10, 14 is refused and 9 stays.
  if (!(next >= min_value_ && next <= max_value_)) {
    log_invalid_value(log_number(next));
    return false;
  }
  return set_value(static_cast<T>(next));
}

template <class T>
void SpinBoxEval<T>::set_eval_str(std::string text) {
  expr_evaluator_.set_str(std::move(text));
  if (eval_str_clears_multiple_) is_multiple_val_eval_ = false;
}

template <class T>
void SpinBoxEval<T>::set_is_multiple_val() {
  set_to_default_value();
  // Set after the reset, because set_value clears this mark; the second refresh then blanks the
  // entry.
  is_multiple_val_ = true;
  refresh_widget();
}

template <class T>
void SpinBoxEval<T>::refresh_arrows() {
  if (!btn_up_) return;
  // A disabled spin box keeps its arrows disabled whatever its value.
  btn_down_->set_enabled_state(is_enabled() && current_value_ > min_value_);
  btn_up_->set_enabled_state(is_enabled() && current_value_ < max_value_);
}

template <class T>
void SpinBoxEval<T>::refresh_widget() {
  if (!entry_value_) return;  // still being created
  entry_value_->set_text(is_multiple_val_ ? std::string() : display_text(current_value_));
  const bool error = expr_evaluator_.have_error_evaluate() || expr_evaluator_.have_error_range();
  if (error) picto_err_->set_macos_tooltip(expr_evaluator_.get_error_str());
  refresh_arrows();
  show_picto_err(error);
}

// With integer bounds 0 to 10 and default 5, "3*3" sets 9, "20" sets 5 with the pictogram, the
// empty text sets 5 without it, and "3*" keeps the old value. The final refresh is needed for that
// last case, where set_value is not called.
template <class T>
void SpinBoxEval<T>::refresh_value_from_eval() {
  if (!expr_evaluator_.have_error_evaluate()) {
    T value;
    if constexpr (std::is_same_v<T, float>) {
      value = expr_evaluator_.get_float_in_range(min_value_, max_value_, default_value_);
    } else {
      value = expr_evaluator_.get_int_in_range(min_value_, max_value_, default_value_);
    }
    if (expr_evaluator_.have_error_range()) {
      set_to_default_value();
    } else {
      set_value(value);
    }
    is_multiple_val_eval_ = false;
  }
  refresh_widget();
}

template <class T>
void SpinBoxEval<T>::act_btn_up() {
  if (!is_enabled()) return;
  increment_value();
  // A refused step skips the refresh in set_value, so this one hides the pictogram of the cleared
  // expression. The delegate is told even if the value did not move.
  refresh_widget();
  perform_selector_action();
}

template <class T>
void SpinBoxEval<T>::act_btn_down() {
  if (!is_enabled()) return;
  decrement_value();
  refresh_widget();
  perform_selector_action();
}

template <class T>
void SpinBoxEval<T>::ViewTextEntry_Clic(long, std::uint64_t modifiers) {
  if (!is_enabled()) return;
  if (is_option_click(modifiers)) {
    // The expression goes first, so the pictogram of its error goes with it.
    expr_evaluator_.set_str(std::string());
    set_to_default_value();
    report_reset_to_default();
    return;
  }
  // A click during an edit must not replace the text being typed.
  if (entry_value_->is_editable()) return;
  entry_value_->enable_text_edition();
  // The last expression is preferred to the value, so "2+3" comes back rather than 5, and a text
  // that failed can be corrected. When only is_multiple_val_ is set, the entry is already blank
  // from refresh_widget.
  if (is_multiple_val_eval_) {
    entry_value_->set_text(std::string());
  } else if (!is_multiple_val_) {
    entry_value_->set_text(expr_evaluator_.is_empty() ? edit_text(current_value_) : expr_evaluator_.get_str());
  }
  entry_value_->enter_in_edit();
}

template <class T>
void SpinBoxEval<T>::controlTextDidEndEditing(ViewTextEntry& entry) {
  expr_evaluator_.set_str(entry.text());
  is_multiple_val_eval_ = false;
  // The answer can be ignored because refresh_value_from_eval reads the evaluator's error flag.
  // The report comes last, so the delegate finds the final value and a closed entry; it is sent
  // after a failed evaluation too.
  expr_evaluator_.process_evaluate();
  refresh_value_from_eval();
  entry_value_->disable_text_edition();
  perform_selector_action();
}

// The member templates are defined only in this source file, so another value type needs its own
// instantiation here.
template class SpinBoxEval<float>;
template class SpinBoxEval<std::int32_t>;

}  // namespace pelmo::toolkit
