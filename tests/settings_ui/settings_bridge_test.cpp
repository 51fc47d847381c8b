// The window system as the preferences see it: screens and a live window's state, through
// the settings bridge.
#include "settings/ui/settings_bridge.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>

#include "platform/ui/harness.h"
#include "platform/ui/screens.h"

namespace pelmo::ui {
namespace {

class SettingsBridge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override { set_screens_for_testing(std::vector<Rect>{{0, 0, 1440, 900}}); }
  void TearDown() override { set_screens_for_testing(std::nullopt); }
};

TEST_F(SettingsBridge, ScreensAndWindowStateReachThePreferences) {
  set_screens_for_testing(std::vector<Rect>{{0, 0, 1440, 900}, {1440, 0, 1024, 768}});
  const auto frames = UiScreenList().screen_frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], (PanelRect{1440, 0, 1024, 768}));

  auto* w = new Window({300, 200});
  UiSettingsWindow state(w);
  window_set_frame(*w, {100, 50, 400, 300});  // before the decoration is known
  w->order_front();
  EXPECT_EQ(state.frame(), (PanelRect{100, 50, 400, 300}));
  window_set_frame(*w, {120, 60, 500, 400});
  EXPECT_EQ(state.frame(), (PanelRect{120, 60, 500, 400}));

  // The record of the preferences, checked against the screens present.
  PanelSettings record = PanelSettings::create_with_window(&state);
  EXPECT_EQ(record.get_panel_rect(), (PanelRect{120, 60, 500, 400}));
  EXPECT_TRUE(record.is_visible());
  record.update_is_valid_pos(UiScreenList().screen_frames());
  EXPECT_TRUE(record.is_valid_pos());
  window_set_frame(*w, {1300, 60, 500, 400});  // across both screens: on neither wholly
  record = PanelSettings::create_with_window(&state);
  record.update_is_valid_pos(UiScreenList().screen_frames());
  EXPECT_FALSE(record.is_valid_pos());
  EXPECT_TRUE(state.is_visible());
  EXPECT_FALSE(state.is_full_screen());
  // A damaged record gives a frame Qt can hold, not a wrapped or undefined one.
  window_set_frame(*w, {NAN, 1e30, -5, 1e300});
  const QRect g = w->geometry();
  EXPECT_EQ(w->frame().x, 0);
  EXPECT_LE(g.width(), QWIDGETSIZE_MAX);
  EXPECT_GE(g.height(), 0);
  delete w;
  EXPECT_EQ(state.frame(), PanelRect{});
  EXPECT_FALSE(state.is_visible());
}

}  // namespace
}  // namespace pelmo::ui
