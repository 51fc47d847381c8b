// The GPU surface of the meters panel: a GL view whose drawable has one pixel per point
// (the meters are drawn at that resolution whatever the screen's scale factor).
#pragma once

#include "platform/ui/gl_view.h"

namespace pelmo::app {

class ViewGpuAudioMeters : public ui::GlView {
 public:
  explicit ViewGpuAudioMeters(ui::Rect frame) : GlView(frame) { resize_view(); }
  // The drawable takes the bounds' size in points, truncated.
  void resize_view() { update_drawable_size(/*scaled=*/false); }
};

}  // namespace pelmo::app
