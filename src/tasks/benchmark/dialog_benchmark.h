// DialogBenchmark: the benchmark's sheet: one sentence of explanation, a detail level
// (Basic, Advanced, Expert), the task's progress block, a table of result rows filled when
// the benchmark ended successfully, and a text report (shown at the Expert level) that can
// be saved as RTF. The task is created at the first run and runs once; closing the dialog
// (or destroying it) stops a running benchmark and waits for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tasks/progress/analysis_dialog.h"
#include "toolkit/menus/sub_menu_presenter.h"
#include "toolkit/menus/view_combobox2.h"

class FileToPlay;
class GlobalSettings;

namespace pelmo::toolkit {
class ViewLabel;
class ViewTextScrollable;
}  // namespace pelmo::toolkit

namespace pelmo::tasks {

class PlayerBenchmarkTask;
class ViewBenchmarkLineResults;

class DialogBenchmark : public AnalysisDialog,
                        public toolkit::ViewCombobox2Delegate,
                        public toolkit::ViewItemsSubMenuDelegate {
 public:
  static constexpr long kComboTag = 10;

  // A 700 x 800 sheet; the detail level from the settings (which must outlive the dialog).
  explicit DialogBenchmark(GlobalSettings* settings);

  void set_with_file(std::shared_ptr<FileToPlay> file) { file_ = std::move(file); }

  void resize_window() override;

  void ViewCombobox2_Clic(long tag, const std::shared_ptr<toolkit::DataSourceSubMenu>& data_source) override;
  void ViewCombobox2_ValueChanged(long tag) override;
  void viewItemsSubMenuClose(toolkit::ViewItemsSubMenu* view, std::size_t index, std::uint64_t data_src_tag) override;
  void viewItemsSubMenuCancel(toolkit::ViewItemsSubMenu* view) override;

  PlayerBenchmarkTask* task() const;
  toolkit::ViewItemsSubMenu* ui_tmp_view_items_submenu() const { return presenter_.ui_tmp_view_items_submenu(); }

  // Parts, owned by the content view.
  toolkit::ViewLabel* ui_title_info = nullptr;
  toolkit::ViewCombobox2* ui_combo_ui_mode = nullptr;
  toolkit::ViewTextScrollable* ui_logs = nullptr;
  std::vector<ViewBenchmarkLineResults*> arr_line_results;  // the eight rows, in order

 protected:
  std::string movie_path() const override;
  std::unique_ptr<BaseProcessTask> create_task() override;
  void write_report_header() override;
  // Fills the rows and the report's results from the task's measures.
  void show_results() override;
  // Stores the detail level.
  void store_settings() override;

 private:
  std::shared_ptr<FileToPlay> file_;
  GlobalSettings* glob_settings_;
  toolkit::SubMenuPresenter presenter_;
};

}  // namespace pelmo::tasks
