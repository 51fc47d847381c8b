#include <gtest/gtest.h>

#include "harness.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace pelmo::ui {
namespace {

class Views : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
};

TEST_F(Views, NonFlippedParentKeepsChildrenAtTheirDistanceFromTheBottom) {
  View parent({0, 0, 100, 100}, false);
  auto* child = new View({0, 0, 50, 20});
  parent.add_subview(child);
  EXPECT_EQ(qt_widget(*child)->geometry(), QRect(0, 80, 50, 20));
  parent.set_frame({0, 0, 100, 200});
  EXPECT_EQ(qt_widget(*child)->geometry().y(), 180);
  EXPECT_EQ(child->frame(), (Rect{0, 0, 50, 20}));

  View flipped({0, 0, 100, 100}, true);
  auto* top = new View({0, 0, 50, 20});
  flipped.add_subview(top);
  EXPECT_EQ(qt_widget(*top)->geometry(), QRect(0, 0, 50, 20));
  flipped.set_frame({0, 0, 100, 200});
  EXPECT_EQ(qt_widget(*top)->geometry().y(), 0);

  // Fractional frames are kept as given; Qt gets the rounded edges.
  top->set_frame({3, 11.5, 20, 10});
  EXPECT_EQ(top->frame(), (Rect{3, 11.5, 20, 10}));
  EXPECT_EQ(top->frame().y, 11.5);
}

TEST_F(Views, WindowCoordinatesThroughFlippedAndNonFlippedChains) {
  Window window({300, 200});
  View* content = window.content_view();
  auto* a = new View({10, 20, 100, 100}, false);  // y up inside
  auto* b = new View({5, 10, 50, 40}, true);      // y down inside
  auto* c = new View({2, 3, 20, 10}, false);
  content->add_subview(a);
  a->add_subview(b);
  b->add_subview(c);

  // b's top edge sits 100 - 10 - 40 = 50 below a's top, a's 200 - 20 - 100 = 80 below the
  // window's top: b's point (1, 2) is 132 below the top, so y 68 in window coordinates.
  EXPECT_EQ(b->convert_to_window({1, 2}), (Point{16, 68}));
  EXPECT_EQ(a->convert_to_window({0, 0}), (Point{10, 20}));
  // Every conversion agrees with Qt's own mapping of the placed widgets and goes back.
  for (View* v : {content, a, b, c}) {
    for (Point p : {Point{0, 0}, Point{4, 6}, Point{9, 1}}) {
      Point w = v->convert_to_window(p);
      QPointF local(p.x, v->is_flipped() ? p.y : v->frame().height - p.y);
      QPoint qt = qt_widget(*v)->mapTo(qt_widget(window), local.toPoint());
      EXPECT_EQ(w.x, qt.x());
      EXPECT_EQ(w.y, 200 - qt.y());
      EXPECT_EQ(v->convert_from_window(w), p);
    }
  }
  Rect r = b->convert_rect_to_window({0, 0, 50, 40});
  EXPECT_EQ(r, (Rect{15, 30, 50, 40}));  // b spans 130..170 from the top
}

TEST_F(Views, SubviewOrderIsDrawingOrderAndHiddenViewsStayHidden) {
  View parent({0, 0, 10, 10}, true);
  auto* below = new View({0, 0, 10, 10});
  auto* above = new View({0, 0, 10, 10});
  auto* hidden = new View({0, 0, 10, 10});
  hidden->set_hidden(true);
  parent.add_subview(below);
  parent.add_subview(above);
  parent.add_subview(hidden);
  std::vector<View*> order = parent.subviews();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], below);
  EXPECT_EQ(order[1], above);
  EXPECT_TRUE(hidden->is_hidden());
  EXPECT_TRUE(qt_widget(*hidden)->isHidden());
  EXPECT_EQ(qt_widget(parent)->childAt(5, 5), qt_widget(*above));
  hidden->set_hidden(false);
  EXPECT_EQ(qt_widget(parent)->childAt(5, 5), qt_widget(*hidden));
}

TEST_F(Views, SettingAlphaDuringAFadeStopsItAtTheNewValue) {
  View view({0, 0, 10, 10});
  int done_calls = 0;
  bool done_finished = true;
  view.fade_alpha(0.0, 0.5, [&](bool finished) {
    ++done_calls;
    done_finished = finished;
  });
  EXPECT_TRUE(view.is_fading());
  testing::run_for(0.1);
  view.set_alpha(0.6);
  EXPECT_FALSE(view.is_fading());
  EXPECT_EQ(done_calls, 1);
  EXPECT_FALSE(done_finished);
  testing::run_for(0.6);
  EXPECT_DOUBLE_EQ(view.alpha(), 0.6);

  // A fade that runs to its end reports once, finished, at the target.
  done_calls = 0;
  view.fade_alpha(1.0, 0.1, [&](bool finished) {
    ++done_calls;
    done_finished = finished;
  });
  ASSERT_TRUE(testing::run_until([&] { return done_calls == 1; }));
  EXPECT_TRUE(done_finished);
  EXPECT_DOUBLE_EQ(view.alpha(), 1.0);
}

}  // namespace
}  // namespace pelmo::ui

#include "platform/ui/scroll_container.h"

namespace pelmo::ui {
namespace {

TEST_F(Views, WindowCoordinatesInsideAScrolledContainer) {
  Window window({200, 100});
  auto* box = new ScrollContainer({0, 0, 100, 50});  // top 50 below the window's top
  window.content_view()->add_subview(box);
  qt_widget(window)->show();
  box->set_content_size({100, 300});
  auto* row = new View({0, 100, 100, 20}, true);
  box->content_view()->add_subview(row);
  EXPECT_EQ(row->convert_to_window({0, 0}).y, 100 - 50 - 100);
  box->scroll_to({0, 80});
  ASSERT_EQ(box->visible_origin().y, 80);
  // The row's top now sits 20 below the container's top: 70 below the window's top.
  EXPECT_EQ(row->convert_to_window({0, 0}), (Point{0, 30}));
  EXPECT_EQ(row->convert_from_window({5, 25}), (Point{5, 5}));

  // A wheel over content that does not handle it scrolls the container.
  testing::send_wheel(row, {5, 5}, {0, -120}, {}, Qt::NoScrollPhase);
  EXPECT_GT(box->visible_origin().y, 80);
}

}  // namespace
}  // namespace pelmo::ui
