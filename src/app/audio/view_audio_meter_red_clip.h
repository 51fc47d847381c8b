// The clip lamp of one meter: red while lit and enabled, dark otherwise; at alpha 0.6
// while disabled.
#pragma once

#include "platform/ui/view.h"

namespace pelmo::app {

class ViewAudioMeterRedClip : public ui::View {
 public:
  explicit ViewAudioMeterRedClip(ui::Rect frame);
  void set_enabled_state(bool enabled);
  void set_red_clip_state(bool lit);
  bool is_enabled() const { return is_enabled_; }
  bool is_red_clip() const { return is_red_clip_; }
  void refresh_color();

 private:
  bool is_enabled_ = true;
  bool is_red_clip_ = false;
};

}  // namespace pelmo::app
