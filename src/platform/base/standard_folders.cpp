#include "platform/base/standard_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace pelmo {

namespace {

std::optional<std::string> home_folder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/') {
    return std::string(found->pw_dir);
  }
  return std::nullopt;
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

}  // namespace pelmo
