/*
 * Keeps a 64-bit integer within bounds and shows it in a text entry with two arrows. Typed text is
 * filtered at each change, then parsed, clamped and stored when the edit ends; the arrows add or
 * subtract the step. Both paths store through set_value, which rounds to the requested multiple,
 * checks the bounds and refreshes the widget. The factory needs its order: bounds and default
 * first, then the character limit, then the parts.
 */
#include "toolkit/numbers/view_spin_box_int.h"

#include <algorithm>
#include <limits>

namespace pelmo::toolkit {

namespace {

constexpr const char* kClassName = "ViewSpinBoxInt";

std::string ld(std::int64_t v) { return std::to_string(v); }

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// The leading integer of a text as a platform's integer value reads it: blanks, an optional
// sign, digits; saturated at the 64-bit limits.
std::int64_t integer_value(const std::string& text) {
  // Parsing stops at the first character that does not fit, so "42abc" gives 42 and "abc" gives 0.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Accumulated as a negative number: its range holds the most negative value.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  for (; i < text.size() && is_decimal_digit(text[i]); ++i) {
    const int digit = text[i] - '0';
    // Tests for overflow before it can happen. The division truncates toward zero, so from
    // -922337203685477580 a digit 8 still fits and gives exactly kMin, while a digit 9 saturates.
    if (value < (kMin + digit) / 10) {
      value = kMin;
      break;
    }
    value = value * 10 - digit;
  }
  if (negative) return value;
  // kMin has no positive counterpart in 64 bits, so a positive text that reached it gives the
  // maximum instead of being negated.
  return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

}  // namespace

std::unique_ptr<ViewSpinBoxInt> ViewSpinBoxInt::init_spinbox_int(ui::Rect frame, std::int64_t default_value,
                                                                  std::int64_t min_value, std::int64_t max_value) {
  std::unique_ptr<ViewSpinBoxInt> box(new ViewSpinBoxInt(frame));
  if (!box->set_default_value(default_value, min_value, max_value)) {
    log_console("Invalid default value");
    return nullptr;
  }
  // max_char_ starts at 0, a limit at which controlTextDidChange would cut all typed text to
  // nothing, so it is set from the accepted bounds before an entry exists.
  box->update_max_char();
  box->create_parts();
  return box;
}

ViewSpinBoxInt::ViewSpinBoxInt(ui::Rect frame) : Control(frame, /*flipped=*/false) {}

void ViewSpinBoxInt::create_parts() {
  // Laid out once, y up from the bottom edge: the arrows 4 points apart about the middle.
  const double w = frame().width;
  const double h = frame().height;
  const double m = round_half_away(h / 2);
  entry_value_ = new ViewTextEntry({0, 0, w - 15, h});
  entry_value_->disable_text_edition();
  // The box is the entry's delegate twice over: for text editing and for clicks.
  entry_value_->set_text_delegate(this);
  entry_value_->set_delegate_view(this);
  entry_value_->set_alignment_to_center();
  add_subview(entry_value_);

  // For a 150 by 25 frame m is 13: the up arrow spans y 15 to 22, the down arrow 4 to 11, both
  // from x 140, which is 5 points right of the 135-wide entry.
  auto up = ViewBtnImage::init_one_state_btn({w - 10, m + 2, 10, 7}, std::string("SPINBOX_UP.png"));
  auto down = ViewBtnImage::init_one_state_btn({w - 10, m - 9, 10, 7}, std::string("SPINBOX_DOWN.png"));
  up->set_selector_action(&ViewSpinBoxInt::act_btn_up, this);
  down->set_selector_action(&ViewSpinBoxInt::act_btn_down, this);
  up->set_accessible_name("Increase");
  down->set_accessible_name("Decrease");
  btn_up_ = up.release();
  btn_down_ = down.release();
  add_subview(btn_up_);
  add_subview(btn_down_);

  // set_default_value replaces the value only when it is out of bounds. With a default of 5 in
  // 0..10 the initial 0 is still there, and the default is taken up here.
  set_to_default_value();
  refresh_widget();
}

bool ViewSpinBoxInt::set_default_value(std::int64_t default_value, std::int64_t min_value, std::int64_t max_value) {
  if (max_value < min_value) {
    log_refusal(kClassName, "set all values : Min Value (" + ld(min_value) +
                                ") doit etre inferieure ou egale a maxvalue (" + ld(max_value) + ")");
    return false;
  }
  min_value_ = min_value;
  max_value_ = max_value;
  if (default_value < min_value || default_value > max_value) {
    log_refusal(kClassName, "set all values : Default valeu invalide (" + ld(default_value) + ") (Min Val : " +
                                ld(min_value) + " : MaxVal : " + ld(max_value) + ")");
    return false;
  }
  default_value_ = default_value;
  // A value still inside the new bounds is kept, even though the default has changed: 90 survives
  // a move from 1..100 to 1..95 but not to 1..50.
  if (current_value_ < min_value_ || current_value_ > max_value_) set_to_default_value();
  return true;
}

void ViewSpinBoxInt::log_invalid_value(const std::string& value_text) const {
  log_refusal(kClassName, "set_value : invalid value : " + value_text + " (Min Value : " + ld(min_value_) +
                              " ; Max Value : " + ld(max_value_));
}

// With a multiple of 8, 30 becomes 24 and -30 becomes -24. The bounds are tested after this
// rounding, so 30 is refused when the minimum is 26. A refusal leaves the value, the
// several-values mark and the display as they were.
bool ViewSpinBoxInt::set_value(std::int64_t value) {
  // The remainder goes toward zero; 128 bits, since the multiple is unsigned.
  value -= static_cast<std::int64_t>(static_cast<__int128>(value) % static_cast<__int128>(request_multiple_val_));
  if (value < min_value_ || value > max_value_) {
    log_invalid_value(ld(value));
    return false;
  }
  current_value_ = value;
  is_multiple_val_ = false;
  refresh_widget();
  return true;
}

bool ViewSpinBoxInt::set_value_from_nsnum(std::optional<std::int64_t> value) {
  if (!value) {
    log_refusal(kClassName, "set_value_from_nsnum : val est nil");
    return false;
  }
  return set_value(*value);
}

// Goes through set_value, so the default is rounded too: with a multiple of 8, a default of 90 is
// stored as 88. Nothing is reported to the delegate.
void ViewSpinBoxInt::set_to_default_value() {
  if (!set_value(default_value_)) {
    log_refusal(kClassName, "set_to_default_value : Erreur setting default value (" + ld(default_value_) + ")");
  }
}

bool ViewSpinBoxInt::step_value(bool up) {
  // In 128 bits: a step near the 64-bit limits must be refused, not wrap around.
  const __int128 next = static_cast<__int128>(current_value_) +
                        (up ? static_cast<__int128>(increment_decrement_step_)
                            : -static_cast<__int128>(increment_decrement_step_));
  if (next < min_value_ || next > max_value_) {
    const bool negative = next < 0;
    // std::to_string has no 128-bit overload, so the refused result is written out by hand from
    // its magnitude.
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(next) : next;
    std::string digits;
    // The body runs at least once so that zero is written as "0", as when stepping down by 1 from
    // a minimum of 1.
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
      magnitude /= 10;
    } while (magnitude != 0);
    log_invalid_value(negative ? "-" + digits : digits);
    return false;
  }
  // The stepped value is still rounded: from 8 with a step of 6 and a multiple of 4, 14 is stored
  // as 12.
  return set_value(static_cast<std::int64_t>(next));
}

bool ViewSpinBoxInt::increment_value() { return step_value(true); }
bool ViewSpinBoxInt::decrement_value() { return step_value(false); }

void ViewSpinBoxInt::set_request_multiple_val(std::uint64_t multiple) {
  // set_value divides by the multiple, so 0 must never be stored. A new multiple applies from the
  // next set_value; the current value is not rounded again here.
  if (multiple == 0) {
    log_console("Invalid multiple val");
    return;
  }
  request_multiple_val_ = multiple;
}

void ViewSpinBoxInt::set_is_multiple_val() {
  // The mark must be set after this call, because set_value clears it.
  set_to_default_value();
  is_multiple_val_ = true;
  refresh_widget();
}

void ViewSpinBoxInt::update_max_char() {
  // A minus sign counts as a character: bounds of -500 and 100 give 4. Call this again after
  // changing the bounds, since set_default_value does not.
  max_char_ = std::max(ld(max_value_).size(), ld(min_value_).size());
}

std::int64_t ViewSpinBoxInt::str_to_nsuinteger(const std::string& text) const {
  if (text.empty()) return default_value_;
  // With bounds 1..100, "250" gives 100 and "0" gives 1. std::clamp needs min <= max, which
  // set_default_value ensures by refusing reversed bounds.
  return std::clamp(integer_value(text), min_value_, max_value_);
}

void ViewSpinBoxInt::refresh_widget() {
  if (!entry_value_) return;  // still being created
  entry_value_->set_text(is_multiple_val_ ? std::string() : ld(current_value_));
  // A disabled spin box keeps its arrows disabled whatever its value.
  btn_down_->set_enabled_state(is_enabled() && current_value_ > min_value_);
  btn_up_->set_enabled_state(is_enabled() && current_value_ < max_value_);
}

void ViewSpinBoxInt::enabled_state_changed(bool enabled) {
  if (!entry_value_) return;
  if (enabled) {
    entry_value_->set_color_enable();
  } else {
    entry_value_->disable_text_edition();
    entry_value_->set_color_disable();
  }
  refresh_widget();
}

void ViewSpinBoxInt::ViewTextEntry_Clic(long, std::uint64_t modifiers) {
  if (!is_enabled()) return;
  if (is_option_click(modifiers)) {
    // The reset is shown at once, but neither the delegate nor the target-action is told.
    set_to_default_value();
    return;
  }
  // A click during an edit must not start the edit again.
  if (entry_value_->is_editable()) return;
  entry_value_->enable_text_edition();
  entry_value_->enter_in_edit();
}

void ViewSpinBoxInt::controlTextDidChange(ViewTextEntry& entry) {
  const std::string text = entry.text();
  std::string digits;
  // Signs are dropped like other non-digits: with a limit of 3, "a-1234" becomes "123".
  for (char c : text) {
    if (digits.size() >= max_char_) break;
    if (is_decimal_digit(c)) digits.push_back(c);
  }
  if (digits != text) entry.set_text(digits);
}

void ViewSpinBoxInt::controlTextDidEndEditing(ViewTextEntry& entry) {
  // The value is stored before the report, which reads current_value_: "500" typed in 1..100 is
  // reported as 100.
  set_value(str_to_nsuinteger(entry.text()));
  entry_value_->disable_text_edition();
  perform_selector_action();
}

void ViewSpinBoxInt::act_btn_up() {
  if (!is_enabled()) return;
  increment_value();
  // A refused step returns without refreshing. Refreshing here also puts the current value into
  // the entry before perform_selector_action ends the edit, so unfinished typing is not what an
  // ending edit reads.
  refresh_widget();
  perform_selector_action();
}

void ViewSpinBoxInt::act_btn_down() {
  if (!is_enabled()) return;
  decrement_value();
  refresh_widget();
  perform_selector_action();
}

void ViewSpinBoxInt::perform_selector_action() {
  end_text_editing();
  Control::perform_selector_action();  // the target-action, on a later turn
  if (auto* d = delegate_view_.get()) d->ViewSpinboxInt_Changed(tag_view(), current_value_);
}

}  // namespace pelmo::toolkit
