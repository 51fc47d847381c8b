// DialogAnalyse: the "File test" sheet: one option (whether chunk-count differences are
// reported), the task's progress block and the report, which can be saved as RTF. The
// file test task is created at the first press of the run button and runs once; closing
// the dialog (or destroying it) stops a running test and waits for it.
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

class TaskReportRelay;
class TestHapFileProcessTask;

inline constexpr const char* kFileTestWarnChunksStateKey = "ui_file_test_warn_chunks_state";

class DialogAnalyse : public toolkit::BaseDialog2,
                      public UIProgressTaskDelegate,
                      public ProcessTaskMsgSendDelegate {
 public:
  // A 600 x 550 sheet with its content built; no task.
  DialogAnalyse();
  ~DialogAnalyse() override;

  // Called once before the sheet shows: the option from the settings, and the lines
  // about the movie (variable rate, parser warnings, size not a multiple of 4). The
  // sound tracks are not used. `settings` must outlive the dialog.
  void set_file_play(std::shared_ptr<FileToPlay> file, std::shared_ptr<AllAudioSrcTracks> audio_tracks,
                     GlobalSettings* settings);

  // Stores the option, stops the test, then ends the sheet with OK.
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

  TestHapFileProcessTask* test_task() const { return test_task_.get(); }
  const ReportMessages& messages() const { return messages_; }

  // Parts, owned by the content view.
  toolkit::ViewLabel* ui_title_results = nullptr;
  toolkit::ViewTextScrollable* ui_text_results = nullptr;
  std::uint64_t nextIndexLog = 0;  // log lines received from the task
  toolkit::ViewLabel* ui_title = nullptr;
  toolkit::ViewLabel* ui_lab_settings = nullptr;
  toolkit::ViewCheckbox* ui_cb_warn_inconsistent_chunk_count = nullptr;
  ViewProgressTask* ui_progress_task = nullptr;

 private:
  void init_ui();

  std::shared_ptr<TaskReportRelay> relay_;
  std::unique_ptr<TestHapFileProcessTask> test_task_;
  std::shared_ptr<FileToPlay> video_file_;
  GlobalSettings* settings_ = nullptr;
  ReportMessages messages_;
};

}  // namespace pelmo::tasks
