// The player's main window as start-up builds it, shown on the virtual X server with its
// real renderer, the dummy sound backend and the preferences in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/controller/controller_fixture.h"
#include "app/shell/main_window_description.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"

namespace pelmo::app::testing {

class ShownPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY")) pelmo::testing::ensure_screen_app("pelmo_app_shell_gl_tests");
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    ui::Application::shared().set_quit_function([] {});
    setenv("XDG_CONFIG_HOME", prefs_.path().c_str(), 1);
    d_ = std::make_unique<MainWindowDescription>(headless_environment());
    d_->main_window().make_key_and_order_front();
    ASSERT_TRUE(c().renderer()) << "no renderer on the video view";
  }
  void TearDown() override { d_.reset(); }
  MainController& c() { return d_->controller(); }

  pelmo::testing::TempDir prefs_;
  std::unique_ptr<MainWindowDescription> d_;
};

}  // namespace pelmo::app::testing
