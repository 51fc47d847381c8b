// Where the pointer is now, in the program's screen coordinates (screens.h: origin at the
// bottom-left corner of the primary screen, y up): for commands that act at the pointer
// but arrive without a pointer event, such as the zoom keys.
#pragma once

#include "platform/ui/geometry.h"

namespace pelmo::ui {

Point mouse_location();

}  // namespace pelmo::ui
