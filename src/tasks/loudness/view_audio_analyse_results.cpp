/*
 * Lays out one result row from two labels: naming the row also redoes its layout, while setting a
 * value only replaces the text, formatted for the row's mode.
 */
#include "tasks/loudness/view_audio_analyse_results.h"

#include "toolkit/text/view_label.h"

namespace pelmo::tasks {

ViewAudioAnalyseResults::ViewAudioAnalyseResults(ui::Rect frame, LoudnessRowMode mode)
    : ui::View(frame, /*flipped=*/true), mode_(mode) {
  ui_lab_track_name = new toolkit::ViewLabel({0, 0, 100, 25}, "-", 4);
  ui_lab_value = new toolkit::ViewLabel({0, 0, 100, 25}, "-", 4);
  add_subview(ui_lab_track_name);
  add_subview(ui_lab_value);
}

void ViewAudioAnalyseResults::set_track_name(const std::string& name) {
  track_name_ = name;
  ui_lab_track_name->set_text(name);
  resize_view();
}

void ViewAudioAnalyseResults::set_value(double value, bool is_silent) {
  ui_lab_value->set_text(loudness_row_value_text(mode_, value, is_silent));
}

// Without a name the value starts at x = 0, with one at 55, past the 40-wide name and a gap of 15.
// Outside the loudness mode, a named row 200 wide gives its value 200 - 55 = 145.
void ViewAudioAnalyseResults::resize_view() {
  const double w = bounds().width;
  double x = 0;
  ui_lab_track_name->set_hidden(!have_track_name());
  if (have_track_name()) {
    ui_lab_track_name->set_frame({0, 0, 40, 25});
    x = 55;
  }
  const double value_w = mode_ == LOUDNESS_ROW_LOUDNESS ? 90 : w - x;
  ui_lab_value->set_frame({x, 0, value_w, 25});
}

}  // namespace pelmo::tasks
