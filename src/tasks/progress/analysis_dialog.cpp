/*
 * Drives one analysis task from the buttons of a progress view and gathers what it says in a text
 * report. A click arrives through the progressTask_ callbacks, which start, pause or stop the
 * task; the task answers through the relay, whose calls land in the processTask_ callbacks and
 * update the progress view and the report. The task pointer decides what a press of the run button
 * means: null creates a task, anything else asks the existing one to go on.
 */
#include "tasks/progress/analysis_dialog.h"

#include <filesystem>
#include <utility>

#include "platform/base/log.h"
#include "tasks/framework/base_process_task.h"
#include "tasks/progress/task_report_relay.h"
#include "toolkit/text/view_text_scrollable.h"

namespace pelmo::tasks {

namespace {
constexpr std::uint64_t kSaveResultsTag = 1;
}

AnalysisDialog::AnalysisDialog(std::uint64_t width, std::uint64_t height, const std::string& title,
                               const std::string& progress_uuid, std::string report_suffix)
    : BaseDialog2(width, height),
      report_suffix_(std::move(report_suffix)),
      relay_(std::make_shared<TaskReportRelay>(this)) {
  set_title(title);
  create_ok_btn_with_name("Close");
  create_bottom_right_btn_with_name("Save results", kSaveResultsTag);
  ui_progress_task = new ViewProgressTask({0, 0, 260, 120}, progress_uuid);
  ui_progress_task->set_delegate_view(this);
  report_ = new toolkit::ViewTextScrollable({0, 0, 100, 80});
  report_->ui_text_view->set_text_name("Results");
  content_view()->add_subview(ui_progress_task);
  content_view()->add_subview(report_);
}

// The relay is detached first, so nothing the task reports during or after the stop reaches a
// dialog that is being destroyed.
AnalysisDialog::~AnalysisDialog() {
  relay_->detach();
  stop_process();
}

void AnalysisDialog::close_dialog_ok() {
  stop_process();
  store_settings();
  BaseDialog2::close_dialog_ok();
}

void AnalysisDialog::act_btn_bottom_left_btn(std::uint64_t tag) {
  if (tag == kSaveResultsTag) save_results();
}

void AnalysisDialog::save_results() {
  // The default name and the start folder both come from the movie's path, so an empty path is
  // refused just like an empty report.
  const std::string path = movie_path();
  if (!report_->have_text() || path.empty()) {
    log_line("No text");
    messages_.show(*this, "No results to save");
    return;
  }
  ui::SavePanelOptions options;
  options.default_name = report_default_name(path, report_suffix_);
  options.extension = "rtf";
  options.start_folder = std::filesystem::path(path).parent_path().string();
  save_rtf_through_panel(*this, report_->get_rtf_data(true), options, messages_);
}

void AnalysisDialog::start_process() {
  if (task_) {
    task_->ask_progress_state();
    return;
  }
  task_ = create_task();
  // After a failed creation the pointer is still null, so the next press tries to create the task
  // again.
  if (!task_) {
    report_->scroll_to_bottom();  // the reason it cannot start
    return;
  }
  // The delegate, the cleared values and the header come before the start, so the first reports
  // have a receiver and the task's lines land below the header.
  task_->set_delegateTask(relay_);
  ui_progress_task->reset();
  write_report_header();
  report_->scroll_to_bottom();
  task_->start_process();
}

void AnalysisDialog::pause_process() {
  if (task_) task_->ask_pause_state();
}

void AnalysisDialog::stop_process() {
  if (task_) task_->stop_process();
}

void AnalysisDialog::progressTask_clic_play(const std::string&) { start_process(); }
void AnalysisDialog::progressTask_clic_pause(const std::string&) { pause_process(); }
void AnalysisDialog::progressTask_clic_stop(const std::string&) { stop_process(); }

void AnalysisDialog::processTask_update_state(ProcessTaskState state, const std::string&) {
  ui_progress_task->set_state(state);
  if (state == ProcessTaskState_Ended) {
    // The results go in before report_the_end searches for their heading; the other way round, the
    // caret would fall back to the last paragraph.
    show_results();
    report_->scroll_to_bottom();
  }
  if (state == ProcessTaskState_Ended || state == ProcessTaskState_EndedWarning || state == ProcessTaskState_EndedError) {
    // From now on each new batch of lines places the caret again. A cancelled task does not set
    // this.
    ended_ = true;
    report_the_end();
  }
}

// The end is heard: the report takes the keys, its caret on the results' heading (else its
// last paragraph), where a screen reader starts reading; lines that come after the end move
// it on. The lines after the heading (the verdict) are its description, spoken with it.
void AnalysisDialog::report_the_end() {
  if (!report_->have_text()) return;
  if (!report_->ui_text_view->move_caret_to_last_line(results_heading())) report_->ui_text_view->move_caret_to_last_paragraph();
  report_->ui_text_view->describe_by_lines_after_caret();
  give_keyboard_focus(report_->ui_text_view);
}

void AnalysisDialog::processTask_update_progress(const ProgressTaskInfo& info, const std::string&) {
  ui_progress_task->set_progress(info);
}

void AnalysisDialog::processTask_have_new_logs(const std::vector<std::string>& lines, const std::string&) {
  if (lines.empty()) return;
  // The report follows the run: the newest lines stay in sight.
  report_->add_small_line_from_arr(lines, true);
  report_->scroll_to_bottom();
  if (ended_) report_the_end();
}

}  // namespace pelmo::tasks
