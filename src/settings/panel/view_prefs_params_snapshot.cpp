/*
 * Shows the snapshot preferences in combo boxes, spin boxes and a folder chooser, and writes them
 * back on request. Most combo indexes are the stored values themselves; the time naming goes
 * through a table, because its items are listed in another order than the modes. Three of the
 * combo boxes decide which other controls are enabled, so refresh_snapshot_params has to follow
 * any change to them, whether by loading, resetting or a user's choice.
 */
#include "settings/panel/view_prefs_params_snapshot.h"

#include <array>
#include <limits>

#include "platform/base/main_queue.h"
#include "platform/ui/weak_ref.h"
#include "toolkit/control/control_support.h"

namespace pelmo::prefs {
namespace {

// Enough for the rows laid out in resize_view: with a chooser 45 high the last row spans 235 to
// 260, leaving 15 below it.
constexpr double kContentHeight = 275;
constexpr double kRowStep = 30;
constexpr unsigned kLabelType = 1;

// The time naming items list the snapshot time modes in this order.
constexpr std::array<std::uint64_t, 4> kTimeModeOfIndex = {1, 2, 4, 3};

// These are positions in the item lists given to the combo boxes in create_ui as well as stored
// values. Reordering those lists would break both the enabling of controls and the meaning of
// saved preferences.
constexpr std::uint64_t kFormatJpeg = 0;
constexpr std::uint64_t kDstFolderCustom = 2;
constexpr std::uint64_t kScaleSameAsSource = 0;

// Clamps before narrowing, because a bare cast could wrap a huge value into a plausible one:
// 4294967297 would become 1, while here it becomes 2147483647.
std::int32_t spin_value(std::uint64_t v) {
  // Values beyond the range are refused by the spin box, which then keeps its value.
  return v > std::uint64_t(std::numeric_limits<std::int32_t>::max()) ? std::numeric_limits<std::int32_t>::max()
                                                                     : std::int32_t(v);
}

// A combo box without a selection answers -1, which a bare cast would store as the largest 64-bit
// number; it is stored as 0 instead.
std::uint64_t stored_value(std::int64_t v) { return v < 0 ? 0 : std::uint64_t(v); }

// The platform tooltip of one view, by whatever call that view offers.
void apply_tooltip(toolkit::ViewChooseFolder& view, const std::string& text) { view.set_platform_tooltip(text); }
// The plain overload above wins for a ViewChooseFolder, so this template serves the other view
// types.
template <class View>
void apply_tooltip(View& view, const std::string& text) {
  view.set_macos_tooltip(text);
}

}  // namespace

ViewPrefsParamsSnapshot::ViewPrefsParamsSnapshot(ui::Rect frame) : ViewPrefsPage(frame, "Snapshot") {
  set_content_need_height(kContentHeight);
  enable();
  // Runs inside the constructor, so the control pointers are set by the time the page can be used
  // by its owner.
  create_ui();
}

// Posts one task per view to the main queue, so the tooltips appear some time after create_ui
// returns. Each task owns a copy of the text and holds its view weakly, as the page may be gone
// before the task runs.
template <class... Views>
void ViewPrefsParamsSnapshot::set_tooltip_for_view(const std::string& text, Views*... views) {
  (pelmo::post_to_main([text, view = ui::WeakRef<Views>(views)] {
     if (Views* v = view.get()) apply_tooltip(*v, text);
   }),
   ...);
}

// The label is handed to the content view; the returned pointer is for layout and enabling, not
// for deletion.
toolkit::ViewLabel* ViewPrefsParamsSnapshot::add_label(const std::string& text) {
  auto* label = new toolkit::ViewLabel({0, 0, 130, 25}, text, kLabelType);
  ui_content_view()->add_subview(label);
  return label;
}

toolkit::ViewCombobox2* ViewPrefsParamsSnapshot::add_combo(const std::vector<std::string>& items) {
  auto* combo = new toolkit::ViewCombobox2({0, 0, 150, 25});
  combo->datasource()->set_array_str(items);
  // Item 0 is the default that set_to_default_value returns to in reset_ui.
  combo->init_default_val(0);
  ui_content_view()->add_subview(combo);
  return combo;
}

// Builds the controls with placeholder frames; resize_view gives them their positions. The item
// order of each list matters, since the indexes are stored or mapped. Tags and delegates of the
// combo boxes are not set here but by the dialog that owns the page.
void ViewPrefsParamsSnapshot::create_ui() {
  ui_lab_snapshot_format = add_label("Format");
  ui_combo_snapshot_format = add_combo({"Jpeg", "Png"});
  ui_lab_snapshot_dst_folder_mode = add_label("Save folder");
  ui_combo_snapshot_dst_folder_mode = add_combo({"Desktop", "Same as source", "Custom"});

  ui_choose_fold_snapshot_dst = new toolkit::ViewChooseFolder({0, 0, 300, 45}, "Folder path");
  ui_content_view()->add_subview(ui_choose_fold_snapshot_dst);

  ui_lab_snapshot_time_mode = add_label("Time Naming");
  ui_combo_snapshot_time_mode = add_combo({"Frames", "HH:MM:SS:FF", "Timecode", "HH:MM:SS.Mill"});
  ui_lab_snapshot_scale_mode = add_label("Scaling");
  ui_combo_snapshot_scale_mode = add_combo({"Same as source", "Fit to", "Fit and pad"});

  ui_lab_snapshot_scale_width = add_label("Width");
  // The factory returns an owning pointer; release gives it up so that the view tree can take the
  // spin box over.
  ui_spinbox_snapshot_scale_width = toolkit::ViewSpinBoxIntEval::init_spinbox_int({0, 0, 150, 25}, 1920, 4, 65535).release();
  ui_content_view()->add_subview(ui_spinbox_snapshot_scale_width);
  ui_lab_snapshot_scale_height = add_label("Height");
  ui_spinbox_snapshot_scale_height = toolkit::ViewSpinBoxIntEval::init_spinbox_int({0, 0, 150, 25}, 1080, 4, 65535).release();
  ui_content_view()->add_subview(ui_spinbox_snapshot_scale_height);
  ui_lab_snapshot_jpeg_qual = add_label("Jpeg quality");
  ui_spinbox_snapshot_jpeg_qual = toolkit::ViewSpinBoxInt::init_spinbox_int({0, 0, 150, 25}, 90, 1, 100).release();
  ui_content_view()->add_subview(ui_spinbox_snapshot_jpeg_qual);

  // A label and its control share one text, so hovering either explains the row.
  set_tooltip_for_view("Snapshot format", ui_lab_snapshot_format, ui_combo_snapshot_format);
  set_tooltip_for_view("Snapshot destination", ui_lab_snapshot_dst_folder_mode, ui_combo_snapshot_dst_folder_mode);
  set_tooltip_for_view("Snapshot folder in Custom mode", ui_choose_fold_snapshot_dst);
  set_tooltip_for_view("Set time format for snapshot name", ui_lab_snapshot_time_mode, ui_combo_snapshot_time_mode);
  set_tooltip_for_view(
      "Snapshot scaling (Same as source, fit to (scale to not exceed target resolution), fit and pad (like fit "
      "to and add letterbox/pillarbox to obtain target resolution",
      ui_lab_snapshot_scale_mode, ui_combo_snapshot_scale_mode);
  set_tooltip_for_view("Snapshot width (when scaling mode is Fit to or Fit and pad", ui_lab_snapshot_scale_width,
                       ui_spinbox_snapshot_scale_width);
  set_tooltip_for_view("Snapshot height (when scaling mode is Fit to or Fit and pad", ui_lab_snapshot_scale_height,
                       ui_spinbox_snapshot_scale_height);
  set_tooltip_for_view("Jpeg quality, 100 is the higher quality", ui_lab_snapshot_jpeg_qual,
                       ui_spinbox_snapshot_jpeg_qual);
}

// Finds the item whose table entry equals the mode: mode 4 selects item 2, "Timecode", and mode 3
// selects item 3. An unknown mode is logged and shown as item 0, so a later Save stores mode 1 in
// its place.
void ViewPrefsParamsSnapshot::set_combo_time_mode(std::uint64_t mode) {
  for (std::size_t i = 0; i < kTimeModeOfIndex.size(); ++i) {
    if (kTimeModeOfIndex[i] == mode) {
      ui_combo_snapshot_time_mode->set_value(std::int64_t(i));
      return;
    }
  }
  toolkit::log_console(toolkit::format_text("Invalid snapshot time mode : %lu", (unsigned long)mode));
  ui_combo_snapshot_time_mode->set_value(0);
}

// The reverse lookup: item 2 gives mode 4. No selection, -1, becomes a huge index through the cast
// and is caught by the same check as an index past the end. The 0 returned then is not in the
// table, so loading it again logs it and shows the first item.
std::uint64_t ViewPrefsParamsSnapshot::get_combo_time_mode() const {
  const auto index = static_cast<std::uint64_t>(ui_combo_snapshot_time_mode->get_value());
  if (index >= kTimeModeOfIndex.size()) {
    toolkit::log_console(toolkit::format_text("Warning : invalid combo time mode : %lu", (unsigned long)index));
    return 0;
  }
  return kTimeModeOfIndex[index];
}

void ViewPrefsParamsSnapshot::set_with_settings(const GlobalSettings& s) {
  ui_combo_snapshot_format->set_value(std::int64_t(s.snapshot_format()));
  ui_combo_snapshot_dst_folder_mode->set_value(std::int64_t(s.snapshot_dst_folder_mode()));
  ui_choose_fold_snapshot_dst->set_folder_path(s.snapshot_custom_folder_path());
  set_combo_time_mode(s.snapshot_time_mode());
  ui_combo_snapshot_scale_mode->set_value(std::int64_t(s.snapshot_scale_mode()));
  ui_spinbox_snapshot_scale_width->set_value(spin_value(s.snapshot_scale_width()));
  ui_spinbox_snapshot_scale_height->set_value(spin_value(s.snapshot_scale_height()));
  // Goes through spin_value for the clamp, then widens again because this spin box takes a 64-bit
  // value.
  ui_spinbox_snapshot_jpeg_qual->set_value(std::int64_t(spin_value(s.snapshot_jpeg_qual())));
  // Must come after the combo boxes are set, since their values decide what is enabled.
  refresh_snapshot_params();
}

// Disabled controls are written too, so a width or a custom folder survives while another mode is
// chosen.
void ViewPrefsParamsSnapshot::edit_settings(GlobalSettings& s) const {
  s.setSnapshot_format(stored_value(ui_combo_snapshot_format->get_value()));
  s.setSnapshot_dst_folder_mode(stored_value(ui_combo_snapshot_dst_folder_mode->get_value()));
  s.setSnapshot_custom_folder_path(ui_choose_fold_snapshot_dst->get_folder_path());
  s.setSnapshot_time_mode(get_combo_time_mode());
  s.setSnapshot_scale_mode(stored_value(ui_combo_snapshot_scale_mode->get_value()));
  s.setSnapshot_scale_width(stored_value(ui_spinbox_snapshot_scale_width->get_value()));
  s.setSnapshot_scale_height(stored_value(ui_spinbox_snapshot_scale_height->get_value()));
  s.setSnapshot_jpeg_qual(stored_value(ui_spinbox_snapshot_jpeg_qual->get_value()));
}

// Reads the combo boxes rather than the settings, so the page follows choices that are not saved
// yet. It changes only enabled states, never values, and can be repeated freely.
void ViewPrefsParamsSnapshot::refresh_snapshot_params() {
  const bool jpeg = ui_combo_snapshot_format->get_value() == std::int64_t(kFormatJpeg);
  ui_lab_snapshot_jpeg_qual->set_enabled_state(jpeg);
  ui_spinbox_snapshot_jpeg_qual->set_enabled_state(jpeg);

  ui_choose_fold_snapshot_dst->set_enabled_state(ui_combo_snapshot_dst_folder_mode->get_value() ==
                                                 std::int64_t(kDstFolderCustom));

  // Tests for anything but item 0, so "Fit to" and "Fit and pad" both enable the size, as would an
  // item added later.
  const bool scaled = ui_combo_snapshot_scale_mode->get_value() != std::int64_t(kScaleSameAsSource);
  ui_lab_snapshot_scale_width->set_enabled_state(scaled);
  ui_spinbox_snapshot_scale_width->set_enabled_state(scaled);
  ui_lab_snapshot_scale_height->set_enabled_state(scaled);
  ui_spinbox_snapshot_scale_height->set_enabled_state(scaled);
}

void ViewPrefsParamsSnapshot::reset_ui() {
  for (auto* combo : {ui_combo_snapshot_format, ui_combo_snapshot_dst_folder_mode, ui_combo_snapshot_time_mode,
                      ui_combo_snapshot_scale_mode})
    combo->set_to_default_value();
  // The chooser is cleared by hand with an empty path, while the other controls return to the
  // defaults given in create_ui.
  ui_choose_fold_snapshot_dst->set_folder_path(std::string());
  ui_spinbox_snapshot_scale_width->set_to_default_value();
  ui_spinbox_snapshot_scale_height->set_to_default_value();
  ui_spinbox_snapshot_jpeg_qual->set_to_default_value();
  refresh_snapshot_params();
}

// Places the rows from top to bottom, with everything under the folder chooser depending on its
// height. The base class goes first because the width used here is that of the content view.
void ViewPrefsParamsSnapshot::resize_view() {
  ViewPrefsPage::resize_view();
  const double w = ui_content_view()->frame().width;
  const auto combo_row = [w](toolkit::ViewLabel* label, toolkit::ViewCombobox2* combo, double y) {
    label->set_frame({10, y, 100, 25});
    // Ends at 115 + w - 130 = w - 15, the same right edge as the folder chooser, 10 + w - 25.
    combo->set_frame({115, y, w - 130, 25});
    combo->resize_content();
  };
  combo_row(ui_lab_snapshot_format, ui_combo_snapshot_format, 5);
  combo_row(ui_lab_snapshot_dst_folder_mode, ui_combo_snapshot_dst_folder_mode, 5 + kRowStep);

  // The chooser keeps its own height; 65 is the third row's position, 5 + 2 x 30.
  const double chooser_height = ui_choose_fold_snapshot_dst->frame().height;
  ui_choose_fold_snapshot_dst->set_frame({10, 65, w - 25, chooser_height});
  ui_choose_fold_snapshot_dst->refresh_view();

  // A chooser 45 high puts the next row at 115, and the rest follow in steps of 30.
  double y = 65 + chooser_height + 5;
  combo_row(ui_lab_snapshot_time_mode, ui_combo_snapshot_time_mode, y);
  y += kRowStep;
  combo_row(ui_lab_snapshot_scale_mode, ui_combo_snapshot_scale_mode, y);
  y += kRowStep;

  // Unlike the combo boxes, a spin box keeps its current width whatever the page width. Taking the
  // common Control type lets one helper serve both kinds of spin box.
  const auto spin_row = [](toolkit::ViewLabel* label, toolkit::Control* spin, double row_y) {
    label->set_frame({10, row_y, 100, 25});
    spin->set_frame({115, row_y, spin->frame().width, 25});
    spin->resize_view();
  };
  spin_row(ui_lab_snapshot_scale_width, ui_spinbox_snapshot_scale_width, y);
  y += kRowStep;
  spin_row(ui_lab_snapshot_scale_height, ui_spinbox_snapshot_scale_height, y);
  y += kRowStep;
  // The last row; a row added after it needs kContentHeight raised by kRowStep.
  spin_row(ui_lab_snapshot_jpeg_qual, ui_spinbox_snapshot_jpeg_qual, y);
}

}  // namespace pelmo::prefs
