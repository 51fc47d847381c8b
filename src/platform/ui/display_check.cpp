#include "platform/ui/display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace pelmo::ui {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Qt's choice: QT_QPA_PLATFORM when set ("xcb" may carry options after a colon);
// otherwise X11 unless the session is Wayland's.
bool x11_platform() {
  const std::string chosen = env("QT_QPA_PLATFORM");
  if (!chosen.empty()) return chosen == "xcb" || chosen.starts_with("xcb:");
  return env("WAYLAND_DISPLAY").empty() && env("XDG_SESSION_TYPE") != "wayland";
}

}  // namespace

std::optional<std::string> unreachable_display() {
  if (!x11_platform()) return std::nullopt;
  const std::string display = env("DISPLAY");
  if (display.empty()) return std::string();
  // The connection Qt's X11 platform makes (DISPLAY, XAUTHORITY), closed at once.
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  if (reached) return std::nullopt;
  return display;
}

}  // namespace pelmo::ui
