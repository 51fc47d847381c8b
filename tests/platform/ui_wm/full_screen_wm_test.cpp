// Full screen under a real window manager (openbox): the window reports each change of its
// full-screen state, whoever made it, once.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/screens.h"
#include "platform/ui/window.h"
#include "x_server.h"

namespace pelmo::ui {
namespace {

class FullScreenUnderWm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_screen_app("pelmo_platform_ui_wm_tests"); }
  void SetUp() override {
    window_ = std::make_unique<Window>(Size{400, 300});
    window_->set_title("full screen test");
    window_->set_frame({100, 100, 402, 325});
    window_->make_key_and_order_front();
    // Framed and given the keyboard: the window manager has taken the window in.
    ASSERT_TRUE(testing::run_until(
        [&] { return testing::frame_on_server(*window_).has_value() && window_->is_key_window(); }, 5.0));
    auto& center = NotificationCenter::default_center();
    for (const char* name : {kWindowWillEnterFullScreen, kWindowWillExitFullScreen})
      registrations_.push_back(center.add_observer(this, name, [this](const Notification& n) {
        const auto* w = std::any_cast<Window*>(&n.object);
        heard_.push_back(n.name + (w && *w == window_.get() ? "" : " (another window)"));
      }));
  }
  // The window manager shows the window over the whole screen, or no longer.
  bool covers_screen() { return testing::frame_on_server(*window_) == screen_frames().front(); }
  // Waits until the window manager has made the change, and a little longer for late
  // reports.
  void wait_for_screen(bool full) {
    EXPECT_TRUE(testing::run_until([&] { return covers_screen() == full && window_->is_full_screen() == full; },
                                   5.0));
    testing::run_for(0.5);
  }

  // Asks from outside until the window manager has made the change: it may drop a
  // request that comes while it is still taking in the window or its last change.
  void from_outside(bool full) {
    const auto done = [&] { return covers_screen() == full && window_->is_full_screen() == full; };
    for (int attempt = 0; attempt < 10 && !done(); ++attempt) {
      testing::request_full_screen_from_outside(*window_, full);
      testing::run_until(done, 1.0);
    }
    wait_for_screen(full);
  }

  std::unique_ptr<Window> window_;
  std::vector<NotificationRegistration> registrations_;
  std::vector<std::string> heard_;
};

using Heard = std::vector<std::string>;

TEST_F(FullScreenUnderWm, ChangeFromTheWindowManagerIsReported) {
  from_outside(true);
  EXPECT_EQ(heard_, Heard{kWindowWillEnterFullScreen});
  from_outside(false);
  EXPECT_EQ(heard_, (Heard{kWindowWillEnterFullScreen, kWindowWillExitFullScreen}));
}

TEST_F(FullScreenUnderWm, OwnToggleIsReportedOnceBeforeTheChange) {
  std::vector<bool> full_when_heard;
  auto before = NotificationCenter::default_center().add_observer(
      &full_when_heard, kWindowWillEnterFullScreen, [&](const Notification&) {
        full_when_heard.push_back(window_->is_full_screen());
      });
  window_->toggle_full_screen();
  wait_for_screen(true);  // the window manager's confirmation is no second change
  EXPECT_EQ(heard_, Heard{kWindowWillEnterFullScreen});
  EXPECT_EQ(full_when_heard, std::vector<bool>{false});
  window_->toggle_full_screen();
  wait_for_screen(false);
  EXPECT_EQ(heard_, (Heard{kWindowWillEnterFullScreen, kWindowWillExitFullScreen}));
  // Left from outside after the program entered it.
  window_->toggle_full_screen();
  wait_for_screen(true);
  from_outside(false);
  EXPECT_EQ(heard_, (Heard{kWindowWillEnterFullScreen, kWindowWillExitFullScreen,
                           kWindowWillEnterFullScreen, kWindowWillExitFullScreen}));
}

}  // namespace
}  // namespace pelmo::ui
