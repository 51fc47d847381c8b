/*
 * Stacks the preference pages in a scroll view and moves values between them and one shared
 * settings object. refresh_with_settings must supply that object before Save has anything to write
 * into. A combo click opens a pop-up under the combo's tag; when the pop-up reports a choice, the
 * same tag leads back to the box to change and to the page that must react. Whatever can alter a
 * page's height ends in resize_window, which lays out the whole stack again.
 */
#include "settings/panel/dialog_prefs.h"

#include "toolkit/control/control_support.h"

namespace pelmo::prefs {
namespace {

constexpr std::uint64_t kPanelWidth = 700;
constexpr std::uint64_t kPanelHeight = 600;
constexpr double kMargin = 10;
// Height kept free under the scroll view for the Save and Cancel buttons.
constexpr double kButtonRowSpace = 45;
constexpr double kGroupSpacing = 5;
constexpr double kMinWidthLabel = 100;

}  // namespace

DialogPrefs::DialogPrefs()
    : BaseNonModalDialog(kPanelWidth, kPanelHeight, "Preferences", kStyleUtility) {
  ui_view_settings_ = new toolkit::ViewSimpleScroll({0, 0, 100, 100});
  content_view()->add_subview(ui_view_settings_);

  // Each tooltip goes to arr_btn_dialog.back(), the button just created, so a tooltip line must
  // directly follow its own create call.
  create_ok_btn_with_name("Save");
  arr_btn_dialog.back()->set_macos_tooltip("Save preferences and close");
  create_cancel_btn_with_name("Cancel");
  arr_btn_dialog.back()->set_macos_tooltip("Close preferences");

  const ui::Rect page_frame{0, 0, 100, 100};
  ui_group_user_interface_ = new ViewPrefsParamsUserInterface(page_frame);
  ui_group_warning_ = new ViewPrefsParamsWarning(page_frame);
  ui_group_import_ = new ViewPrefsParamsImport(page_frame);
  ui_group_playback_ = new ViewPrefsParamsPlayback(page_frame);
  ui_group_snapshot_ = new ViewPrefsParamsSnapshot(page_frame);

  // The identifier is the key under which a page's open state is stored, so renaming one loses the
  // state users have saved. The array order becomes the order of arr_all_groups_, and so the order
  // from top to bottom.
  struct PageSetup {
    ViewPrefsPage* page;
    const char* identifier;
    long tag;
    const char* reset_tooltip;
  };
  const PageSetup pages[] = {
      {ui_group_user_interface_, "prefs_user_interface", 1, "Reset User interface preferences parameters"},
      {ui_group_warning_, "prefs_warning", 2, "Reset warning preferences parameters"},
      {ui_group_import_, "prefs_import", 3, "Reset import preferences parameters"},
      {ui_group_playback_, "prefs_playback", 4, "Reset playback preferences parameters"},
      {ui_group_snapshot_, "prefs_snapshot", 5, "Reset snapshot preferences parameters"},
  };
  for (const PageSetup& p : pages) {
    p.page->set_close_state(false);
    p.page->set_min_width_label(kMinWidthLabel);
    p.page->set_group_identifier(p.identifier);
    p.page->set_tag_view(p.tag);
    p.page->set_delegate_group_view(this);
    p.page->ui_btn_reset()->set_macos_tooltip(p.reset_tooltip);
    ui_view_settings_->ui_content_view()->add_subview(p.page);
    arr_all_groups_.push_back(p.page);
  }
  // This runs after the pages are built because their constructors create the combo boxes. It
  // relies on the tags being contiguous from 1 to 8 and on combo_for_tag knowing each of them, as
  // the result is used without a null check.
  for (long tag = kComboUnitBitrate; tag <= kComboBitrateUnits; ++tag) {
    toolkit::ViewCombobox2* combo = combo_for_tag(tag);
    combo->set_tag_view(tag);
    combo->set_delegate_view(this);
  }
  resize_window();
}

// A new combo box needs a tag in the enum, a case here and a case in ViewCombobox2_ValueChanged.
toolkit::ViewCombobox2* DialogPrefs::combo_for_tag(long tag) const {
  switch (tag) {
    case kComboUnitBitrate: return ui_group_user_interface_->ui_combo_user_int_unit_bitrate;
    case kComboUnitGpuBandwidth: return ui_group_user_interface_->ui_combo_user_int_unit_gpu_bandwidth;
    case kComboUnitFilesize: return ui_group_user_interface_->ui_combo_user_int_unit_filesize;
    case kComboSnapshotFormat: return ui_group_snapshot_->ui_combo_snapshot_format;
    case kComboSnapshotDstFolderMode: return ui_group_snapshot_->ui_combo_snapshot_dst_folder_mode;
    case kComboSnapshotScaleMode: return ui_group_snapshot_->ui_combo_snapshot_scale_mode;
    case kComboSnapshotTimeMode: return ui_group_snapshot_->ui_combo_snapshot_time_mode;
    case kComboBitrateUnits: return ui_group_warning_->ui_high_bitrate_set->ui_combo_bitrate_units();
    default: return nullptr;
  }
}

void DialogPrefs::refresh_with_settings(std::shared_ptr<GlobalSettings> settings) {
  if (!settings) {
    toolkit::log_console("Error : no settings at refresh");
    return;
  }
  settings_ = std::move(settings);
  for (ViewPrefsPage* page : arr_all_groups_) page->set_with_settings(*settings_);
  for (ViewPrefsPage* page : arr_all_groups_) {
    // A page with no stored state keeps the one it has, so the false passed as default is not what
    // decides here.
    const std::string& id = page->group_identifier();
    // The stored value is true for an open group.
    if (settings_->have_ui_bool_state(id)) page->set_close_state(!settings_->get_ui_bool_state(id, false));
  }
  // Open states may have changed above, so the heights are measured again.
  resize_window();
}

void DialogPrefs::call_delegate_close_ok() {
  // Save before any settings were given has nothing to write into; the delegate is
  // still told, as for any Save.
  if (settings_) {
    for (ViewPrefsPage* page : arr_all_groups_) page->edit_settings(*settings_);
    for (ViewPrefsPage* page : arr_all_groups_) {
      if (page->group_identifier().empty()) {
        toolkit::log_console("Unset group identifier, for settings save");
        continue;
      }
      // Inverted to match refresh_with_settings: a closed page is stored as false and read back as
      // closed.
      settings_->set_ui_bool_state(!page->close_state(), page->group_identifier());
    }
  }
  // Comes last so that the delegate finds the settings already updated.
  BaseNonModalDialog::call_delegate_close_ok();
}

void DialogPrefs::resize_window() {
  BaseNonModalDialog::resize_window();
  const ui::Rect bounds = content_view()->bounds();
  const double w = bounds.width - 2 * kMargin;
  // A content view of 700 x 600 gives a scroll view of 680 x 545: 10 off each side, then 10 and 45
  // off the height.
  ui_view_settings_->set_frame({kMargin, kMargin, w, bounds.height - kMargin - kButtonRowSpace});

  double y = kGroupSpacing;
  // total leaves out the first gap that y starts with, yet ends exactly at the last page's lower
  // edge. Heights 100 and 50 put pages at 5 to 105 and 110 to 160, and total is 105 + 55 = 160.
  double total = 0;
  for (ViewPrefsPage* page : arr_all_groups_) {
    const double h = page->get_need_height_for_width(w);
    page->set_frame({0, y, w, h});
    page->resize_view();
    y += h + kGroupSpacing;
    total += h + kGroupSpacing;
  }
  ui_view_settings_->set_size_content_view({w, total});
  ui_view_settings_->resize_view();
}

// One page changing height moves those below it, so the whole stack is laid out again whichever
// page reports.
void DialogPrefs::ViewClosableParams_OpenCloseGroup(long, bool) { resize_window(); }

void DialogPrefs::ViewClosableParams_ClicReset(long) {
  // The page has already put its own controls back.
}

// The states are set first, so a single layout pass serves all pages.
void DialogPrefs::ViewClosableParams_OpenCloseAllGroup(long, bool new_state) {
  for (ViewPrefsPage* page : arr_all_groups_) page->set_close_state(new_state);
  resize_window();
}

void DialogPrefs::ViewCombobox2_Clic(long tag_view, const std::shared_ptr<toolkit::DataSourceSubMenu>& data_source) {
  // The combo's tag is handed to the pop-up, which is how viewItemsSubMenuClose later knows whose
  // choice it holds.
  toolkit::ViewItemsSubMenu* popup = submenu_.open(content_view(), tag_view, data_source, this);
  if (popup) make_first_responder(popup);
}

// The choice is written to the combo box before ViewCombobox2_ValueChanged runs, because the pages
// read the new value from the box. The pop-up is closed last, also when the tag is unknown.
void DialogPrefs::viewItemsSubMenuClose(toolkit::ViewItemsSubMenu* view, std::size_t index, std::uint64_t) {
  const long tag = view->tag_view();
  if (toolkit::ViewCombobox2* combo = combo_for_tag(tag))
    combo->set_value(std::int64_t(index));
  else
    toolkit::log_console(toolkit::format_text("Unknown sender combo : %lu", (unsigned long)tag));
  ViewCombobox2_ValueChanged(tag);
  submenu_.close(view);
}

void DialogPrefs::viewItemsSubMenuCancel(toolkit::ViewItemsSubMenu* view) { submenu_.close(view); }

void DialogPrefs::ViewCombobox2_ValueChanged(long tag_view) {
  switch (tag_view) {
    // No other control on the page depends on the display units, so there is nothing to refresh;
    // the choice is read at Save.
    case kComboUnitBitrate:
    case kComboUnitGpuBandwidth:
    case kComboUnitFilesize:
      break;
    case kComboSnapshotFormat:
    case kComboSnapshotDstFolderMode:
    case kComboSnapshotScaleMode:
    case kComboSnapshotTimeMode:
      ui_group_snapshot_->refresh_snapshot_params();
      break;
    case kComboBitrateUnits:
      ui_group_warning_->ui_high_bitrate_set->refresh_from_combo();
      break;
    default:
      toolkit::log_console(toolkit::format_text("Unknown combo sender : %lu", (unsigned long)tag_view));
  }
}

}  // namespace pelmo::prefs
