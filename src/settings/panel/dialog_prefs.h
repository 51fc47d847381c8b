// The floating preferences panel: five pages (User Interface, File warning, Import,
// Playback, Snapshot) stacked in a scroll container. Each showing fills the pages from
// the preferences; Save writes them back with the groups' open states and tells the
// delegate, which saves the file and applies them; Cancel writes nothing. The panel also
// owns every combo box of its pages: it opens their pop-ups and routes the choice back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "settings/global_settings.h"
#include "settings/panel/view_prefs_params_checkbox_page.h"
#include "settings/panel/view_prefs_params_snapshot.h"
#include "settings/panel/view_prefs_params_user_interface.h"
#include "settings/panel/view_prefs_params_warning.h"
#include "toolkit/containers/view_simple_scroll.h"
#include "toolkit/dialogs/base_non_modal_dialog.h"
#include "toolkit/menus/sub_menu_presenter.h"

namespace pelmo::prefs {

class DialogPrefs : public toolkit::BaseNonModalDialog,
                    public toolkit::ViewClosableParamsDelegate,
                    public toolkit::ViewCombobox2Delegate,
                    public toolkit::ViewItemsSubMenuDelegate {
 public:
  // The combo box tags of the pages.
  enum ComboTag : long {
    kComboUnitBitrate = 1,
    kComboUnitGpuBandwidth = 2,
    kComboUnitFilesize = 3,
    kComboSnapshotFormat = 4,
    kComboSnapshotDstFolderMode = 5,
    kComboSnapshotScaleMode = 6,
    kComboSnapshotTimeMode = 7,
    kComboBitrateUnits = 8,
  };

  DialogPrefs();

  // Shows the preferences in the pages and the open states saved with them. The panel
  // edits this object on Save; nothing (logged) keeps the pages as they are.
  void refresh_with_settings(std::shared_ptr<GlobalSettings> settings);
  // Save: the pages into the preferences, the open states, then the delegate.
  void call_delegate_close_ok() override;
  void resize_window() override;

  const std::shared_ptr<GlobalSettings>& settings() const { return settings_; }
  toolkit::ViewSimpleScroll* ui_view_settings() const { return ui_view_settings_; }
  ViewPrefsParamsUserInterface* ui_group_user_interface() const { return ui_group_user_interface_; }
  ViewPrefsParamsWarning* ui_group_warning() const { return ui_group_warning_; }
  ViewPrefsParamsImport* ui_group_import() const { return ui_group_import_; }
  ViewPrefsParamsPlayback* ui_group_playback() const { return ui_group_playback_; }
  ViewPrefsParamsSnapshot* ui_group_snapshot() const { return ui_group_snapshot_; }
  const std::vector<ViewPrefsPage*>& arr_all_groups() const { return arr_all_groups_; }
  toolkit::ViewItemsSubMenu* ui_tmp_view_items_submenu() const { return submenu_.ui_tmp_view_items_submenu(); }
  // The combo box of a tag, or null.
  toolkit::ViewCombobox2* combo_for_tag(long tag) const;

  // Group reports.
  void ViewClosableParams_OpenCloseGroup(long tag_view, bool new_state) override;
  void ViewClosableParams_ClicReset(long tag_view) override;
  void ViewClosableParams_OpenCloseAllGroup(long tag_view, bool new_state) override;
  // Combo box and pop-up reports.
  void ViewCombobox2_Clic(long tag_view, const std::shared_ptr<toolkit::DataSourceSubMenu>& data_source) override;
  void ViewCombobox2_ValueChanged(long tag_view) override;
  void viewItemsSubMenuClose(toolkit::ViewItemsSubMenu* view, std::size_t index, std::uint64_t data_src_tag) override;
  void viewItemsSubMenuCancel(toolkit::ViewItemsSubMenu* view) override;

 private:
  std::shared_ptr<GlobalSettings> settings_;
  // Owned by the view tree.
  toolkit::ViewSimpleScroll* ui_view_settings_ = nullptr;
  ViewPrefsParamsUserInterface* ui_group_user_interface_ = nullptr;
  ViewPrefsParamsWarning* ui_group_warning_ = nullptr;
  ViewPrefsParamsImport* ui_group_import_ = nullptr;
  ViewPrefsParamsPlayback* ui_group_playback_ = nullptr;
  ViewPrefsParamsSnapshot* ui_group_snapshot_ = nullptr;
  std::vector<ViewPrefsPage*> arr_all_groups_;
  toolkit::SubMenuPresenter submenu_;
};

}  // namespace pelmo::prefs
