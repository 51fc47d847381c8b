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

class PlayerAudioAnalyseTask;
class ViewAudioAnalyseResults;

inline constexpr const char* kAudioAnalyseUseInOutRangeKey = "ui_audio_analyse_use_in_out_range";

class DialogAudioAnalyse : public AnalysisDialog {
 public:
  // A 700 x 800 sheet; `settings` must outlive the dialog.
  explicit DialogAudioAnalyse(GlobalSettings* settings);

  // Stores the movie and the sound sources and builds the rows of their output layout.
  void set_with_file(std::shared_ptr<FileToPlay> file, std::shared_ptr<AllAudioSrcTracks> audio_tracks);
  // The player's in and out points (-1 when not set); with neither set the range
  // checkbox is unchecked and disabled.
  void set_in_point(std::int32_t in_point, std::int32_t out_point);

  void resize_window() override;

  PlayerAudioAnalyseTask* task() const;
  std::int32_t in_point() const { return in_point_; }
  std::int32_t out_point() const { return out_point_; }

  // Parts, owned by the content view.
  toolkit::ViewCheckbox* ui_cb_use_in_out_range = nullptr;
  toolkit::ViewLabel* ui_lab_results = nullptr;
  toolkit::ViewLabel* ui_lab_loudness = nullptr;
  std::vector<ViewAudioAnalyseResults*> arr_results_loudness;
  toolkit::ViewLabel* ui_lab_true_peak = nullptr;
  std::vector<ViewAudioAnalyseResults*> arr_results_true_peak;
  toolkit::ViewTextScrollable* ui_logs = nullptr;

 protected:
  std::string movie_path() const override;
  // Null (saying so in the report) without a movie or sound sources.
  std::unique_ptr<BaseProcessTask> create_task() override;
  void write_report_header() override;
  // Fills the rows and the report's results from the task's measures.
  void show_results() override;
  // Stores the range choice, only when the owner gave an in or out point.
  void store_settings() override;

 private:
  std::int32_t in_point_ = -1, out_point_ = -1;
  std::shared_ptr<FileToPlay> file_;
  std::shared_ptr<AllAudioSrcTracks> audio_tracks_;
  GlobalSettings* glob_settings_;
};

}  // namespace pelmo::tasks
