// The "Snapshot" page: format, destination folder, time naming, scaling, output size and
// JPEG quality of the snapshots. It enables only the controls the chosen modes use; its
// owner opens the combo boxes' pop-ups and calls refresh_snapshot_params after a choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/panel/view_prefs_page.h"
#include "toolkit/dialogs/view_choose_folder.h"
#include "toolkit/menus/view_combobox2.h"
#include "toolkit/numbers/view_spin_box_int.h"
#include "toolkit/numbers/view_spin_box_int_eval.h"
#include "toolkit/text/view_label.h"

namespace pelmo::prefs {

class ViewPrefsParamsSnapshot : public ViewPrefsPage {
 public:
  explicit ViewPrefsParamsSnapshot(ui::Rect frame);

  void create_ui() override;
  void set_with_settings(const GlobalSettings& settings) override;
  void edit_settings(GlobalSettings& settings) const override;
  void reset_ui() override;
  void resize_view() override;

  // Selects the item of a snapshot time mode (1 to 4); another value selects "Frames".
  void set_combo_time_mode(std::uint64_t mode);
  // The snapshot time mode of the selected item.
  std::uint64_t get_combo_time_mode() const;
  // Enables the controls that the chosen format, destination and scaling use.
  void refresh_snapshot_params();

  // Owned by the view tree; in page order.
  toolkit::ViewLabel* ui_lab_snapshot_format = nullptr;
  toolkit::ViewCombobox2* ui_combo_snapshot_format = nullptr;
  toolkit::ViewLabel* ui_lab_snapshot_dst_folder_mode = nullptr;
  toolkit::ViewCombobox2* ui_combo_snapshot_dst_folder_mode = nullptr;
  toolkit::ViewChooseFolder* ui_choose_fold_snapshot_dst = nullptr;
  toolkit::ViewLabel* ui_lab_snapshot_time_mode = nullptr;
  toolkit::ViewCombobox2* ui_combo_snapshot_time_mode = nullptr;
  toolkit::ViewLabel* ui_lab_snapshot_scale_mode = nullptr;
  toolkit::ViewCombobox2* ui_combo_snapshot_scale_mode = nullptr;
  toolkit::ViewLabel* ui_lab_snapshot_scale_width = nullptr;
  toolkit::ViewSpinBoxIntEval* ui_spinbox_snapshot_scale_width = nullptr;
  toolkit::ViewLabel* ui_lab_snapshot_scale_height = nullptr;
  toolkit::ViewSpinBoxIntEval* ui_spinbox_snapshot_scale_height = nullptr;
  toolkit::ViewLabel* ui_lab_snapshot_jpeg_qual = nullptr;
  toolkit::ViewSpinBoxInt* ui_spinbox_snapshot_jpeg_qual = nullptr;

 private:
  toolkit::ViewLabel* add_label(const std::string& text);
  toolkit::ViewCombobox2* add_combo(const std::vector<std::string>& items);
  // Sets the platform tooltips on the next turn of the main loop.
  template <class... Views>
  void set_tooltip_for_view(const std::string& text, Views*... views);
};

}  // namespace pelmo::prefs
