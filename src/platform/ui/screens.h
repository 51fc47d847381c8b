// The screens in the program's screen coordinates: points, origin at the bottom-left
// corner of the primary screen, y up (Qt's global coordinates have their origin at the
// primary screen's top-left, y down). Tests replace the list with screens of their own.
#pragma once

#include <optional>
#include <vector>

#include "platform/ui/geometry.h"

namespace pelmo::ui {

// Frames of the screens present now, the primary screen first.
std::vector<Rect> screen_frames();
// The main screen: the one that holds most of the window with the keyboard (else of the
// application's main window while it is shown), else the primary screen; nothing without
// screens.
std::optional<Rect> main_screen_frame();
// A window's place centred on the main screen: `size` limited to the screen's, the
// screen's own origin added (a 0 x 0 frame at 0, 0 without screens).
Rect centred_on_main_screen(Size size);

// Replaces the list answered above (and the primary screen used by the conversions);
// nothing restores the real screens.
void set_screens_for_testing(std::optional<std::vector<Rect>> frames);
// The usable areas of those screens (the screens less the desktop's panels), in the same
// order; nothing: the whole screens.
void set_usable_areas_for_testing(std::optional<std::vector<Rect>> areas);

// A coordinate as Qt's whole pixels: rounded, a value that is not a number counts as 0,
// and values beyond what any screen holds (a damaged preferences file) are limited.
int qt_coord(double v);

}  // namespace pelmo::ui
