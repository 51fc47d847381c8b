/*
 * Checks how the configuration, preferences and desktop folders follow from HOME, XDG_CONFIG_HOME
 * and user-dirs.dirs. Each test sets the environment through ScopedEnv objects, which put the old
 * values back when the test ends. The environment belongs to the whole process, so these tests
 * must not run beside other threads that use it.
 */
#include "platform/base/standard_folders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace pelmo {
namespace {

// Sets (or unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string, because the pointer from getenv may not survive the setenv below.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // An empty optional means the variable was unset, which differs from one set to an empty
    // string.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Not copied, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StandardFolders, XdgConfigHomeWins) {
  ScopedEnv home("HOME", "/home/someone");
  ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/cfg");
  EXPECT_EQ(user_config_folder(), "/tmp/cfg");
  EXPECT_EQ(preferences_folder(), "/tmp/cfg/PelmoHapEncoder");
}

TEST(StandardFolders, FallsBackToDotConfigInHome) {
  // The trailing slash must not show up doubled in the result.
  ScopedEnv home("HOME", "/home/someone/");
  for (const char* xdg_value : {static_cast<const char*>(nullptr), "", "relative/cfg"}) {
    ScopedEnv xdg("XDG_CONFIG_HOME", xdg_value);
    EXPECT_EQ(preferences_folder(), "/home/someone/.config/PelmoHapEncoder")
        << (xdg_value ? xdg_value : "(unset)");
  }
}

TEST(StandardFolders, WithoutHomeUsesTheUserDatabase) {
  ScopedEnv home("HOME", nullptr);
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  const std::optional<std::string> folder = user_config_folder();
  // The test user normally has an entry; when it has one, the folder is absolute.
  if (folder) {
    EXPECT_EQ(folder->front(), '/');
    EXPECT_TRUE(folder->ends_with("/.config"));
  }
}

TEST(StandardFolders, DesktopFromUserDirsOrHome) {
  const std::filesystem::path cfg =
      std::filesystem::temp_directory_path() / ("pelmo_desktop_" + std::to_string(getpid()));
  std::filesystem::create_directories(cfg);
  ScopedEnv home("HOME", "/home/someone/");
  ScopedEnv xdg("XDG_CONFIG_HOME", cfg.c_str());
  struct Case {
    const char* file;  // user-dirs.dirs, or null for none
    const char* desktop;
  };
  const Case cases[] = {
      {nullptr, "/home/someone/Desktop"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/someone/Desktop"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "/home/someone/Bureau"},
      {"XDG_DESKTOP_DIR=\"/data/desk\"\n", "/data/desk"},
      {"XDG_DESKTOP_DIR=\"relative\"\n", "/home/someone/Desktop"},  // not a valid entry
  };
  for (const Case& c : cases) {
    // Without this the file of an earlier case would still be there for a case that wants none.
    std::filesystem::remove(cfg / "user-dirs.dirs");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // lookup reads it.
    if (c.file) std::ofstream(cfg / "user-dirs.dirs") << c.file;
    EXPECT_EQ(user_desktop_folder(), c.desktop) << (c.file ? c.file : "(no file)");
  }
  std::filesystem::remove_all(cfg);
}

}  // namespace
}  // namespace pelmo
