// The background colours of a snapshot, so that it looks like the video view: the
// renderer's own fills for black, white and the checkerboard, and the preferences' colours
// (read as the renderer reads them) for the custom colour and the custom checkerboard.
#pragma once

#include <cstdint>

#include "platform/base/srgb_color.h"

class GlobalSettings;

// The grey squares of the fixed checkerboard, in the video view and in snapshots alike.
inline constexpr float kCheckerboardGrey = 179.0f / 255.0f;

// A preference colour as four floats: red, green, blue, alpha in 0 to 1.
void snapshot_color_floats(const pelmo::SrgbColor& color, float out[4]);

// The eight colour values (first RGBA colour, then second) for the still-image pipeline's
// background code: 0 black, 1 white, 2 checkerboard, 4 custom colour (second colour 0),
// 5 custom checkerboard; any other code gives zeros.
void snapshot_background_colors(uint32_t bg_code, const GlobalSettings& settings, float out[8]);
