// The header of the mapping panel: the output channels' names, each centred over its
// toggle column (32 points wide on a pitch of 37, right-aligned with the rows).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/view.h"
#include "processing/audio/audio_monitor.h"

namespace pelmo::toolkit {
class ViewLabel;
}

namespace pelmo::app {

class ViewTrackMapName : public ui::View {
 public:
  ViewTrackMapName(ui::Rect frame, AudioLayout layout);
  // Replaces the labels; above 7.1 logs and leaves the header empty.
  void set_layout(AudioLayout layout);
  void resize_view();

  const std::vector<toolkit::ViewLabel*>& arr_lab_name() const { return lab_names_; }

 private:
  std::vector<toolkit::ViewLabel*> lab_names_;
};

}  // namespace pelmo::app
