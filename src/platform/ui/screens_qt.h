// Inside the window-system layer: rectangles between Qt's global coordinates and the
// program's screen coordinates, through the primary screen's height.
#pragma once

#include <QRect>

#include "platform/ui/screens.h"

namespace pelmo::ui {

Rect screen_rect_from_qt(const QRect& r);
QRect qt_rect_from_screen(Rect r);

}  // namespace pelmo::ui
