/*
 * Shows elapsed and total time side by side and lets the user type a new time over the elapsed
 * one. The owner supplies rate, timecode settings and frame counts; the raw counts are kept so
 * that both labels can be rebuilt when the mode or rate changes. A click, Return or a typed
 * character swaps the elapsed label for a text entry, and the end of the edit swaps it back and
 * passes the text to apply_typed_time. That method only reports the parsed time to the delegate:
 * the labels change when set_spend_time or set_total_time is called. Mode changes from clicks,
 * keys and the menu are applied first and then reported.
 */
#include "toolkit/controls/view_editable_time_spend_total.h"

#include <cmath>
#include <string_view>

#include "platform/base/log.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/window.h"

namespace pelmo::toolkit {
namespace {

// The label callbacks tell the two labels apart by these tags and ignore other values.
constexpr long kTagSpend = 1;
constexpr long kTagTotal = 2;

}  // namespace

ViewEditableTimeSpendTotal::ViewEditableTimeSpendTotal(ui::Rect frame) : Control(frame) {
  ui_time_spend = new ViewLabel({0, 0, 85, 20}, "", 3);
  ui_time_spend->set_alignment_to_right();
  ui_time_spend->set_tag_view(kTagSpend);
  ui_time_spend->set_delegate_view(this);
  ui_time_spend->set_tooltip("Time elapsed");
  set_accessible_name("Time elapsed");
  add_subview(ui_time_spend);

  ui_time_total = new ViewLabel({0, 0, 95, 20}, "", 3);
  ui_time_total->set_tag_view(kTagTotal);
  ui_time_total->set_delegate_view(this);
  ui_time_total->set_tooltip("Total time");
  add_subview(ui_time_total);

  ui_edit_time_spend = new ViewTextEntry({0, 0, 85, 20});
  ui_edit_time_spend->set_text("");
  ui_edit_time_spend->enable_text_edition();
  // The entry's hidden state doubles as the sign that no edit is under way; press_from_keyboard
  // and key_down test it.
  ui_edit_time_spend->set_hidden(true);
  ui_edit_time_spend->set_tag_view(0);
  ui_edit_time_spend->set_delegate_view(this);
  add_subview(ui_edit_time_spend);

  resize_view();
}

void ViewEditableTimeSpendTotal::set_fps(TimeRate rate) {
  fps_rat_time = rate;
  // Both forms of the rate are kept: the float for the plain time texts, the exact one for
  // timecodes and for reading typed times. A zero denominator gives 0, which the plain time texts
  // show as zeros.
  fps_time = rate.den ? static_cast<float>(double(rate.num) / double(rate.den)) : 0.0f;
  refresh_time_display();
}

// Only stores the values; the elapsed label takes them up when it is next rebuilt.
void ViewEditableTimeSpendTotal::set_tc_info(std::uint32_t tc, bool drop_frame) {
  start_tc = tc;
  is_drop_frame_tc = drop_frame;
}

void ViewEditableTimeSpendTotal::set_total_time(std::uint32_t frames) {
  // Setting either time opens the way for refreshing, editing and accessible text.
  is_time_set = true;
  prev_total_time_frames = frames;
  std::string text;
  if (time_mode == kTimeModeFrames)
    text = std::to_string(frames);
  else if (time_mode == kTimeModeMillis)
    text = text_hh_mm_ss_ms(frames, fps_time);
  else
    text = text_hh_mm_ss_ff(frames, fps_time);  // the total never holds the start timecode
  ui_time_total->set_text("/ " + text);
}

void ViewEditableTimeSpendTotal::set_spend_time(std::uint32_t frame) {
  is_time_set = true;
  prev_spend_time_frames = frame;
  std::string text;
  switch (time_mode) {
    case kTimeModeFrames:
      text = std::to_string(frame);
      break;
    case kTimeModeMillis:
      text = text_hh_mm_ss_ms(frame, fps_time);
      break;
    case kTimeModeTimecode:
      text = text_timecode(frame, fps_rat_time, start_tc, is_drop_frame_tc);
      break;
    // Also covers mode values outside the known four.
    default:
      text = text_hh_mm_ss_ff(frame, fps_time);
  }
  ui_time_spend->set_text(text);
}

void ViewEditableTimeSpendTotal::set_time_mode(std::uint32_t mode) {
  time_mode = mode;
  refresh_time_display();
}

void ViewEditableTimeSpendTotal::refresh_time_display() {
  // Until a time has been given, both labels stay empty rather than showing zeros.
  if (!is_time_set) return;
  set_total_time(prev_total_time_frames);
  set_spend_time(prev_spend_time_frames);
}

void ViewEditableTimeSpendTotal::increment_time_mode() {
  // The last mode and any value beyond it wrap to 0.
  const std::uint32_t next = time_mode >= kTimeModeFrames ? kTimeModeFrom0 : time_mode + 1;
  set_time_mode(next);
  if (auto* d = delegateView.get()) d->ViewEditableTimeSpendTotalDelegate_ChangeTimeMode(next);
}

void ViewEditableTimeSpendTotal::resize_view() {
  const ui::Rect f = frame();
  // A width of 180 gives 85 and 95, the widths set in the constructor.
  const double a = std::round(f.width / 2 - 5);
  const double b = std::round(f.width / 2 + 5);
  ui_time_spend->set_frame({0, 0, a, f.height});
  ui_time_total->set_frame({a, 0, b, f.height});
  // Same rectangle as the elapsed label, so the entry takes its exact place when the two are
  // swapped.
  ui_edit_time_spend->set_frame({0, 0, a, f.height});
}

void ViewEditableTimeSpendTotal::ViewLabel_Clic(long tag, std::uint64_t modifiers) {
  if (tag != kTagSpend && tag != kTagTotal) return;
  // Command-click changes the mode from either label, even before a time is set; a plain click
  // edits, and only from the elapsed label.
  if (modifiers & ui::kModCommand) {
    log_line("Clic avec cmd");
    increment_time_mode();
    return;
  }
  if (tag != kTagSpend || !is_time_set) return;
  // An edit begun with the mouse does not hand keyboard focus back to the widget at its end.
  keyboard_edit_ = false;
  begin_entry_edit(ui_time_spend->text());
}

void ViewEditableTimeSpendTotal::begin_entry_edit(const std::string& text) {
  ui_time_spend->set_hidden(true);
  ui_edit_time_spend->set_text(text);
  ui_edit_time_spend->set_hidden(false);
  ui_edit_time_spend->enable_text_edition();
  ui_edit_time_spend->enter_in_edit();
}

void ViewEditableTimeSpendTotal::press_from_keyboard() {
  // The hidden test keeps a second press from overwriting text already being typed.
  if (!is_time_set || !ui_edit_time_spend->is_hidden()) return;
  keyboard_edit_ = true;
  const std::string shown = ui_time_spend->text();
  begin_entry_edit(shown);
  ui_edit_time_spend->set_selection(0, shown.size());
}

ui::MenuDesc ViewEditableTimeSpendTotal::time_mode_menu() {
  // Indexed by mode, so the order must match TimeDisplayMode.
  static const char* const kTitles[] = {"HH:MM:SS:FF", "Timecode", "HH:MM:SS.Mill", "Frames"};
  // An unknown mode ticks the first line, matching the format the labels fall back to.
  const std::uint32_t checked = time_mode > kTimeModeFrames ? kTimeModeFrom0 : time_mode;
  ui::MenuDesc menu{"Time mode", {}};
  // The menu actions hold the widget weakly: one chosen after the widget is gone does nothing.
  ui::WeakRef<ViewEditableTimeSpendTotal> self(this);
  for (std::uint32_t mode = 0; mode < 4; ++mode) {
    ui::MenuItemDesc item;
    item.title = kTitles[mode];
    item.tag = mode;
    item.checked = mode == checked;
    item.action = [self](std::int64_t tag) {
      if (auto* widget = self.get()) widget->act_context_menu_time_mode(tag);
    };
    menu.items.push_back(std::move(item));
  }
  return menu;
}

void ViewEditableTimeSpendTotal::ViewLabel_RightClic(long tag, const ui::MouseEvent& event) {
  if (tag != kTagSpend && tag != kTagTotal) return;
  auto* menu = new ui::ContextMenu(time_mode_menu());
  const ui::View* label = tag == kTagSpend ? ui_time_spend : ui_time_total;
  // The event is in the label's coordinates; the menu opens at that point of the widget.
  const ui::Rect lf = label->frame();
  menu->popup_for(*this, {lf.x + event.location.x, lf.y + event.location.y});
}

void ViewEditableTimeSpendTotal::act_context_menu_time_mode(std::int64_t tag) {
  // Tags outside 1 to 3 select mode 0, so no unknown mode is stored from here.
  const std::uint32_t mode = tag >= 1 && tag <= 3 ? static_cast<std::uint32_t>(tag) : 0;
  set_time_mode(mode);
  if (auto* d = delegateView.get()) d->ViewEditableTimeSpendTotalDelegate_ChangeTimeMode(mode);
}

void ViewEditableTimeSpendTotal::ViewTextEntry_Clic(long, std::uint64_t) {}

void ViewEditableTimeSpendTotal::end_entry_edit() {
  ui_edit_time_spend->disable_text_edition();
  ui_time_spend->set_hidden(false);
  ui_edit_time_spend->set_hidden(true);
}

void ViewEditableTimeSpendTotal::keep_keyboard_focus_after_edit() {
  if (!keyboard_edit_) return;
  // Cleared before use so that the request serves one edit only.
  keyboard_edit_ = false;
  if (ui::Window* w = host_window()) w->give_keyboard_focus(this);
}

bool ViewEditableTimeSpendTotal::key_down(const ui::KeyEvent& event) {
  namespace key = ui::key;
  if (event.key_code == key::kEscape && !ui_edit_time_spend->is_hidden()) {
    // Ending the edit reports its end: the report then finds the entry cancelled.
    entry_cancelled_ = true;
    // Focus is taken away only if the entry holds it, and before the entry is hidden.
    if (ui::Window* w = host_window(); w && w->first_responder() == ui_edit_time_spend) w->clear_first_responder();
    end_entry_edit();
    // Must be lowered again, or the end of the next edit would be ignored and its text lost.
    entry_cancelled_ = false;
    keep_keyboard_focus_after_edit();
    return true;
  }
  const ui::Window* w = host_window();
  // The keys below act only when the widget itself has keyboard focus and no edit is open. Shift
  // is left out of the mask, since characters such as "+" or ":" may need it.
  const bool focused = w && w->keyboard_focus_view() == this && ui_edit_time_spend->is_hidden() &&
                       (event.modifiers & (ui::kModCommand | ui::kModOption | ui::kModControl)) == 0;
  if (!focused) return Control::key_down(event);
  if (event.key_code == key::kReturn || event.key_code == key::kKeypadEnter) {
    press_from_keyboard();
    return true;
  }
  if (event.key_code == key::kDown) {
    increment_time_mode();
    return true;
  }
  if (event.key_code == key::kUp) {
    const std::uint32_t mode = time_mode > kTimeModeFrames ? kTimeModeFrom0 : time_mode;
    // Adding 3 modulo 4 steps back one mode without going below zero: 2 gives 1, and 0 gives 3.
    act_context_menu_time_mode((mode + 3) % 4);
    return true;
  }
  // The typed character becomes the first text of the entry. Before a time is set it is still
  // consumed, but opens nothing.
  if (event.text.size() == 1 && std::string_view("0123456789+-:;.,").find(event.text[0]) != std::string_view::npos) {
    if (is_time_set) {
      keyboard_edit_ = true;
      begin_entry_edit(event.text);
    }
    return true;
  }
  return Control::key_down(event);
}

void ViewEditableTimeSpendTotal::ViewTextEntry_EndEdit(long) {
  if (entry_cancelled_) return;
  auto* delegate = delegateView.get();
  if (!delegate) {
    log_line("No delegate entry for time spend total edition");
    return;
  }
  // The entry is closed before the delegate is called, so a set_spend_time made in answer shows on
  // a visible label.
  end_entry_edit();
  keep_keyboard_focus_after_edit();
  apply_typed_time(ui_edit_time_spend->text());
}

std::string ViewEditableTimeSpendTotal::accessible_text() const {
  if (!is_time_set) return {};
  // The total's text already starts with "/ ", giving for example "00:00:03:18 / 00:01:00:00".
  return ui_time_spend->text() + " " + ui_time_total->text();
}

// True means the text was handed on, not that the time changed: unreadable text is reported only
// on the console.
bool ViewEditableTimeSpendTotal::set_accessible_text(const std::string& text) {
  if (!is_time_set || !is_enabled()) return false;
  apply_typed_time(text);
  return true;
}

void ViewEditableTimeSpendTotal::apply_typed_time(const std::string& text) {
  auto* delegate = delegateView.get();
  if (!delegate) {
    log_line("No delegate entry for time spend total edition");
    return;
  }
  std::string read;
  // Text is read in the mode now shown, so the same digits can mean a timecode in one mode and a
  // count from frame 0 in another.
  const TimeEntryContext ctx{fps_rat_time, is_drop_frame_tc, time_mode, start_tc};
  const auto entry = parse_time_entry(text, ctx, &read);
  if (!entry) {
    log_line("Fail to parse Str TC : '" + read + "'");
    return;
  }
  switch (entry->kind) {
    case TimeEntry::Kind::Absolute:
      delegate->ViewEditableTimeSpendTotal_NewTimeValue(entry->frames);
      break;
    case TimeEntry::Kind::Forward:
      delegate->ViewEditableTimeSpendTotal_NewTimeValueByOffset(std::int64_t{entry->frames});
      break;
    case TimeEntry::Kind::Backward:
      // Widened to 64 bits before the sign is changed, as negating the unsigned count would wrap.
      // At 25 fps "-1:00" reports -25.
      delegate->ViewEditableTimeSpendTotal_NewTimeValueByOffset(-std::int64_t{entry->frames});
      break;
  }
}

}  // namespace pelmo::toolkit
