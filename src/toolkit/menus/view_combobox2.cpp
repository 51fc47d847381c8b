/*
 * Holds an index into a list and shows the matching name. A changed index normally reaches the
 * screen through refresh(), which copies the name into text_ for draw(). A click ends in clic(),
 * which picks by modifier between stepping, returning to the default and asking the delegate for a
 * menu. Before that it writes the control's rectangle and current value into the list, where the
 * menu placement reads them.
 */
#include "toolkit/menus/view_combobox2.h"

#include "platform/ui/layer.h"
#include "toolkit/menus/menu_text_style.h"

namespace pelmo::toolkit {

namespace {
constexpr double kTextHeight = 20;
}  // namespace

ViewCombobox2::ViewCombobox2(ui::Rect frame) : Control(frame) {
  // Only the text fades while disabled; the box keeps its colour.
  set_disabled_alpha(std::nullopt);
  layer().set_background_color(palette::kControlBackground);
  // resize_content() keeps this height and recomputes only the rest, so it has to be set first.
  text_frame_ = {0, 0, frame.width, kTextHeight};
  resize_content();
}

std::optional<std::string> ViewCombobox2::get_str_value() const {
  if (index_value_ < 0) return std::nullopt;
  return datasource_->get_str_for_index(static_cast<std::size_t>(index_value_));
}

bool ViewCombobox2::set_value(std::int64_t value) {
  const auto count = static_cast<std::int64_t>(datasource_->get_count());
  // An empty list accepts any value and ends with -1, clearing an index left from earlier items.
  if (count == 0) {
    if (index_value_ != -1) {
      index_value_ = -1;
      refresh();
    }
    return true;
  }
  if (value < 0 || value >= count) return false;
  if (value != index_value_) {
    index_value_ = value;
    refresh();
  }
  return true;
}

void ViewCombobox2::increment_value() {
  const auto count = static_cast<std::int64_t>(datasource_->get_count());
  std::int64_t next = index_value_ + 1;
  // With 3 items, 2 gives 3 and wraps to 0; with none, set_value() turns the 0 into -1.
  if (next >= count) next = 0;
  set_value(next);
}

void ViewCombobox2::set_no_value() {
  index_value_ = -1;
  refresh();
}

// Without refresh() the old text stays; since the index is now -1, a later set_value() with a
// valid index counts as a change and redraws.
void ViewCombobox2::set_is_multiple_val() { index_value_ = -1; }

void ViewCombobox2::init_default_val(std::int64_t value) {
  default_val_ = value;
  set_value(value);
}

bool ViewCombobox2::set_to_default_value() { return set_value(default_val_); }

bool ViewCombobox2::set_value_from_number(const std::optional<std::int64_t>& number) {
  if (!number) {
    log_refusal("ViewCombobox2", "set_value_from_number : no number");
    return false;
  }
  return set_value(*number);
}

bool ViewCombobox2::set_value_from_str(const std::string& name) {
  const std::int64_t index = datasource_->get_index_str(name);
  if (index < 0) return false;
  set_value(index);
  return true;
}

void ViewCombobox2::enabled_state_changed(bool) { set_needs_display(); }

double ViewCombobox2::text_alpha() const { return is_enabled() ? 1.0 : kDisabledAlphaLabel; }

void ViewCombobox2::refresh() {
  const auto count = static_cast<std::int64_t>(datasource_->get_count());
  // The list may have been refilled with fewer items, so the index is checked again.
  if (index_value_ >= 0 && index_value_ < count) {
    text_ = *datasource_->get_str_for_index(static_cast<std::size_t>(index_value_));
  } else {
    text_.clear();
  }
  set_needs_display();
  accessible_changed(ui::AccessibleChange::Value);
}

void ViewCombobox2::resize_content() {
  const ui::Rect b = bounds();
  const double h = text_frame_.height;
  // A box 25 high gives 2.5, rounded to 3.
  text_frame_ = {0, round_half_away((b.height - h) / 2), b.width, h};
  set_needs_display();
}

void ViewCombobox2::draw(ui::DrawContext& context) {
  if (text_.empty()) return;
  context.save();
  context.set_alpha(text_alpha());
  context.draw_text(text_, text_frame_, menu_text_style());
  context.restore();
}

bool ViewCombobox2::mouse_down(const ui::MouseEvent&) { return true; }

bool ViewCombobox2::mouse_up(const ui::MouseEvent& event) {
  if (event.button == ui::MouseButton::Left) clic(report_modifiers(event.modifiers));
  return true;
}

void ViewCombobox2::clic(std::uint64_t modifiers) {
  if (!is_enabled()) return;
  end_text_editing();
  if (datasource_->get_count() < 2) return;
  datasource_->set_rect_in_window(get_rect_in_window());
  datasource_->set_original_value(get_value());
  ViewCombobox2Delegate* delegate = delegate_.get();
  if (is_command_click(modifiers)) {
    increment_value();
    if (delegate) delegate->ViewCombobox2_ValueChanged(tag_view());
  } else if (is_option_click(modifiers)) {
    // Reported even when the default was already chosen, since set_value() also answers true then;
    // a default of -1 or one out of range reports nothing.
    if (default_val_ != -1 && set_to_default_value() && delegate)
      delegate->ViewCombobox2_ValueChanged(tag_view());
  } else if (delegate) {
    delegate->ViewCombobox2_Clic(tag_view(), datasource_);
  }
}

}  // namespace pelmo::toolkit
