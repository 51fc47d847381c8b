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

}  // namespace pelmo
