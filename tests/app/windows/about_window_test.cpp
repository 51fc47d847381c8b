// The about window as the main window's about command shows it: its layout, its texts,
// one window kept across commands, closed by a click; and the splash mode's timer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/windows/about_window.h"
#include "app/windows/product_info.h"
#include "app/windows/splash_screen_win.h"
#include "platform/ui/harness.h"
#include "platform/ui/screens.h"
#include "platform/ui/timer.h"
#include "toolkit/images/view_simple_image.h"
#include "toolkit/text/view_label.h"

namespace pelmo::app {
namespace {

// Shows the about window through a caller-owned pointer that show_about_window fills when it is
// empty and reuses afterwards, then checks frames, texts and visibility. Closing hides the window
// without releasing it, so the same object can be shown again. Other tests build the window
// directly with init_with_size, whose last argument decides whether it gets the timer that hides
// it. Frames are in points from the bottom left, and the simulated screen list is shared state
// that has to be set before a window is placed.
class AboutWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensure_ui_app();
    // Set again before each test, because the short screen test replaces the list and the expected
    // positions depend on it.
    ui::set_screens_for_testing(std::vector<ui::Rect>{{0, 0, 1280, 800}});
  }
};

TEST_F(AboutWindow, FirstCommandLaysOutTheWindowCentredWithTheProductTexts) {
  std::unique_ptr<SplashScreenWin> about;
  show_about_window(about);
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->is_visible());
  // Centred on the screen: (1280 - 512) / 2 = 384 and (800 - 512) / 2 = 144.
  EXPECT_EQ(about->content_frame(), (ui::Rect{384, 144, 512, 512}));

  // The picture is centred across, (512 - 300) / 2 = 106, and ends 30 points below the top: 512 -
  // 30 - 300 = 182. The lines of text stack under it, 10 points apart.
  EXPECT_EQ(about->ui_img()->frame(), (ui::Rect{106, 182, 300, 300}));
  EXPECT_EQ(about->ui_img()->cache_img_path(), "ICON_PLAYER.png");
  EXPECT_EQ(about->ui_lab_name_app()->frame(), (ui::Rect{0, 132, 512, 40}));
  EXPECT_EQ(about->ui_lab_name_version()->frame(), (ui::Rect{0, 97, 512, 25}));
  EXPECT_EQ(about->ui_lab_website()->frame(), (ui::Rect{0, 62, 512, 25}));
  EXPECT_EQ(about->ui_lab_copy()->frame(), (ui::Rect{0, 27, 512, 25}));

  EXPECT_EQ(about->ui_lab_name_app()->text(), "Pelmo HAP Player");
  EXPECT_EQ(about->ui_lab_name_version()->text(), "Version : 2.1.1");
  EXPECT_EQ(about->ui_lab_website()->text(), kProductWebsite);
  EXPECT_EQ(about->ui_lab_copy()->text(), kProductCopyright);
  EXPECT_EQ(about->timer_hide(), nullptr);
}

TEST_F(AboutWindow, LaterCommandsKeepOneWindowAndSetTheTextsAgain) {
  std::unique_ptr<SplashScreenWin> about;
  show_about_window(about);
  SplashScreenWin* first = about.get();
  // Texts that differ from the product's show that the second command writes them again, not
  // merely that they were left alone.
  about->set_name_app("changed");
  about->set_version_app("changed");
  about->set_website("changed");
  show_about_window(about);  // while visible
  EXPECT_EQ(about.get(), first);
  EXPECT_EQ(about->ui_lab_name_app()->text(), "Pelmo HAP Player");
  EXPECT_EQ(about->ui_lab_name_version()->text(), "Version : 2.1.1");
  EXPECT_EQ(about->ui_lab_website()->text(), kProductWebsite);
  EXPECT_TRUE(about->is_visible());
}

// A click on the picture, on a line or on the black ground closes the window; it stays
// alive and the next command shows the same one again.
TEST_F(AboutWindow, AClickAnywhereClosesAndTheNextCommandShowsItAgain) {
  // Points count from the bottom left, so y 500 is above the picture, which ends at 482, and y 10
  // is below the lowest line, which starts at 27.
  struct Case {
    const char* where;
    ui::Point window_point;
  } cases[] = {
      {"picture", {256, 330}},
      {"name line", {256, 150}},
      {"black ground above the picture", {20, 500}},
      {"black ground below the lines", {256, 10}},
  };
  std::unique_ptr<SplashScreenWin> about;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    show_about_window(about);
    // Taken after the command, so the comparison below proves that the click left the owner's
    // pointer in place.
    SplashScreenWin* shown = about.get();
    ASSERT_TRUE(testing::run_until([&] { return about->is_visible(); }));
    testing::click_in_window(*about, c.window_point);
    EXPECT_TRUE(testing::run_until([&] { return !about->is_visible(); }));
    EXPECT_EQ(about.get(), shown);
  }
  show_about_window(about);
  EXPECT_TRUE(about->is_visible());
}

TEST_F(AboutWindow, OnAShortScreenTheWindowIsClampedAndThePictureCutAtTheTop) {
  // Replaces the screen from SetUp, and has to come before the command that places the window.
  ui::set_screens_for_testing(std::vector<ui::Rect>{{0, 0, 1024, 400}});
  std::unique_ptr<SplashScreenWin> about;
  show_about_window(about);
  EXPECT_EQ(about->content_frame(), (ui::Rect{256, 0, 512, 400}));
  // The layout keeps the requested 512 points: the lines keep their distance from the
  // bottom, and the picture reaches above the 400 points of the window.
  EXPECT_EQ(about->ui_img()->frame(), (ui::Rect{106, 182, 300, 300}));
  EXPECT_EQ(about->ui_lab_copy()->frame(), (ui::Rect{0, 27, 512, 25}));
  // 182 + 300 = 482, so the top 82 points of the picture are cut.
  EXPECT_GT(about->ui_img()->frame().y + about->ui_img()->frame().height, 400);
}

TEST_F(AboutWindow, OddWidthsRoundThePictureHalfAwayFromZero) {
  auto win = SplashScreenWin::init_with_size({301, 600}, "ICON_PLAYER.png", false);
  EXPECT_EQ(win->ui_img()->frame(), (ui::Rect{1, 270, 300, 300}));  // (301 - 300) / 2 = 0.5
  auto narrow = SplashScreenWin::init_with_size({299, 600}, "ICON_PLAYER.png", false);
  // Truncation would give 0 for both widths, and rounding halves upwards would give 0 here.
  EXPECT_EQ(narrow->ui_img()->frame().x, -1);  // -0.5
}

TEST_F(AboutWindow, SplashClosesItselfAfterThreeSecondsOrAtTheFirstClick) {
  auto splash = SplashScreenWin::init_with_size({512, 512}, "ICON_PLAYER.png", true);
  splash->order_front();
  ASSERT_NE(splash->timer_hide(), nullptr);
  EXPECT_TRUE(splash->timer_hide()->is_active());
  testing::run_for(2.5);
  EXPECT_TRUE(splash->is_visible());
  // With the 2.5 seconds already run, the closing may come up to about 4.5 seconds after showing,
  // which leaves room for a slow machine.
  EXPECT_TRUE(testing::run_until([&] { return !splash->is_visible(); }, 2.0));

  auto clicked = SplashScreenWin::init_with_size({512, 512}, "ICON_PLAYER.png", true);
  clicked->order_front();
  ASSERT_TRUE(testing::run_until([&] { return clicked->is_visible(); }));
  testing::click_in_window(*clicked, {20, 500});
  // Checked without waiting: the click has to close the window before click_in_window returns.
  EXPECT_FALSE(clicked->is_visible());
  EXPECT_FALSE(clicked->timer_hide()->is_active());  // the timer does not fire later
}

}  // namespace
}  // namespace pelmo::app
