// The user's standard folders, after the XDG base directory rules.
#pragma once

#include <optional>
#include <string>

namespace pelmo {

// $XDG_CONFIG_HOME when it is set to an absolute path, otherwise "~/.config" with the
// home folder from $HOME or, failing that, the user database. Nothing when no home
// folder can be found.
std::optional<std::string> user_config_folder();

// The folder of the program's preferences: the config folder followed by
// "PelmoHapEncoder". Nothing when there is no config folder.
std::optional<std::string> preferences_folder();

// The user's desktop folder: XDG_DESKTOP_DIR of "user-dirs.dirs" in the config folder
// ("$HOME/..." or an absolute path), otherwise "~/Desktop". Nothing when no home folder
// can be found.
std::optional<std::string> user_desktop_folder();

}  // namespace pelmo
