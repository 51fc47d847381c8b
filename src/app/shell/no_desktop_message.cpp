/*
 * Turns the record of failed connection attempts into one sentence: X alone, Wayland without its
 * plugin, or a Wayland display that did not answer. The two Wayland forms gain a clause about X
 * when that was tried as well.
 */
#include "app/shell/no_desktop_message.h"

namespace pelmo::app {
namespace {

constexpr const char* kNeedsDesktop = "Pelmo HAP Player needs a graphical desktop";

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string no_desktop_message(const ui::UnreachableDesktop& d) {
  // An empty name gets its own wording, since quoting it would print a bare pair of quotation
  // marks.
  const bool no_x_display = d.x11_display.empty();
  if (!d.wayland_tried) {
    return std::string(kNeedsDesktop) + " and could not reach " +
           (no_x_display ? "a display: none is set (DISPLAY is empty)" : "the display " + quoted(d.x11_display));
  }
  // Comes before the general Wayland sentence, which would name a display where the remedy is a
  // package to install.
  if (d.wayland_plugin_missing) {
    std::string line = std::string(kNeedsDesktop) +
                       ": to run in this Wayland session it needs Qt's Wayland plugin (install the package "
                       "qt6-wayland)";
    if (d.x11_tried)
      line += no_x_display ? ", or an X server, and none is set (DISPLAY is empty)"
                           : ", or an X server, and the display " + quoted(d.x11_display) + " does not answer";
    return line;
  }
  std::string line = std::string(kNeedsDesktop) + " and could not reach the Wayland display " + quoted(d.wayland_display);
  if (d.x11_tried)
    line += no_x_display ? " nor an X server (DISPLAY is empty)" : " nor the X display " + quoted(d.x11_display);
  return line;
}

}  // namespace pelmo::app
