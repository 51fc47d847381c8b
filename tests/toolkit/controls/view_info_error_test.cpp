#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"
#include "toolkit/controls/view_info_error.h"

namespace pelmo::toolkit {
namespace {

// What lies under the banner: counts the presses that reach it.
class Under : public ui::View {
 public:
  using ui::View::View;
  int presses = 0;

 protected:
  bool mouse_down(const ui::MouseEvent&) override { return ++presses, true; }
};

class Banner : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    window = std::make_unique<ui::Window>(ui::Size{600, 400});
    under = new Under({0, 0, 600, 400});
    window->content_view()->add_subview(under);
    banner = new ViewInfoError({100, 100, 350, 150});
    window->content_view()->add_subview(banner);
    window->order_front();
  }
  bool settled_at(double alpha) {
    return testing::run_until([&] { return !banner->is_fading() && banner->alpha() == alpha; }, 2);
  }

  std::unique_ptr<ui::Window> window;
  Under* under = nullptr;
  ViewInfoError* banner = nullptr;
};

TEST_F(Banner, StartsHiddenWithItsLayout) {
  EXPECT_EQ(banner->alpha(), 0);
  EXPECT_FALSE(banner->isShow);
  EXPECT_EQ(banner->ui_labTitle->frame(), (ui::Rect{0, 95, 350, 40}));
  EXPECT_EQ(banner->ui_labContent->frame(), (ui::Rect{0, 0, 350, 95}));
  EXPECT_EQ(banner->ui_image_error->frame(), (ui::Rect{10, 108, 32, 32}));
  EXPECT_TRUE(banner->ui_image_error->is_hidden());
  EXPECT_TRUE(banner->ui_image_warning->is_hidden());
  EXPECT_EQ(banner->ui_labTitle->text(), "Info");
}

TEST_F(Banner, InformationHidesByItselfWarningsAndErrorsStay) {
  banner->set_title("Snapshot", "Saved");
  EXPECT_EQ(banner->alpha(), 0);  // texts alone do not show it
  banner->display_info();
  EXPECT_TRUE(banner->isShow);
  EXPECT_TRUE(banner->timerHide.is_active());
  EXPECT_TRUE(settled_at(1));
  banner->display_info();  // a new information restarts the 5 s
  EXPECT_TRUE(banner->timerHide.is_active());
  banner->display_error();  // an error that follows cancels it
  EXPECT_FALSE(banner->timerHide.is_active());
  EXPECT_FALSE(banner->ui_image_error->is_hidden());
  EXPECT_TRUE(banner->ui_image_warning->is_hidden());
  banner->display_warning();
  EXPECT_TRUE(banner->ui_image_error->is_hidden());
  EXPECT_FALSE(banner->ui_image_warning->is_hidden());
  EXPECT_FALSE(banner->timerHide.is_active());
  EXPECT_EQ(banner->alpha(), 1);

  testing::click_at(*banner, {200, 20});  // a click takes it away
  EXPECT_FALSE(banner->isShow);
  EXPECT_TRUE(settled_at(0));
  testing::click_at(*banner, {200, 20});  // already hidden: nothing changes
  EXPECT_EQ(banner->alpha(), 0);
  EXPECT_FALSE(banner->isShow);
}

// Presses found by position, as the window system routes them: a hidden banner lets them
// through to what lies under it, a shown one (fading in included) takes them.
TEST_F(Banner, HiddenItLetsThePointerThroughShownItTakesIt) {
  const ui::Point centre{100 + 175, 100 + 75};
  const ui::Point on_title{100 + 175, 100 + 115};
  testing::click_in_window(*window, centre);
  EXPECT_EQ(under->presses, 1);

  banner->display_error();
  testing::click_in_window(*window, on_title);  // at once, while it fades in
  EXPECT_FALSE(banner->isShow);
  EXPECT_EQ(under->presses, 1);
  testing::click_in_window(*window, centre);  // fading out: already hidden
  EXPECT_EQ(under->presses, 2);
  EXPECT_TRUE(settled_at(0));

  banner->display_info();
  ASSERT_TRUE(settled_at(1));
  testing::click_in_window(*window, centre);
  EXPECT_FALSE(banner->isShow);
  EXPECT_EQ(under->presses, 2);

  banner->display_warning();
  banner->hide_view();
  testing::click_in_window(*window, centre);
  EXPECT_EQ(under->presses, 3);
  EXPECT_EQ(banner->alpha(), 0);
}

TEST_F(Banner, ClickOnAPictureHidesToo) {
  banner->display_error();
  ASSERT_TRUE(settled_at(1));
  testing::click_at(*banner->ui_image_error, {5, 5});
  EXPECT_FALSE(banner->isShow);
}

TEST_F(Banner, HidingDuringTheFadeInLeavesItTransparent) {
  banner->display_info();
  ASSERT_TRUE(banner->is_fading());
  banner->hide_view();
  EXPECT_EQ(banner->alpha(), 0);
  EXPECT_FALSE(banner->isShow);
  EXPECT_FALSE(banner->timerHide.is_active());
  testing::run_for(0.4);
  EXPECT_EQ(banner->alpha(), 0);
}

}  // namespace
}  // namespace pelmo::toolkit
