// What the X server itself holds about a window, read over a connection of the test's
// own (as a desktop tool such as a pager sees it), and requests made to the window
// manager the way such a tool makes them.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/geometry.h"

namespace pelmo::ui {
class Window;
}

namespace pelmo::testing {

// The window's whole frame in screen coordinates (origin at the bottom-left, y up): the
// client's place on the root window widened by the _NET_FRAME_EXTENTS the window manager
// set. Nothing while the window is not framed.
std::optional<ui::Rect> frame_on_server(ui::Window& window);

// Whether a frame read from the server lies wholly inside `area` (false when not framed), and
// the frame as text for a test's message.
bool frame_inside(const std::optional<ui::Rect>& frame, const ui::Rect& area);
std::string frame_text(const std::optional<ui::Rect>& frame);

// Asks the window manager to put the window in or out of full screen (a _NET_WM_STATE
// client message to the root window).
void request_full_screen_from_outside(ui::Window& window, bool full_screen);

// Asks the window manager to move the window's frame so that its top-left corner stands at
// (x, y) from the screen's top-left corner, as a drag of its title bar does (a
// _NET_MOVERESIZE_WINDOW client message to the root window).
void move_from_outside(ui::Window& window, int x, int y);

}  // namespace pelmo::testing
