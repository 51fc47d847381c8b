// The controller fixture on the virtual X server, where the meters panel (GPU drawn) and
// the renderer exist; tests skip without a display.
#pragma once

#include <cstdlib>

#include "app/controller/controller_fixture.h"

namespace pelmo::app::testing {

class ControllerGlTest : public ControllerTest {
 protected:
  void start_app() override { pelmo::testing::ensure_screen_app("pelmo_app_controller_gl_tests"); }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    ControllerTest::SetUp();
  }
};

}  // namespace pelmo::app::testing
