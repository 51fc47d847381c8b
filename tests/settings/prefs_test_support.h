// Shared pieces of the preferences tests: a private preferences folder per test,
// fixed screen lists and windows, and captured console output.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"
#include "settings/global_settings.h"

namespace prefs_test {

class FixedScreens : public ScreenList {
 public:
  explicit FixedScreens(std::vector<PanelRect> frames = {}) : frames_(std::move(frames)) {}
  std::vector<PanelRect> screen_frames() const override { return frames_; }

 private:
  std::vector<PanelRect> frames_;
};

// A live window as the preferences see it, with a fixed frame and state.
class FakeWindow : public SettingsWindow {
 public:
  FakeWindow(PanelRect frame, bool full, bool visible)
      : frame_(frame), full_(full), visible_(visible) {}
  PanelRect frame() const override { return frame_; }
  bool is_full_screen() const override { return full_; }
  bool is_visible() const override { return visible_; }

 private:
  PanelRect frame_;
  bool full_, visible_;
};

// Points $XDG_CONFIG_HOME at a temporary folder for the length of each test.
class PrefsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string prefs_folder() const { return tmp_.file("PelmoHapEncoder"); }
  std::string prefs_path() const { return prefs_folder() + "/pelmo_hap_player_prefs.xml"; }
  // Writes `text` as the preferences file.
  void write_prefs(const std::string& text) const;
  std::string read_prefs() const;

  pelmo::testing::TempDir tmp_;

 private:
  std::optional<std::string> old_xdg_;
};

// What a call printed on standard output and logged on standard error.
struct Output {
  std::string out;
  std::string err;
};
Output capture_output(const std::function<void()>& fn);

// Runs `fn` in a child process that has no rights beyond an ordinary user's (so a
// read-only folder is read-only even when the tests run as root). Returns what the
// child logged on standard error, or nothing when the child could not run.
std::optional<std::string> run_unprivileged(const std::function<void()>& fn);

// The text of a preferences file holding `elements` inside `root`.
std::string prefs_document(const std::string& elements);

}  // namespace prefs_test
