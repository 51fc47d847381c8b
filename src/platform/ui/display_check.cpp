/*
 * Walks the platforms in order and probes each: X11 by opening a connection, Wayland by looking
 * for the plugin and then connecting to the compositor's socket, unless a connection was handed
 * over. The first that answers ends the walk with nothing to report. Failures gather in one
 * UnreachableDesktop, returned when the list runs out.
 */
#include "platform/ui/display_check.h"

#include <QDir>
#include <QLibraryInfo>
#include <QString>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace pelmo::ui {
namespace {

// An unset variable and an empty one both give "", so callers test only for empty.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Empty text gives no parts and a trailing separator adds none, but an empty part between two
// separators is kept: "a::b" gives "a", "", "b".
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

// The platforms Qt tries, in order, without their options (after a colon).
std::vector<std::string> platforms_qt_tries() {
  const std::string chosen = env("QT_QPA_PLATFORM");
  if (chosen.empty()) {
    if (!env("WAYLAND_DISPLAY").empty() || env("XDG_SESSION_TYPE") == "wayland") return {"wayland", "xcb"};
    return {"xcb"};
  }
  std::vector<std::string> names;
  // "xcb:opt" becomes "xcb"; without a colon find() gives npos and substr() keeps the whole entry.
  for (const std::string& entry : split(chosen, ';')) names.push_back(entry.substr(0, entry.find(':')));
  return names;
}

// The display Qt's X11 platform connects to (DISPLAY, XAUTHORITY) answers: a connection
// made and closed at once.
bool x11_answers(const std::string& display) {
  if (display.empty()) return false;
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  // xcb_connect() returns a connection object even on failure, so the error is asked for here and
  // the object is released either way.
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

// Qt's Wayland platform plugins (libqwayland-generic.so, libqwayland-egl.so) in the folders
// where Qt looks for platform plugins.
bool wayland_plugin_installed() {
  QStringList folders;
  if (const std::string own = env("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.empty()) folders << QString::fromStdString(own);
  for (const std::string& path : split(env("QT_PLUGIN_PATH"), ':'))
    if (!path.empty()) folders << QString::fromStdString(path) + "/platforms";
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
  for (const QString& folder : folders)
    if (!QDir(folder).entryList({"libqwayland*.so"}, QDir::Files).isEmpty()) return true;
  return false;
}

// The compositor's socket: WAYLAND_DISPLAY as a path, or a name in XDG_RUNTIME_DIR.
std::string wayland_socket(const std::string& display) {
  // With XDG_RUNTIME_DIR "/run/user/1000", "wayland-0" becomes "/run/user/1000/wayland-0"; without
  // that folder a bare name gives "", which the caller takes as not answering.
  if (display.starts_with('/')) return display;
  const std::string runtime = env("XDG_RUNTIME_DIR");
  return runtime.empty() ? std::string() : runtime + "/" + display;
}

bool wayland_answers(const std::string& display) {
  if (!env("WAYLAND_SOCKET").empty()) return true;  // a connection handed over already
  const std::string path = wayland_socket(display);
  sockaddr_un address{};
  // The path must leave room for its terminating zero, which the copy below includes: an array of
  // 108 bytes takes at most 107 characters.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool reached = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return reached;
}

}  // namespace

std::optional<UnreachableDesktop> unreachable_desktop() {
  UnreachableDesktop found;
  for (const std::string& platform : platforms_qt_tries()) {
    if (platform == "xcb") {
      found.x11_tried = true;
      found.x11_display = env("DISPLAY");
      if (x11_answers(found.x11_display)) return std::nullopt;
    } else if (platform.starts_with("wayland")) {
      found.wayland_tried = true;
      found.wayland_display = env("WAYLAND_DISPLAY").empty() ? "wayland-0" : env("WAYLAND_DISPLAY");
      found.wayland_plugin_missing = !wayland_plugin_installed();
      // The compositor is asked only when the plugin exists, so a missing plugin is reported
      // whatever the socket's state.
      if (!found.wayland_plugin_missing && wayland_answers(found.wayland_display)) return std::nullopt;
    } else {
      // One unknown name ends the check even after earlier platforms failed, since Qt may still
      // start with it.
      return std::nullopt;
    }
  }
  if (!found.x11_tried && !found.wayland_tried) return std::nullopt;
  return found;
}

}  // namespace pelmo::ui
