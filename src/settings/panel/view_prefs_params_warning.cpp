/*
 * Drives a page of warning checkboxes from one table, kRows, whose entries tie a checkbox to its
 * texts, its getter and setter in GlobalSettings and its reset state. Creating, loading, storing
 * and resetting the boxes are loops over that table. The bitrate limit entry is handled by hand
 * beside the last box, and act_cb_high_bitrate keeps it enabled just while that box is checked.
 */
#include "settings/panel/view_prefs_params_warning.h"

#include <algorithm>

namespace pelmo::prefs {
namespace {

// Room for the ten rows: the last starts at 5 + 9 * 30 = 275 and ends at 300. Adding a row to
// kRows means raising this by 30.
constexpr double kContentHeight = 310;
constexpr double kRowStep = 30;

// One row: its checkbox, the preference it edits and its state after a reset.
struct WarningRow {
  // A pointer to member, so the table can exist without a page; each use joins it to this. The
  // checkbox field has to be public for the table to name it.
  toolkit::ViewCheckbox* ViewPrefsParamsWarning::*field;
  const char* text;
  const char* tooltip;
  bool (GlobalSettings::*get)() const;
  void (GlobalSettings::*set)(bool);
  bool reset_state;
};

constexpr const char* kCodecTip = "Display warning if Mov file have this video codec";

// The order here is the order on screen. A new warning needs an entry and a public checkbox field,
// and then the loops pick it up.
const WarningRow kRows[] = {
    {&ViewPrefsParamsWarning::ui_cb_warn_about_variable_fps, "Variable fps",
     "Display warning if file doesn't have fix fps", &GlobalSettings::warn_about_variable_fps,
     &GlobalSettings::setWarn_about_variable_fps, true},
    {&ViewPrefsParamsWarning::ui_cb_warn_unsupported_audio, "Unsupported audio",
     "Display warning if audio track(s) have unsupported format", &GlobalSettings::warn_about_unsupported_audio,
     &GlobalSettings::setWarn_about_unsupported_audio, true},
    {&ViewPrefsParamsWarning::ui_cb_warn_not_multiple_4, "Not multiple 4",
     "Display warning if video file is not multiple of 4", &GlobalSettings::warn_about_not_multiple_4,
     &GlobalSettings::setWarn_about_not_multiple_4, false},
    {&ViewPrefsParamsWarning::ui_cb_warn_about_codec_hap, "Codec HAP", kCodecTip,
     &GlobalSettings::warn_about_codec_hap, &GlobalSettings::setWarn_about_codec_hap, false},
    {&ViewPrefsParamsWarning::ui_cb_warn_about_codec_hapa, "Codec HAPA", kCodecTip,
     &GlobalSettings::warn_about_codec_hapa, &GlobalSettings::setWarn_about_codec_hapa, false},
    {&ViewPrefsParamsWarning::ui_cb_warn_about_codec_hapq, "Codec HAPQ", kCodecTip,
     &GlobalSettings::warn_about_codec_hapq, &GlobalSettings::setWarn_about_codec_hapq, false},
    {&ViewPrefsParamsWarning::ui_cb_warn_about_codec_hapqa, "Codec HAPQA", kCodecTip,
     &GlobalSettings::warn_about_codec_hapqa, &GlobalSettings::setWarn_about_codec_hapqa, false},
    {&ViewPrefsParamsWarning::ui_cb_warn_about_codec_hapalphaonly, "Codec HAP Alpha Only", kCodecTip,
     &GlobalSettings::warn_about_codec_hapalphaonly, &GlobalSettings::setWarn_about_codec_hapalphaonly, false},
    {&ViewPrefsParamsWarning::ui_cb_warn_about_codec_hapr, "Codec HAPR", kCodecTip,
     &GlobalSettings::warn_about_codec_hapr, &GlobalSettings::setWarn_about_codec_hapr, false},
    {&ViewPrefsParamsWarning::ui_cb_warn_about_high_bitrate, "Bitrate upper than",
     "Display warning if Mov file have bitrate upper than value", &GlobalSettings::warn_about_high_bitrate,
     &GlobalSettings::setWarn_about_high_bitrate, false},
};

}  // namespace

ViewPrefsParamsWarning::ViewPrefsParamsWarning(ui::Rect frame) : ViewPrefsPage(frame, "File warning") {
  set_content_need_height(kContentHeight);
  enable();
  create_ui();
}

void ViewPrefsParamsWarning::create_ui() {
  for (const WarningRow& row : kRows) {
    auto* box = new toolkit::ViewCheckbox({0, 0, 350, 20}, std::string(row.text), 10, 1);
    ui_content_view()->add_subview(box);
    box->set_macos_tooltip(row.tooltip);
    // Stores the new box in the page's named field, which the code below and the other methods
    // rely on.
    this->*row.field = box;
  }
  ui_cb_warn_about_high_bitrate->set_selector_action(&ViewPrefsParamsWarning::act_cb_high_bitrate, this);

  ui_high_bitrate_set = new ViewBitrateSet({0, 0, 270, 25});
  ui_content_view()->add_subview(ui_high_bitrate_set);

  // Cleared before filling, so the list holds just the current boxes, in table order; resize_view
  // derives each row's position from the index.
  arr_checkbox.clear();
  for (const WarningRow& row : kRows) arr_checkbox.push_back(this->*row.field);
  // Needs both the box and the entry to exist, so it comes last.
  act_cb_high_bitrate();
}

// Also called directly after code changes the box, so the entry's state does not depend on
// set_checked_state triggering the action.
void ViewPrefsParamsWarning::act_cb_high_bitrate() {
  ui_high_bitrate_set->set_enabled_state(ui_cb_warn_about_high_bitrate->is_checked());
}

void ViewPrefsParamsWarning::reset_ui() {
  for (const WarningRow& row : kRows) (this->*row.field)->set_checked_state(row.reset_state);
  ui_high_bitrate_set->reset();
  act_cb_high_bitrate();
}

void ViewPrefsParamsWarning::set_with_settings(const GlobalSettings& s) {
  // The inner parentheses are required, because a call binds tighter than the member pointer
  // operator.
  for (const WarningRow& row : kRows) (this->*row.field)->set_checked_state((s.*row.get)());
  ui_high_bitrate_set->set_bitrate_bits(s.warn_bitrate_limit());
  ui_high_bitrate_set->set_units(s.warn_high_bitrate_units());
  act_cb_high_bitrate();
}

void ViewPrefsParamsWarning::edit_settings(GlobalSettings& s) const {
  for (const WarningRow& row : kRows) (s.*row.set)((this->*row.field)->is_checked());
  // The limit is kept even while its warning is off.
  s.setWarn_bitrate_limit(ui_high_bitrate_set->get_bitrate_bits());
  s.setWarn_high_bitrate_units(ui_high_bitrate_set->get_units());
}

void ViewPrefsParamsWarning::resize_view() {
  ViewPrefsPage::resize_view();
  const double w = ui_content_view()->frame().width;
  // Caps the column at 200 so the bitrate entry can stand beside it: w = 400 gives 200, while w =
  // 200 gives 175.
  const double c = std::min(200.0, w - 25);
  for (std::size_t i = 0; i < arr_checkbox.size(); ++i) {
    arr_checkbox[i]->set_frame({10, 5 + kRowStep * double(i), c, 25});
    arr_checkbox[i]->resize_content();
  }
  const ui::Rect entry = ui_high_bitrate_set->bounds();
  // Takes its height on the page from the bitrate box, so it must follow the loop that places the
  // boxes. It keeps its own size and starts where the column ends, at x = 210 for a column of 200.
  ui_high_bitrate_set->set_frame({10 + c, ui_cb_warn_about_high_bitrate->frame().y, entry.width, entry.height});
  ui_high_bitrate_set->resize_view();
}

}  // namespace pelmo::prefs
