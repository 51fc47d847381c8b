// The colours the renderer draws with, as plain values: whoever builds the renderer fills
// them from the preferences (the playback library does not read the preferences itself).
#pragma once

#include "platform/base/srgb_color.h"

struct RendererColors {
  pelmo::SrgbColor letterbox_pillarbox;  // drawn opaque whatever its alpha
  pelmo::SrgbColor custom_bg;
  pelmo::SrgbColor custom_checkerboard_1;
  pelmo::SrgbColor custom_checkerboard_2;
  pelmo::SrgbColor safe_area_action;
  pelmo::SrgbColor safe_area_title;
  pelmo::SrgbColor video_area;
  pelmo::SrgbColor display_area;
};
