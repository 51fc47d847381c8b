// The text of menu lines and combo boxes: "Roboto-Regular" 14, white, centred; the
// application's default font when the bundle font cannot be made (logged once per
// process and size).
#pragma once

#include "platform/ui/draw_context.h"

namespace pelmo::toolkit {

ui::TextStyle menu_text_style();

}  // namespace pelmo::toolkit
