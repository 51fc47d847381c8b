/*
 * Scrolls a container in a live window and reads back its visible origin, its visible width and
 * its content frame. A scroll by offset starts a throttle period in which the next one is dropped,
 * so tests that scroll again either wait for it to end or cut it short with
 * invalidate_timer_scroll(). A jump with scroll_to() starts no such period. Content sizes are set
 * first and then applied with resize_view().
 */
#include "toolkit/containers/view_simple_scroll.h"

#include <gtest/gtest.h>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"

namespace pelmo::toolkit {
namespace {

class SimpleScroll : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }

  // A 200-point-high container whose bounds sit at window y 100, over 1000 points of
  // content.
  void SetUp() override {
    window_ = std::make_unique<ui::Window>(ui::Size{300, 400});
    scroll_ = new ViewSimpleScroll({0, 100, 300, 200});
    window_->content_view()->add_subview(scroll_);
    window_->order_front();
    scroll_->set_height_content_view(1000);
    scroll_->resize_view();
  }

  std::unique_ptr<ui::Window> window_;
  ViewSimpleScroll* scroll_ = nullptr;
};

TEST_F(SimpleScroll, PointerPositionsConvertToScrollAndContentCoordinates) {
  // Window y grows upwards and scroll y downwards from the container's top edge, which is at 100 +
  // 200 = 300. So 250 becomes 300 - 250 = 50.
  EXPECT_EQ(scroll_->get_scroll_coord_from_mouse_coord({10, 250}), (ui::Point{10, 50}));
  EXPECT_EQ(scroll_->get_scroll_coord_from_mouse_coord({0, 300}), (ui::Point{0, 0}));
  scroll_->scroll_to({0, 120});
  // Content coordinates add what is scrolled away: 50 + 120 = 170.
  EXPECT_EQ(scroll_->get_content_coord_from_mouse_coord({10, 250}), (ui::Point{10, 170}));
}

TEST_F(SimpleScroll, ShortContentNeedsNoScrollerAndKeepsScrollCoordinates) {
  const double full_width = scroll_->visible_size().width;
  // 150 points of content fit in the 200 visible, so there is nothing to scroll.
  scroll_->set_height_content_view(150);
  scroll_->resize_view();
  EXPECT_FALSE(scroll_->need_scroll_bar());
  EXPECT_EQ(scroll_->get_content_coord_from_scroll_coord({10, 50}), (ui::Point{10, 50}));
  EXPECT_GT(scroll_->visible_size().width, full_width);  // no vertical scroller any more
}

TEST_F(SimpleScroll, VerticalScrollerFollowsTheOwnersPermission) {
  const double with_scroller = scroll_->visible_size().width;
  // The scroller takes its room from the visible width, so it shows here as a width below 300.
  EXPECT_LT(with_scroller, 300);
  // Takes effect on its own, without another resize_view().
  scroll_->set_need_vertical_scroll(false);
  EXPECT_EQ(scroll_->visible_size().width, 300);
  scroll_->set_need_vertical_scroll(true);
  EXPECT_EQ(scroll_->visible_size().width, with_scroller);
}

TEST_F(SimpleScroll, ASecondScrollWithinTheThrottlePeriodIsDropped) {
  scroll_->scroll_by_offset_px(30);
  EXPECT_EQ(scroll_->visible_origin().y, 30);
  EXPECT_TRUE(scroll_->is_scroll_throttled());
  scroll_->scroll_by_offset_px(30);  // at once: dropped
  EXPECT_EQ(scroll_->visible_origin().y, 30);

  // Waits on the flag instead of a fixed time, so the test does not depend on how long the period
  // is.
  ASSERT_TRUE(testing::run_until([&] { return !scroll_->is_scroll_throttled(); }));
  scroll_->scroll_by_offset_px(30);
  EXPECT_EQ(scroll_->visible_origin().y, 60);
}

TEST_F(SimpleScroll, OffsetsPastEitherEndStopAtTheEnd) {
  scroll_->scroll_by_offset_px(5000);
  EXPECT_EQ(scroll_->visible_origin().y, 800);  // 1000 of content, 200 visible
  // Without this the next call would fall in the throttle period and the origin would stay at 800.
  scroll_->invalidate_timer_scroll();
  scroll_->scroll_by_offset_px(-5000);
  EXPECT_EQ(scroll_->visible_origin().y, 0);
}

TEST_F(SimpleScroll, EdgeScrollingMovesTowardsTheBandsEdgeUntilTheEnd) {
  scroll_->scroll_to({0, 100});
  scroll_->evaluate_auto_scroll({10, 0});  // top edge: 20 up
  EXPECT_EQ(scroll_->visible_origin().y, 80);
  // Clears the period the edge scroll began, so that the next positions are judged by their place
  // alone.
  scroll_->invalidate_timer_scroll();
  scroll_->evaluate_auto_scroll({10, 100});  // middle: nothing
  EXPECT_EQ(scroll_->visible_origin().y, 80);
  // No clearing is needed here, since the middle position scrolled nothing and began no period.
  // The step at 199 is 19.55, so 80 becomes 99.55, hence the tolerance of 1.
  scroll_->evaluate_auto_scroll({10, 199});  // bottom edge: about 20 down
  EXPECT_NEAR(scroll_->visible_origin().y, 100, 1);

  scroll_->invalidate_timer_scroll();
  scroll_->scroll_to_bottom();
  EXPECT_EQ(scroll_->visible_origin().y, 800);
  scroll_->evaluate_auto_scroll({10, 199});  // already at the end
  EXPECT_EQ(scroll_->visible_origin().y, 800);
  // A scroll refused at the end begins no throttle period either.
  EXPECT_FALSE(scroll_->is_scroll_throttled());
  scroll_->scroll_to_top();
  EXPECT_EQ(scroll_->visible_origin().y, 0);
}

TEST_F(SimpleScroll, ThePanelColourShowsBehindTheRows) {
  QImage picture = testing::render_view(*scroll_);
  // Sampled near the top and near the bottom, so the fill has to cover the container's height.
  EXPECT_EQ(picture.pixelColor(20, 20), QColor(50, 64, 77));
  EXPECT_EQ(picture.pixelColor(20, 190), QColor(50, 64, 77));
}

TEST_F(SimpleScroll, ContentSizeFollowsTheContainer) {
  scroll_->set_frame({0, 100, 260, 200});
  // Takes the new width from the container, 260, and leaves the height at 1000.
  scroll_->update_content_view_width();
  EXPECT_EQ(scroll_->ui_content_view()->frame(), (ui::Rect{0, 0, 260, 1000}));
  // An explicit size is used as given, even when it is wider than the container.
  scroll_->set_size_content_view({500, 40});
  EXPECT_EQ(scroll_->ui_content_view()->frame(), (ui::Rect{0, 0, 500, 40}));
  scroll_->hide_content_view();
  // Hiding also brings the height down from 40 to 0; it is not just a visibility flag.
  EXPECT_EQ(scroll_->ui_content_view()->frame().height, 0);
  EXPECT_TRUE(scroll_->ui_content_view()->is_hidden());
}

}  // namespace
}  // namespace pelmo::toolkit
