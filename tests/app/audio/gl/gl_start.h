// Starts the application once on the X server of xvfb-run (a real GL surface), with the
// build's resources; tests skip without a display.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/harness.h"

namespace pelmo::testing {

inline void start_gl_app() {
  pelmo::testing::ensure_screen_app("pelmo_app_audio_gl_tests");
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
