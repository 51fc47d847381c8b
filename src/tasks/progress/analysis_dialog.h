// AnalysisDialog: what the analysis sheets (file test, benchmark, loudness) share: the
// "Close" and "Save results" buttons, the task's progress block wired both ways (its
// buttons run, pause and cancel the task; the task's reports reach it through a relay),
// the report view, and saving the report as RTF beside the movie. A subclass builds its
// own parameters and rows, creates its task at the first press of the run button, and
// writes the report's header and results. The task runs once; closing the dialog (or
// destroying it) stops a running task, and one still in a read that hangs is left to end on
// its own, unheard: the dialog answers at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tasks/framework/process_task_delegate.h"
#include "tasks/progress/save_report.h"
#include "tasks/progress/view_progress_task.h"
#include "toolkit/dialogs/base_dialog2.h"

namespace pelmo::toolkit {
class ViewTextScrollable;
}

namespace pelmo::tasks {

class BaseProcessTask;
class TaskReportRelay;

class AnalysisDialog : public toolkit::BaseDialog2,
                       public UIProgressTaskDelegate,
                       public ProcessTaskMsgSendDelegate {
 public:
  ~AnalysisDialog() override;

  // Stops the task, stores the dialog's choices, then ends the sheet with OK.
  void close_dialog_ok() override;
  // Tag 1 ("Save results") saves the report; other tags are ignored.
  void act_btn_bottom_left_btn(std::uint64_t tag) override;
  // The report as RTF through the save panel, opening in the movie's folder. Without a
  // report or a movie: "No results to save"; a failed write: "Fail to save results : ...".
  void save_results();
  // The first call creates and starts the task; later ones resume it after a pause.
  void start_process();
  void pause_process();
  // Cancels the task; waits for its worker unless it is in a read that hangs.
  void stop_process();

  void progressTask_clic_play(const std::string& uuid) override;
  void progressTask_clic_pause(const std::string& uuid) override;
  void progressTask_clic_stop(const std::string& uuid) override;
  // The state goes to the progress view; a successful end (6) also shows the results.
  void processTask_update_state(ProcessTaskState state, const std::string& sender) override;
  void processTask_update_progress(const ProgressTaskInfo& info, const std::string& sender) override;
  // A non-empty batch of lines is appended to the report.
  void processTask_have_new_logs(const std::vector<std::string>& lines, const std::string& sender) override;

  const ReportMessages& messages() const { return messages_; }

  ViewProgressTask* ui_progress_task = nullptr;  // owned by the content view

 protected:
  // A width x height sheet titled `title`, with its buttons, the progress view (260 x 120,
  // `progress_uuid`) and the report view in the content view; the subclass places them.
  // `report_suffix` ends the default name of a saved report ("<movie>_<suffix>").
  AnalysisDialog(std::uint64_t width, std::uint64_t height, const std::string& title,
                 const std::string& progress_uuid, std::string report_suffix);

  toolkit::ViewTextScrollable* report_view() const { return report_; }  // owned by the content view
  BaseProcessTask* base_task() const { return task_.get(); }

  // The movie's path; empty without a movie.
  virtual std::string movie_path() const = 0;
  // The task of the first run, or null (having said why in the report) when there is
  // nothing to run.
  virtual std::unique_ptr<BaseProcessTask> create_task() = 0;
  // The report's lines written just before the task starts.
  virtual void write_report_header() = 0;
  // The task ended successfully: show its results.
  virtual void show_results() {}
  // The report's line that heads the results, where the caret goes at the end.
  virtual std::string results_heading() const { return "Results"; }
  // At "Close", once the task has stopped: keep the dialog's choices in the settings.
  virtual void store_settings() {}

 private:
  void report_the_end();

  std::string report_suffix_;
  bool ended_ = false;
  toolkit::ViewTextScrollable* report_ = nullptr;
  std::shared_ptr<TaskReportRelay> relay_;
  // Shared with its worker while it runs, so a stop can leave it to end on its own.
  std::shared_ptr<BaseProcessTask> task_;
  ReportMessages messages_;
};

}  // namespace pelmo::tasks
