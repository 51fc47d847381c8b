/*
 * Builds folder paths as text from environment variables, the user database and the user-dirs.dirs
 * file; it neither creates the folders nor checks that they exist. The home folder leads to the
 * config folder, which is the base of the preferences folder and the place of the file that may
 * name the desktop. An absolute XDG_CONFIG_HOME makes the first two independent of a home folder,
 * but the desktop needs one in any case.
 */
#include "platform/base/standard_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace pelmo {

namespace {

std::optional<std::string> home_folder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit, and 16384 bytes are used then.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with a null found, so both are tested. pw_dir points into buf,
  // hence the copy returned.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/') {
    return std::string(found->pw_dir);
  }
  return std::nullopt;
}

// The value of XDG_DESKTOP_DIR in a user-dirs.dirs file: a line `XDG_DESKTOP_DIR="..."`
// whose value starts with "$HOME/" or "/" (the file's own rules); the last such line wins.
std::optional<std::string> desktop_from_user_dirs(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  std::optional<std::string> found;
  const std::string key = "XDG_DESKTOP_DIR=\"";
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    const size_t value_start = start + key.size();
    const size_t end = line.find('"', value_start);
    if (end == std::string::npos) continue;
    std::string value = line.substr(value_start, end - value_start);
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0)
      found = home + value.substr(5);
    else if (!value.empty() && value[0] == '/')
      found = value;
  }
  return found;
}

}  // namespace

std::optional<std::string> user_config_folder() {
  // The XDG rules ignore a relative path here.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg);
  std::optional<std::string> home = home_folder();
  if (!home) return std::nullopt;
  if (home->back() != '/') home->push_back('/');
  return *home + ".config";
}

std::optional<std::string> preferences_folder() {
  std::optional<std::string> config = user_config_folder();
  if (!config) return std::nullopt;
  if (config->back() != '/') config->push_back('/');
  return *config + "PelmoHapEncoder";
}

std::optional<std::string> user_desktop_folder() {
  std::optional<std::string> home = home_folder();
  if (!home) return std::nullopt;
  while (home->size() > 1 && home->back() == '/') home->pop_back();
  if (std::optional<std::string> config = user_config_folder()) {
    if (config->back() != '/') config->push_back('/');
    if (std::optional<std::string> dir = desktop_from_user_dirs(*config + "user-dirs.dirs", *home)) return dir;
  }
  // A home of "/" becomes empty, giving "/Desktop" rather than "//Desktop".
  return (*home == "/" ? std::string() : *home) + "/Desktop";
}

}  // namespace pelmo
