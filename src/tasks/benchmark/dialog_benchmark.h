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

#include "tasks/framework/process_task_delegate.h"
#include "tasks/progress/save_report.h"
#include "tasks/progress/view_progress_task.h"
#include "toolkit/dialogs/base_dialog2.h"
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
class TaskReportRelay;
class ViewBenchmarkLineResults;

class DialogBenchmark : public toolkit::BaseDialog2,
                        public UIProgressTaskDelegate,
                        public ProcessTaskMsgSendDelegate,
                        public toolkit::ViewCombobox2Delegate,
                        public toolkit::ViewItemsSubMenuDelegate {
 public:
  static constexpr long kComboTag = 10;

  // A 700 x 800 sheet; the detail level from the settings (which must outlive the dialog).
  explicit DialogBenchmark(GlobalSettings* settings);
  ~DialogBenchmark() override;

  void set_with_file(std::shared_ptr<FileToPlay> file) { file_ = std::move(file); }

  void resize_window() override;
  // Stops the benchmark, stores the detail level, then ends the sheet with OK.
  void close_dialog_ok() override;
  void act_btn_bottom_left_btn(std::uint64_t tag) override;
  void save_results();
  void start_process();
  void pause_process();
  void stop_process();

  void progressTask_clic_play(const std::string& uuid) override;
  void progressTask_clic_pause(const std::string& uuid) override;
  void progressTask_clic_stop(const std::string& uuid) override;
  void processTask_update_state(ProcessTaskState state, const std::string& sender) override;
  void processTask_update_progress(const ProgressTaskInfo& info, const std::string& sender) override;
  void processTask_have_new_logs(const std::vector<std::string>& lines, const std::string& sender) override;

  void ViewCombobox2_Clic(long tag, const std::shared_ptr<toolkit::DataSourceSubMenu>& data_source) override;
  void ViewCombobox2_ValueChanged(long tag) override;
  void viewItemsSubMenuClose(toolkit::ViewItemsSubMenu* view, std::size_t index, std::uint64_t data_src_tag) override;
  void viewItemsSubMenuCancel(toolkit::ViewItemsSubMenu* view) override;

  PlayerBenchmarkTask* task() const { return task_.get(); }
  const ReportMessages& messages() const { return messages_; }
  toolkit::ViewItemsSubMenu* ui_tmp_view_items_submenu() const { return presenter_.ui_tmp_view_items_submenu(); }

  // Parts, owned by the content view.
  toolkit::ViewLabel* ui_title_info = nullptr;
  ViewProgressTask* ui_progress_task = nullptr;
  toolkit::ViewCombobox2* ui_combo_ui_mode = nullptr;
  toolkit::ViewTextScrollable* ui_logs = nullptr;
  std::vector<ViewBenchmarkLineResults*> arr_line_results;  // the eight rows, in order

 private:
  void fill_results();

  std::shared_ptr<TaskReportRelay> relay_;
  std::unique_ptr<PlayerBenchmarkTask> task_;
  std::shared_ptr<FileToPlay> file_;
  GlobalSettings* glob_settings_;
  toolkit::SubMenuPresenter presenter_;
  ReportMessages messages_;
};

}  // namespace pelmo::tasks
