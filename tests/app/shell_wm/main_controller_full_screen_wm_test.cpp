// The player window put in and out of full screen by the window manager (openbox), as a
// desktop key binding or a pager does: the transport bar's button and the controls follow
// as they follow the player's own toggle.
#include <gtest/gtest.h>

#include "app/shell_gl/shown_player.h"
#include "platform/ui/harness.h"
#include "platform/ui/screens.h"
#include "platform/ui/window.h"
#include "platform/ui_wm/x_server.h"

namespace pelmo::app {
namespace {

using pelmo::testing::run_until;

class FullScreenFromOutside : public testing::ShownPlayerTest {
 protected:
  void SetUp() override {
    ShownPlayerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    c().settings()->setHide_controls_full_screen(true);
    ASSERT_TRUE(run_until([&] { return pelmo::testing::frame_on_server(window()).has_value(); }, 5.0));
  }
  ui::Window& window() { return *c().main_window(); }
  std::uint64_t button_state() { return c().ui_controls->ui_btn_full_screen->get_state_num(); }
  // Until the window manager has made the change, and a little longer for late reports.
  bool done(bool full) {
    const bool covers = pelmo::testing::frame_on_server(window()) == ui::screen_frames().front();
    return covers == full && c().is_full_screen() == full;
  }
  void wait_for(bool full) {
    EXPECT_TRUE(run_until([&] { return done(full); }, 5.0)) << (full ? "not full screen" : "still full screen");
    pelmo::testing::run_for(0.5);
  }
  // Asks from outside until the window manager has made the change: it may drop a
  // request that comes while it is still taking in the window or its last change.
  void from_outside(bool full) {
    for (int attempt = 0; attempt < 10 && !done(full); ++attempt) {
      pelmo::testing::request_full_screen_from_outside(window(), full);
      run_until([&] { return done(full); }, 1.0);
    }
    wait_for(full);
  }
};

TEST_F(FullScreenFromOutside, ButtonAndControlsFollowTheWindowManager) {
  ASSERT_EQ(button_state(), 0u);
  ASSERT_TRUE(c().is_controls_display);
  from_outside(true);
  EXPECT_EQ(button_state(), 1u);
  EXPECT_FALSE(c().is_controls_display) << "the controls stay in full screen";
  EXPECT_TRUE(c().ui_controls->is_hidden());

  from_outside(false);
  EXPECT_EQ(button_state(), 0u);
  EXPECT_TRUE(c().is_controls_display);
  EXPECT_FALSE(c().ui_controls->is_hidden());
}

TEST_F(FullScreenFromOutside, OwnToggleThenWindowManagerLeaves) {
  c().toggle_full_screen();
  wait_for(true);
  EXPECT_EQ(button_state(), 1u);
  EXPECT_FALSE(c().is_controls_display);
  from_outside(false);
  EXPECT_EQ(button_state(), 0u);
  EXPECT_TRUE(c().is_controls_display);
}

}  // namespace
}  // namespace pelmo::app
