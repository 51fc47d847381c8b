// Whether the window system can start. Qt aborts the process, advising a reinstall, when
// none of the platforms it tries can start; where the answer is known beforehand (an X11
// display that does not answer, a Wayland session without Qt's Wayland plugin or without
// its compositor) the program asks first and can say why.
#pragma once

#include <optional>
#include <string>

namespace pelmo::ui {

// What keeps each platform Qt would try from starting. Qt tries Wayland and then X11 in a
// Wayland session (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE "wayland"), X11 alone
// elsewhere, and the platforms QT_QPA_PLATFORM names (";" between them) when it is set.
struct UnreachableDesktop {
  // Wayland was tried: its plugin is missing, or else its compositor does not answer at
  // `wayland_display` (the socket's name or path; "wayland-0" when WAYLAND_DISPLAY is empty).
  bool wayland_tried = false;
  bool wayland_plugin_missing = false;
  std::string wayland_display;
  // X11 was tried and `x11_display` does not answer ("" when DISPLAY is unset or empty).
  bool x11_tried = false;
  std::string x11_display;
};

// Before ui_start(): nothing when a platform Qt tries can start (or Qt is to use one this
// check does not know, such as offscreen: Qt then decides alone).
std::optional<UnreachableDesktop> unreachable_desktop();

}  // namespace pelmo::ui
