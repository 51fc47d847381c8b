/*
 * Drives a strip of in and out markers with synthetic mouse events and checks where the markers
 * sit, when they hide and which frames get reported. A drag makes the strip call its delegate, and
 * the delegate writes the frame back into the strip and lays it out again, so later events in the
 * same drag see the updated points. The strip needs a duration above zero before markers show or
 * presses count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"
#include "toolkit/controls/view_in_out_point.h"

namespace pelmo::toolkit {
namespace {

// Records the reports and, like the player's controller, hands the points back.
struct Owner : ViewInOutPointDelegate {
  ViewInOutPoint* strip = nullptr;
  std::vector<std::pair<char, int>> reports;
  void ViewInOutPointDelegate_SetIn(std::int32_t frame) override {
    reports.emplace_back('i', frame);
    // The point that was not dragged is passed back unchanged, since one call sets both. Once
    // stored, a later drag giving the same frame finds it already set.
    strip->set_in_point(frame, strip->out_point);
    strip->resize_view();
  }
  void ViewInOutPointDelegate_SetOut(std::int32_t frame) override {
    reports.emplace_back('o', frame);
    strip->set_in_point(strip->in_point, frame);
    strip->resize_view();
  }
};

class InOutStrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    window = std::make_unique<ui::Window>(ui::Size{300, 40});
    strip = new ViewInOutPoint({0, 10, 224, 12});
    window->content_view()->add_subview(strip);
    window->order_front();
    owner.strip = strip;
    strip->set_delegate_view(&owner);
  }
  void press(double x) {
    testing::send_mouse(strip, QEvent::MouseButtonPress, testing::qt_point(*strip, {x, 6}));
  }
  void drag(double x) {
    testing::send_mouse(strip, QEvent::MouseMove, testing::qt_point(*strip, {x, 6}), Qt::LeftButton);
  }
  void release(double x) {
    testing::send_mouse(strip, QEvent::MouseButtonRelease, testing::qt_point(*strip, {x, 6}));
  }

  std::unique_ptr<ui::Window> window;
  ViewInOutPoint* strip = nullptr;
  Owner owner;
};

TEST_F(InOutStrip, MarkersShowOnlyWithAMovieAndAPoint) {
  EXPECT_TRUE(strip->ui_in_point->is_hidden());
  // A point of -1 is unset; with both at -1 the markers hide again below.
  strip->set_in_point(25, -1);
  EXPECT_TRUE(strip->ui_in_point->is_hidden());  // no movie yet
  EXPECT_TRUE(strip->have_in_or_out_set());
  strip->set_duration_f(100);
  strip->refresh_content();
  EXPECT_FALSE(strip->ui_in_point->is_hidden());
  EXPECT_FALSE(strip->ui_out_point->is_hidden());
  // Two 12-wide markers leave 224 - 24 = 200 pixels for 100 frames, so frame 25 sits at 25 * 2 =
  // 50. The unset out point rests at the right end, 224 - 12 = 212.
  EXPECT_EQ(strip->ui_in_point->frame(), (ui::Rect{50, 0, 12, 12}));
  EXPECT_EQ(strip->ui_out_point->frame(), (ui::Rect{212, 0, 12, 12}));
  strip->set_in_point(-1, -1);
  EXPECT_TRUE(strip->ui_in_point->is_hidden());
  EXPECT_TRUE(strip->ui_out_point->is_hidden());
  EXPECT_FALSE(strip->have_in_or_out_set());
}

TEST_F(InOutStrip, DraggingTheInMarkerReportsFramesUntilTheOwnerHasThem) {
  strip->set_duration_f(100);
  strip->set_in_point(25, -1);
  strip->resize_view();
  // The press lands on the marker's picture and reaches the strip.
  testing::send_mouse(strip->ui_in_point, QEvent::MouseButtonPress,
                      testing::qt_point(*strip->ui_in_point, {5, 6}));
  EXPECT_EQ(strip->mouse_drag_mode, 1u);
  // The window keeps sending the drag to the picture that took the press, wherever
  // the marker has moved since.
  ui::View* grab = strip->ui_in_point;
  // The marker's frame is read at each call because the owner moves it between events; x stays a
  // strip coordinate.
  auto at = [&](double x) { return testing::qt_point(*grab, {x - grab->frame().x, 6}); };
  testing::send_mouse(grab, QEvent::MouseMove, at(-30), Qt::LeftButton);
  testing::send_mouse(grab, QEvent::MouseMove, at(-60), Qt::LeftButton);  // already 0
  testing::send_mouse(grab, QEvent::MouseMove, at(112), Qt::LeftButton);
  testing::send_mouse(grab, QEvent::MouseButtonRelease, at(112));
  EXPECT_EQ(owner.reports, (std::vector<std::pair<char, int>>{{'i', 0}, {'i', 50}}));
  EXPECT_EQ(strip->mouse_drag_mode, 0u);
}

TEST_F(InOutStrip, DraggingTheOutMarkerStopsAtTheLastFrameAndPressesElsewhereDoNothing) {
  strip->set_duration_f(100);
  strip->set_in_point(10, 49);
  strip->resize_view();
  press(114);  // out marker at 112..124
  EXPECT_EQ(strip->mouse_drag_mode, 2u);
  // Far past the right edge, so the frame is limited to 99, the last of 100. The release at the
  // same place adds no second report.
  drag(400);
  release(400);
  EXPECT_EQ(owner.reports, (std::vector<std::pair<char, int>>{{'o', 99}}));

  // The markers now cover 20..32 and 212..224, so this press grabs neither, and dragging on to 30,
  // over the in marker, must not pick it up.
  press(160);  // between the markers
  drag(30);
  release(30);
  EXPECT_EQ(owner.reports.size(), 1u);

  strip->set_duration_f(0);  // no movie: presses are ignored
  press(strip->ui_in_point->frame().x + 2);
  EXPECT_EQ(strip->mouse_drag_mode, 0u);
}

}  // namespace
}  // namespace pelmo::toolkit
