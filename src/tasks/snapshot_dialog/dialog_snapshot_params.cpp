/*
 * Wraps the preferences' snapshot page in a dialog and routes events between its combo boxes, the
 * popup item list and the settings. Tags tie these together: each combo box gets one, a click
 * opens a list under the same tag, and the chosen item finds its way back by it. The controls are
 * filled from the settings once, at construction, and written back only on OK. With null settings
 * the page is neither filled nor saved.
 */
#include "tasks/snapshot_dialog/dialog_snapshot_params.h"

#include "settings/panel/view_prefs_params_snapshot.h"
#include "toolkit/control/control_support.h"

namespace pelmo::tasks {
namespace {

constexpr std::uint64_t kContentWidth = 600, kContentHeight = 400;
constexpr double kPageMargin = 10;

}  // namespace

std::unique_ptr<DialogSnapshotParams> DialogSnapshotParams::init_dialog_with_settings(
    std::shared_ptr<GlobalSettings> settings) {
  // make_unique cannot reach the private constructor, hence the plain new.
  return std::unique_ptr<DialogSnapshotParams>(new DialogSnapshotParams(std::move(settings)));
}

DialogSnapshotParams::DialogSnapshotParams(std::shared_ptr<GlobalSettings> settings)
    : toolkit::BaseDialog2(kContentWidth, kContentHeight), settings_(std::move(settings)) {
  create_ok_btn_with_name("Save");
  create_cancel_btn_with_name("Cancel");
  create_bottom_left_btn_with_name("Reset", kResetButtonTag);

  ui_view_snapshot_ = new prefs::ViewPrefsParamsSnapshot(content_view()->bounds());
  // The page's own close and reset controls are switched off, since the dialog's row of buttons
  // takes their place.
  ui_view_snapshot_->set_is_closable(false);
  ui_view_snapshot_->set_close_state(false);
  ui_view_snapshot_->set_enable_reset_btn(false);
  ui_view_snapshot_->set_enable_top_line(false);
  content_view()->add_subview(ui_view_snapshot_);

  // Relies on the ComboTag values being consecutive, 4 to 7, and on combo_for_tag knowing each
  // one: its result is used without a null test.
  for (long tag = kComboFormat; tag <= kComboTimeMode; ++tag) {
    toolkit::ViewCombobox2* combo = combo_for_tag(tag);
    combo->set_tag_view(tag);
    combo->set_delegate_view(this);
  }
  if (settings_) ui_view_snapshot_->set_with_settings(*settings_);
  resize_window();
}

DialogSnapshotParams::~DialogSnapshotParams() = default;

toolkit::ViewCombobox2* DialogSnapshotParams::combo_for_tag(long tag) const {
  switch (tag) {
    case kComboFormat: return ui_view_snapshot_->ui_combo_snapshot_format;
    case kComboDstFolderMode: return ui_view_snapshot_->ui_combo_snapshot_dst_folder_mode;
    case kComboScaleMode: return ui_view_snapshot_->ui_combo_snapshot_scale_mode;
    case kComboTimeMode: return ui_view_snapshot_->ui_combo_snapshot_time_mode;
    default: return nullptr;
  }
}

void DialogSnapshotParams::resize_window() {
  toolkit::BaseDialog2::resize_window();
  // The page is created partway through the constructor; a resize arriving earlier gets the base
  // layout alone.
  if (!ui_view_snapshot_) return;
  // The page stands inside the margins above the row of buttons, so it never covers them.
  const ui::Size content = content_size();
  // A margin is taken off on both sides: a content width of 600 leaves 580 for the page.
  ui_view_snapshot_->set_frame({kPageMargin, kPageMargin, content.width - 2 * kPageMargin,
                                get_height_without_btns() - 2 * kPageMargin});
  ui_view_snapshot_->resize_view();
}

void DialogSnapshotParams::act_btn_bottom_left_btn(std::uint64_t tag) {
  if (tag == kResetButtonTag)
    ui_view_snapshot_->reset_ui();
  else
    toolkit::log_console(toolkit::format_text("Unknown bottom left btn : %ld", static_cast<long>(tag)));
}

void DialogSnapshotParams::close_dialog_ok() {
  // Written before the base class ends the sheet, so whoever is told of the OK finds the new
  // settings in place.
  if (settings_) ui_view_snapshot_->edit_settings(*settings_);
  toolkit::BaseDialog2::close_dialog_ok();
}

void DialogSnapshotParams::ViewCombobox2_Clic(long tag_view,
                                              const std::shared_ptr<toolkit::DataSourceSubMenu>& data_source) {
  toolkit::ViewItemsSubMenu* popup = submenu_.open(content_view(), tag_view, data_source, this);
  // Without a popup the focus stays where it was.
  if (popup) make_first_responder(popup);
}

void DialogSnapshotParams::viewItemsSubMenuClose(toolkit::ViewItemsSubMenu* view, std::size_t index,
                                                 std::uint64_t) {
  // The list carries the tag of the combo box that opened it. It is read before the list is closed
  // at the end.
  const long tag = view->tag_view();
  if (toolkit::ViewCombobox2* combo = combo_for_tag(tag))
    combo->set_value(static_cast<std::int64_t>(index));
  else
    toolkit::log_console(toolkit::format_text("Unknown sender combo : %lu", static_cast<unsigned long>(tag)));
  // The page is refreshed and the list closed even for an unknown tag, so the popup cannot stay
  // open.
  ViewCombobox2_ValueChanged(tag);
  submenu_.close(view);
}

void DialogSnapshotParams::viewItemsSubMenuCancel(toolkit::ViewItemsSubMenu* view) { submenu_.close(view); }

// The tag is ignored because the page refreshes its parameters as a whole.
void DialogSnapshotParams::ViewCombobox2_ValueChanged(long) { ui_view_snapshot_->refresh_snapshot_params(); }

}  // namespace pelmo::tasks
