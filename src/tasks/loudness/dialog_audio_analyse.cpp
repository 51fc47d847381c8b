/*
 * Drives the loudness sheet from the chosen file and tracks to the measured rows and the text
 * report. Setting the file builds one row per measurement for the output layout, and the task is
 * later created from that same file, those tracks and the in/out points. When results are shown,
 * measures are paired with rows purely by index, so the row order must follow the order of the
 * analyser's values. The pointers to rows and labels are borrowed from the content view.
 */
#include "tasks/loudness/dialog_audio_analyse.h"

#include <cmath>

#include "playback/audio/all_audio_src_tracks.h"
#include "playback/file/file_to_play.h"
#include "settings/global_settings.h"
#include "tasks/loudness/loudness_result_texts.h"
#include "tasks/loudness/player_audio_analyse_task.h"
#include "tasks/loudness/view_audio_analyse_results.h"
#include "toolkit/buttons/view_checkbox.h"
#include "toolkit/text/view_label.h"
#include "toolkit/text/view_text_scrollable.h"

namespace pelmo::tasks {

DialogAudioAnalyse::DialogAudioAnalyse(GlobalSettings* settings)
    : AnalysisDialog(700, 800, "Audio Analyse", "", "AudioAnalyse.rtf"), glob_settings_(settings) {
  ui::View* content = content_view();

  ui_cb_use_in_out_range = new toolkit::ViewCheckbox({0, 0, 150, 25}, "Use In/Out Range", 10, 1);
  // Without a settings object the box starts checked.
  ui_cb_use_in_out_range->set_checked_state(
      glob_settings_ ? glob_settings_->get_ui_bool_state(kAudioAnalyseUseInOutRangeKey, true) : true);
  ui_lab_results = new toolkit::ViewLabel({0, 0, 150, 25}, "Results :", 8);
  ui_lab_loudness = new toolkit::ViewLabel({0, 0, 150, 25}, "Integrated Loudness :", 5);
  ui_lab_true_peak = new toolkit::ViewLabel({0, 0, 150, 25}, "True Peaks :", 5);
  for (ui::View* v :
       std::initializer_list<ui::View*>{ui_cb_use_in_out_range, ui_lab_results, ui_lab_loudness, ui_lab_true_peak})
    content->add_subview(v);
  // Set after the other parts exist, because resize_window takes a null ui_logs to mean that they
  // can't be placed yet.
  ui_logs = report_view();
  resize_window();
}

PlayerAudioAnalyseTask* DialogAudioAnalyse::task() const {
  // The cast holds because create_task makes no other kind of task; a null base task stays null.
  return static_cast<PlayerAudioAnalyseTask*>(base_task());
}

void DialogAudioAnalyse::set_with_file(std::shared_ptr<FileToPlay> file,
                                       std::shared_ptr<AllAudioSrcTracks> audio_tracks) {
  file_ = std::move(file);
  audio_tracks_ = std::move(audio_tracks);
  // The old rows belong to the former layout and must leave the view before the lists forget them,
  // or they would stay on screen with nothing to move or fill them.
  for (ViewAudioAnalyseResults* row : arr_results_loudness) row->remove_from_superview();
  for (ViewAudioAnalyseResults* row : arr_results_true_peak) row->remove_from_superview();
  arr_results_loudness.clear();
  arr_results_true_peak.clear();
  // Without tracks the rows are those of stereo: one unnamed loudness row and the peaks "L" and
  // "R".
  const uint32_t layout = audio_tracks_ ? audio_tracks_->get_out_layout() : AUDIO_LAYOUT_STEREO;
  const LoudnessRows rows = loudness_rows_for_layout(layout);
  const auto add_rows = [&](const std::vector<std::string>& names, LoudnessRowMode mode,
                            std::vector<ViewAudioAnalyseResults*>& out) {
    for (const std::string& name : names) {
      auto* row = new ViewAudioAnalyseResults({0, 0, 150, 25}, mode);
      row->set_track_name(name);
      content_view()->add_subview(row);
      out.push_back(row);
    }
  };
  add_rows(rows.loudness, LOUDNESS_ROW_LOUDNESS, arr_results_loudness);
  add_rows(rows.true_peak, LOUDNESS_ROW_TRUE_PEAK, arr_results_true_peak);
  // The number of rows sets both the positions and the minimum height, so the layout has to be
  // redone here.
  resize_window();
}

void DialogAudioAnalyse::set_in_point(std::int32_t in_point, std::int32_t out_point) {
  in_point_ = in_point;
  out_point_ = out_point;
  if (in_point == -1 && out_point == -1) {
    ui_cb_use_in_out_range->set_checked_state(false);
    ui_cb_use_in_out_range->disable();
  }
}

void DialogAudioAnalyse::resize_window() {
  BaseDialog2::resize_window();
  if (!ui_logs) return;  // still building
  const ui::Rect content = content_view()->bounds();
  const double w = content.width, h = content.height;
  ui_cb_use_in_out_range->set_frame({20, 25, w - 40, 25});
  ui_cb_use_in_out_range->resize_content();
  const ui::Rect progress = ui_progress_task->frame();
  ui_progress_task->set_frame({50, 60, progress.width, progress.height});
  // Everything below is stacked from the progress block's own height, so a taller block pushes the
  // rows down.
  double y = 60 + progress.height + 5;
  ui_lab_results->set_frame({20, y, w - 40, 25});
  y += 30;
  ui_lab_loudness->set_frame({20, y, w - 40, 25});
  for (ViewAudioAnalyseResults* row : arr_results_loudness) {
    y += 30;
    // Rows are indented to 70 and end at w - 20, in line with the right edge of the labels.
    row->set_frame({70, y, w - 90, 25});
    row->resize_view();
  }
  y += 30;
  ui_lab_true_peak->set_frame({20, y, w - 40, 25});
  for (ViewAudioAnalyseResults* row : arr_results_true_peak) {
    y += 30;
    row->set_frame({70, y, w - 90, 25});
    row->resize_view();
  }
  // For stereo with a progress block of height P, y is now 265 + P: 65 + P at the start, 150 for
  // two labels and three rows, and 50 here. The minimum content height becomes 435 + P, leaving
  // 100 for the report and 70 below it.
  y += 30 + 20;
  // On a small screen the report may be shorter, down to 100 points.
  set_content_min_layout_size({0, y + 100 + 70});
  ui_logs->set_frame({10, y, w - 20, h - y - 70});
  ui_logs->resize_view();
}

void DialogAudioAnalyse::store_settings() {
  // With neither point set, set_in_point has unchecked the box itself; storing that would
  // overwrite the user's earlier choice.
  if (glob_settings_ && (in_point_ != -1 || out_point_ != -1))
    glob_settings_->set_ui_bool_state(ui_cb_use_in_out_range->is_checked(), kAudioAnalyseUseInOutRangeKey);
}

std::string DialogAudioAnalyse::movie_path() const { return file_ ? file_->get_filepath() : std::string(); }

std::unique_ptr<BaseProcessTask> DialogAudioAnalyse::create_task() {
  if (!file_ || !audio_tracks_) {
    ui_logs->add_main_line("No input file, or no audio tracks\n\n", false);
    return nullptr;
  }
  const bool use_range = ui_cb_use_in_out_range->is_checked();
  // An unchecked box passes -1 for both points, the value for "not set". The three flags request
  // the silence test, the true peaks and the loudness, all of which show_results reads.
  return std::make_unique<PlayerAudioAnalyseTask>(file_, audio_tracks_, use_range ? in_point_ : -1,
                                                  use_range ? out_point_ : -1, true, true, true);
}

void DialogAudioAnalyse::write_report_header() {
  ui_logs->add_main_line("Audio analyse\n\n", false);
  // Both pointers must be set here, which is the condition create_task tests before it makes a
  // task.
  ui_logs->add_small_line_from_arr(
      {"Filepath : " + file_->get_filepath(),
       std::string("Audio Layout : ") + all_audio_src_tracks_layout_name(audio_tracks_->get_out_layout())},
      true);
}

void DialogAudioAnalyse::show_results() {
  PlayerAudioAnalyseTask* analysis = task();
  if (!analysis) return;
  ui_logs->add_main_line("\nResults", true);
  const bool all_silent = analysis->get_results_is_all_silent_track();
  // The sizes are fixed by the getters, which write 2 and 8 values whatever the layout.
  double loudness[2] = {0, 0};
  double true_peaks[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  analysis->get_results_integrated_loudness(loudness);
  analysis->get_results_true_peak(true_peaks);
  LoudnessRows rows;
  // Dual stereo uses both loudness values and the first four peaks; the bounds of 2 and 8 keep the
  // index inside the arrays.
  for (std::size_t i = 0; i < arr_results_loudness.size() && i < 2; ++i) {
    arr_results_loudness[i]->set_value(loudness[i], all_silent);
    // Names are taken back from the rows on screen, so the report lists the same names in the same
    // order.
    rows.loudness.push_back(arr_results_loudness[i]->get_track_name());
  }
  for (std::size_t i = 0; i < arr_results_true_peak.size() && i < 8; ++i) {
    // Silence is judged per channel here, by an infinite peak, whereas the loudness rows share one
    // flag for all tracks.
    arr_results_true_peak[i]->set_value(true_peaks[i], std::isinf(true_peaks[i]));
    rows.true_peak.push_back(arr_results_true_peak[i]->get_track_name());
  }
  ui_logs->add_small_line_from_arr(loudness_report_lines(rows, all_silent, loudness, true_peaks), true);
}

}  // namespace pelmo::tasks
