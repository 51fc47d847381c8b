// DialogAudioAnalyse: the loudness analysis' sheet: whether to keep to the player's in/out
// range, the task's progress block, one integrated loudness row per measurement state and
// one true-peak row per output channel (filled when the analysis ended successfully), and
// a report that can be saved as RTF. The task is created at the first start and runs
// once; closing the dialog (or destroying it) stops a running analysis and waits for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tasks/framework/process_task_delegate.h"
#include "tasks/progress/save_report.h"
#include "tasks/progress/view_progress_task.h"
#include "toolkit/dialogs/base_dialog2.h"

class AllAudioSrcTracks;
class FileToPlay;
class GlobalSettings;

namespace pelmo::toolkit {
class ViewCheckbox;
class ViewLabel;
class ViewTextScrollable;
}  // namespace pelmo::toolkit

namespace pelmo::tasks {

class PlayerAudioAnalyseTask;
class TaskReportRelay;
class ViewAudioAnalyseResults;

inline constexpr const char* kAudioAnalyseUseInOutRangeKey = "ui_audio_analyse_use_in_out_range";

class DialogAudioAnalyse : public toolkit::BaseDialog2,
                           public UIProgressTaskDelegate,
                           public ProcessTaskMsgSendDelegate {
 public:
  // A 700 x 800 sheet; `settings` must outlive the dialog.
  explicit DialogAudioAnalyse(GlobalSettings* settings);
  ~DialogAudioAnalyse() override;

  // Stores the movie and the sound sources and builds the rows of their output layout.
  void set_with_file(std::shared_ptr<FileToPlay> file, std::shared_ptr<AllAudioSrcTracks> audio_tracks);
  // The player's in and out points (-1 when not set); with neither set the range
  // checkbox is unchecked and disabled.
  void set_in_point(std::int32_t in_point, std::int32_t out_point);

  void resize_window() override;
  // Stops the analysis, stores the range choice (only when a point was given), then
  // ends the sheet with OK.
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

  PlayerAudioAnalyseTask* task() const { return task_.get(); }
  const ReportMessages& messages() const { return messages_; }
  std::int32_t in_point() const { return in_point_; }
  std::int32_t out_point() const { return out_point_; }

  // Parts, owned by the content view.
  toolkit::ViewCheckbox* ui_cb_use_in_out_range = nullptr;
  ViewProgressTask* ui_progress_task = nullptr;
  toolkit::ViewLabel* ui_lab_results = nullptr;
  toolkit::ViewLabel* ui_lab_loudness = nullptr;
  std::vector<ViewAudioAnalyseResults*> arr_results_loudness;
  toolkit::ViewLabel* ui_lab_true_peak = nullptr;
  std::vector<ViewAudioAnalyseResults*> arr_results_true_peak;
  toolkit::ViewTextScrollable* ui_logs = nullptr;

 private:
  void show_results();

  std::int32_t in_point_ = -1, out_point_ = -1;
  std::shared_ptr<TaskReportRelay> relay_;
  std::unique_ptr<PlayerAudioAnalyseTask> task_;
  std::shared_ptr<FileToPlay> file_;
  std::shared_ptr<AllAudioSrcTracks> audio_tracks_;
  GlobalSettings* glob_settings_;
  ReportMessages messages_;
};

}  // namespace pelmo::tasks
