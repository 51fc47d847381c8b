// Inside the window-system layer: rectangles between Qt's global coordinates and the
// program's screen coordinates, through the primary screen's height.
#pragma once

#include <QRect>

class QWidget;

#include "platform/ui/screens.h"

namespace pelmo::ui {

Rect screen_rect_from_qt(const QRect& r);
QRect qt_rect_from_screen(Rect r);
// The usable area (the screen less the desktop's panels) of the screen that holds most of
// `w`, else of the primary screen, in Qt's coordinates; empty without screens. With
// screens set for testing, their usable areas are set_usable_areas_for_testing()'s (the
// whole screens when none).
QRect usable_qt_area_near(const QWidget* w);
// The whole of that screen, in Qt's coordinates; empty without screens.
QRect screen_qt_frame_near(const QWidget* w);

}  // namespace pelmo::ui
