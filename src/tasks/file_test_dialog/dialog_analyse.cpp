/*
 * Builds the file test sheet and links its checkbox, settings and report to a
 * TestHapFileProcessTask. set_file_play() has to come before create_task(), since it stores the
 * movie that the task receives and loads the checkbox state that the task copies. Log lines coming
 * back from the task are counted here and then handed to the base dialog.
 */
#include "tasks/file_test_dialog/dialog_analyse.h"

#include "platform/base/log.h"
#include "playback/file/file_to_play.h"
#include "settings/global_settings.h"
#include "tasks/file_test/test_hap_file_process_task.h"
#include "toolkit/buttons/view_checkbox.h"
#include "toolkit/text/view_label.h"
#include "toolkit/text/view_text_scrollable.h"

namespace pelmo::tasks {

DialogAnalyse::DialogAnalyse() : AnalysisDialog(600, 550, "File test", "NoUUID", "TestReport.rtf") { init_ui(); }

void DialogAnalyse::init_ui() {
  ui::View* content = content_view();
  const double w = content->bounds().width, h = content->bounds().height;

  ui_title = new toolkit::ViewLabel({10, 10, 80, 20}, "File test", 1);
  ui_lab_settings = new toolkit::ViewLabel({10, 40, 80, 20}, "Parameters :", 2);
  ui_cb_warn_inconsistent_chunk_count =
      new toolkit::ViewCheckbox({10, 70, 250, 20}, "Warn inconsistent chunk count", 10, 1);
  ui_cb_warn_inconsistent_chunk_count->set_macos_tooltip("If checked, log frame who have different chunk count");
  ui_progress_task->set_frame({10, 100, 260, 120});
  ui_title_results = new toolkit::ViewLabel({10, 240, 80, 20}, "Results :", 2);
  // The report starts at 270 and this height leaves 45 free below it: a content height of 550
  // gives 235. Below 335 the floor of 20 applies.
  double report_h = h - 315;
  if (report_h < 20) {
    report_h = 20;
    log_line("Invalid height dialog");
  }
  ui_text_results = report_view();
  ui_text_results->set_frame({10, 270, w - 20, report_h});
  ui_text_results->clear_content();
  // The progress block and the report view are not in this list: they come from the base class and
  // are only given their frames here.
  for (ui::View* v : std::initializer_list<ui::View*>{ui_title, ui_lab_settings, ui_cb_warn_inconsistent_chunk_count,
                                                       ui_title_results})
    content->add_subview(v);
  ui_text_results->resize_view();
  resize_window();
}

void DialogAnalyse::set_file_play(std::shared_ptr<FileToPlay> file, std::shared_ptr<AllAudioSrcTracks>,
                                  GlobalSettings* settings) {
  settings_ = settings;
  if (settings_)
    ui_cb_warn_inconsistent_chunk_count->set_checked_state(settings_->get_ui_bool_state(kFileTestWarnChunksStateKey, true));
  // Leaves video_file_ as it was, so with no earlier movie movie_path() stays empty.
  if (!file) {
    ui_text_results->add_main_line("No file Load.\n", false);
    return;
  }
  video_file_ = std::move(file);
  std::vector<std::string> lines;
  // Dropped and duplicate frame counts are reported only for a variable rate, and only when they
  // are not 0.
  if (video_file_->is_variable_fps()) {
    lines.push_back("WARNING : Variable fps");
    const Mov_Demuxer* demuxer = video_file_->get_mov_demuxer_p();
    if (demuxer->nb_drop_video_frames != 0)
      lines.push_back("Frames drop : " + std::to_string(demuxer->nb_drop_video_frames));
    if (demuxer->nb_duplicate_video_frames != 0)
      lines.push_back("Frames duplicate : " + std::to_string(demuxer->nb_duplicate_video_frames));
  }
  const std::vector<std::string> warnings = video_file_->get_mov_parser_warning();
  if (!warnings.empty()) {
    lines.push_back("Mov error :");
    for (const std::string& warning : warnings) lines.push_back("    " + warning);
  }
  if (!video_file_->is_multiple_4()) lines.push_back("WARNING : Not multiple 4 resolution");
  // A movie with nothing to point out adds no text, not even the blank separator line.
  if (lines.empty()) return;
  lines.push_back("");
  ui_text_results->add_small_line_from_arr(lines, true);
}

TestHapFileProcessTask* DialogAnalyse::test_task() const {
  // The unchecked cast relies on create_task() making no other kind of task; a null task stays
  // null.
  return static_cast<TestHapFileProcessTask*>(base_task());
}

void DialogAnalyse::store_settings() {
  if (settings_)
    settings_->set_ui_bool_state(ui_cb_warn_inconsistent_chunk_count->is_checked(), kFileTestWarnChunksStateKey);
}

std::string DialogAnalyse::movie_path() const { return video_file_ ? video_file_->get_filepath() : std::string(); }

std::unique_ptr<BaseProcessTask> DialogAnalyse::create_task() {
  auto task = std::make_unique<TestHapFileProcessTask>(video_file_);
  // The option is copied when the task is created, so a later click on the checkbox does not reach
  // that task.
  task->set_warn_inconsistent_chunk(ui_cb_warn_inconsistent_chunk_count->is_checked());
  return task;
}

void DialogAnalyse::write_report_header() { ui_text_results->add_main_line("Video frames Test :\n\n", false); }

void DialogAnalyse::processTask_have_new_logs(const std::vector<std::string>& lines, const std::string& sender) {
  nextIndexLog += lines.size();
  AnalysisDialog::processTask_have_new_logs(lines, sender);
}

}  // namespace pelmo::tasks
