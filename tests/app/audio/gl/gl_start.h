// Starts the application once on the X server of xvfb-run (a real GL surface), with the
// build's resources; tests skip without a display.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/ui_app.h"

namespace pelmo::testing {

inline void start_gl_app() {
  static bool started = false;
  if (started) return;
  started = true;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  static int argc = 1;
  static char name[] = "pelmo_app_audio_gl_tests";
  static char* argv[] = {name, nullptr};
  ui::set_resources_dir(std::filesystem::path(PELMO_BUILD_RESOURCES_DIR));
  ui::ui_start(argc, argv);
}

class GlAppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY")) start_gl_app();
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  }
};

}  // namespace pelmo::testing
