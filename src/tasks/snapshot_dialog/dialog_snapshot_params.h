// DialogSnapshotParams: a sheet that edits the snapshot settings without the preferences
// panel. Its content is the preferences' Snapshot page; "Save" writes the page into the
// settings, "Cancel" leaves them as they were, "Reset" puts the page's controls back to
// their defaults. The dialog writes no preferences file: the changed settings reach it at
// the next save of the preferences.
//
//   auto dialog = DialogSnapshotParams::init_dialog_with_settings(settings);
//   main_window.begin_sheet(dialog.get(), [](int) {});
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "settings/global_settings.h"
#include "toolkit/dialogs/base_dialog2.h"
#include "toolkit/menus/sub_menu_presenter.h"
#include "toolkit/menus/view_combobox2.h"
#include "toolkit/menus/view_items_sub_menu.h"

namespace pelmo::prefs {
class ViewPrefsParamsSnapshot;
}

namespace pelmo::tasks {

class DialogSnapshotParams : public toolkit::BaseDialog2,
                             public toolkit::ViewCombobox2Delegate,
                             public toolkit::ViewItemsSubMenuDelegate {
 public:
  // The tags the page's combo boxes get, by which a chosen item finds its combo box.
  enum ComboTag : long {
    kComboFormat = 4,
    kComboDstFolderMode = 5,
    kComboScaleMode = 6,
    kComboTimeMode = 7,
  };
  // The tag of the "Reset" button.
  static constexpr std::uint64_t kResetButtonTag = 1;

  // The dialog over `settings`, its page filled from them. Never null.
  static std::unique_ptr<DialogSnapshotParams> init_dialog_with_settings(std::shared_ptr<GlobalSettings> settings);
  ~DialogSnapshotParams() override;

  void resize_window() override;
  void act_btn_bottom_left_btn(std::uint64_t tag) override;
  // Writes the page into the settings, then ends the sheet with OK.
  void close_dialog_ok() override;

  // ---- combo boxes and their item lists
  void ViewCombobox2_Clic(long tag_view, const std::shared_ptr<toolkit::DataSourceSubMenu>& data_source) override;
  void ViewCombobox2_ValueChanged(long tag_view) override;
  void viewItemsSubMenuClose(toolkit::ViewItemsSubMenu* view, std::size_t index, std::uint64_t data_src_tag) override;
  void viewItemsSubMenuCancel(toolkit::ViewItemsSubMenu* view) override;

  // ---- fields
  const std::shared_ptr<GlobalSettings>& settings() const { return settings_; }
  prefs::ViewPrefsParamsSnapshot* ui_view_snapshot() const { return ui_view_snapshot_; }
  // The item list open over the dialog, or null.
  toolkit::ViewItemsSubMenu* ui_tmp_view_items_submenu() const { return submenu_.ui_tmp_view_items_submenu(); }
  // The page's combo box of a tag above, or null.
  toolkit::ViewCombobox2* combo_for_tag(long tag) const;

 private:
  explicit DialogSnapshotParams(std::shared_ptr<GlobalSettings> settings);

  std::shared_ptr<GlobalSettings> settings_;
  prefs::ViewPrefsParamsSnapshot* ui_view_snapshot_ = nullptr;
  toolkit::SubMenuPresenter submenu_;
};

}  // namespace pelmo::tasks
