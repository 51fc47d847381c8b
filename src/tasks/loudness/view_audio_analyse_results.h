// ViewAudioAnalyseResults: one result row of the loudness analysis: an optional name
// (a channel such as "L", or "Stereo 1") and the value: an integrated loudness in LUFS
// (mode 0) or a true peak in dBTP (mode 1), or the word for silence.
#pragma once

#include <string>

#include "platform/ui/view.h"
#include "tasks/loudness/loudness_result_texts.h"

namespace pelmo::toolkit {
class ViewLabel;
}

namespace pelmo::tasks {

class ViewAudioAnalyseResults : public ui::View {
 public:
  ViewAudioAnalyseResults(ui::Rect frame, LoudnessRowMode mode);

  LoudnessRowMode mode() const { return mode_; }
  // Shows the name and lays the row out.
  void set_track_name(const std::string& name);
  bool have_track_name() const { return !track_name_.empty(); }
  const std::string& get_track_name() const { return track_name_; }
  // "Silent tracks" / "Silent channel" when silent, else "%.2f LUFS" / "%.2f dBTP".
  void set_value(double value, bool is_silent);
  void resize_view();

  toolkit::ViewLabel* ui_lab_track_name = nullptr;
  toolkit::ViewLabel* ui_lab_value = nullptr;

 private:
  LoudnessRowMode mode_;
  std::string track_name_;
};

}  // namespace pelmo::tasks
