// DialogAnalyse: the "File test" sheet: one option (whether chunk-count differences are
// reported), the task's progress block and the report, which can be saved as RTF. The
// file test task is created at the first press of the run button and runs once; closing
// the dialog (or destroying it) stops a running test and waits for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tasks/progress/analysis_dialog.h"

class AllAudioSrcTracks;
class FileToPlay;
class GlobalSettings;

namespace pelmo::toolkit {
class ViewCheckbox;
class ViewLabel;
class ViewTextScrollable;
}  // namespace pelmo::toolkit

namespace pelmo::tasks {

class TestHapFileProcessTask;

inline constexpr const char* kFileTestWarnChunksStateKey = "ui_file_test_warn_chunks_state";

class DialogAnalyse : public AnalysisDialog {
 public:
  // A 600 x 550 sheet with its content built; no task.
  DialogAnalyse();

  // Called once before the sheet shows: the option from the settings, and the lines
  // about the movie (variable rate, parser warnings, size not a multiple of 4). The
  // sound tracks are not used. `settings` must outlive the dialog.
  void set_file_play(std::shared_ptr<FileToPlay> file, std::shared_ptr<AllAudioSrcTracks> audio_tracks,
                     GlobalSettings* settings);

  // Counts the lines, then appends them to the report.
  void processTask_have_new_logs(const std::vector<std::string>& lines, const std::string& sender) override;

  TestHapFileProcessTask* test_task() const;

  // Parts, owned by the content view.
  toolkit::ViewLabel* ui_title_results = nullptr;
  toolkit::ViewTextScrollable* ui_text_results = nullptr;
  std::uint64_t nextIndexLog = 0;  // log lines received from the task
  toolkit::ViewLabel* ui_title = nullptr;
  toolkit::ViewLabel* ui_lab_settings = nullptr;
  toolkit::ViewCheckbox* ui_cb_warn_inconsistent_chunk_count = nullptr;

 protected:
  std::string movie_path() const override;
  std::unique_ptr<BaseProcessTask> create_task() override;
  void write_report_header() override;
  void store_settings() override;
  std::string results_heading() const override { return "Global results :"; }

 private:
  void init_ui();

  std::shared_ptr<FileToPlay> video_file_;
  GlobalSettings* settings_ = nullptr;
};

}  // namespace pelmo::tasks
