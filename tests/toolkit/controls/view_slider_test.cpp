/*
 * Checks a horizontal slider's geometry, its conversion between pointer position and value, and
 * who hears about a change. Pointer moves and releases update the value and call the delegate at
 * once, while the target-action is queued and needs the event loop to run. Values set by code are
 * limited to the range and logged, without a report. The fixture's slider runs from 0 to 150 with
 * default 100, and most expected numbers follow from its 85-pixel width and 11-pixel knob.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/pictures.h"
#include "platform/ui/window.h"
#include "toolkit/controls/view_slider.h"

namespace pelmo::toolkit {
namespace {

struct Recorder : ViewSliderDelegate {
  std::vector<std::pair<long, std::int64_t>> changes;
  void ViewSlider_Changed(long tag, std::int64_t value) override {
    changes.emplace_back(tag, value);
  }
};

class Slider : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    window = std::make_unique<ui::Window>(ui::Size{200, 50});
    // The arguments after the frame are minimum, maximum and default.
    slider = ViewSlider::create({10, 10, 85, 11}, 0, 150, 100);
    ASSERT_TRUE(slider);
    window->content_view()->add_subview(slider);
    window->order_front();
    slider->set_tag_view(7);
    slider->set_delegate_view(&recorder);
    slider->set_selector_action(&Counter::count, counter);
  }
  void TearDown() override { ui::unhide_picture_names(); }

  void drag_to(double x, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The press alone reports nothing: a press and one move leave a single entry in the recorder.
    const QPointF start = testing::qt_point(*slider, {40, 5});
    testing::send_mouse(slider, QEvent::MouseButtonPress, start, Qt::LeftButton, mods);
    testing::send_mouse(slider, QEvent::MouseMove, testing::qt_point(*slider, {x, 5}),
                        Qt::LeftButton, mods);
  }
  void release_at(double x, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    testing::send_mouse(slider, QEvent::MouseButtonRelease, testing::qt_point(*slider, {x, 5}),
                        Qt::LeftButton, mods);
  }

  std::unique_ptr<ui::Window> window;
  ViewSlider* slider = nullptr;
  Recorder recorder;
  struct Counter {
    int n = 0;
    void count() { ++n; }
  };
  std::shared_ptr<Counter> counter = std::make_shared<Counter>();
};

TEST_F(Slider, StartsAtItsDefaultWithTheKnobAtTheEndOfTheFill) {
  EXPECT_EQ(slider->get_value(), 100);
  // The knob travels 85 - 11 = 74 pixels, and 100 / 150 * 74 = 49.3 is rounded to 49.
  EXPECT_EQ(slider->layerCircle->frame(), (ui::Rect{49, 0, 11, 11}));
  EXPECT_EQ(slider->layerFgBar->frame(), (ui::Rect{0, 0, 49, 6}));
  EXPECT_EQ(slider->layerBgBar->frame(), (ui::Rect{6, 3, 74, 6}));
}

TEST_F(Slider, ReleasesSetAndReportTheValue) {
  // Half the knob, 5.5, is taken off x before scaling: 5 falls below the start and gives 0, 100
  // lies past the end and gives 150, and 42.5 gives 37 / 74 * 150 = 75.
  for (auto [x, value] : std::vector<std::pair<double, std::int64_t>>{{5, 0}, {100, 150}, {42.5, 75}}) {
    testing::click(*slider, {x, 5});
    EXPECT_EQ(slider->get_value(), value) << x;
    ASSERT_FALSE(recorder.changes.empty());
    EXPECT_EQ(recorder.changes.back(), (std::pair<long, std::int64_t>{7, value}));
  }
  // The target-action comes on a later turn of the loop, once per report.
  EXPECT_EQ(counter->n, 0);
  EXPECT_TRUE(testing::run_until([&] { return counter->n == 3; }));
  EXPECT_EQ(slider->layerCircle->frame().x, 37);  // nearest(0.5 * 74)
}

TEST_F(Slider, DragsReportEachMoveAndOptionReleaseResets) {
  drag_to(20);
  const std::int64_t dragged = slider->get_value();
  EXPECT_EQ(dragged, 29);  // (20 - 5.5) / 74 * 150 = 29.4
  EXPECT_EQ(recorder.changes.size(), 1u);
  // Without the modifier this position would give 29 again; with it the default is restored and
  // reported once.
  release_at(20, Qt::AltModifier);
  EXPECT_EQ(slider->get_value(), 100);
  EXPECT_EQ(recorder.changes.back().second, 100);
  EXPECT_EQ(recorder.changes.size(), 2u);
}

TEST_F(Slider, ValuesSetByCodeAreLimitedAndNotReported) {
  testing::LogCapture log;
  slider->set_current_val(200);
  EXPECT_EQ(slider->get_value(), 150);
  EXPECT_TRUE(log.contains("Warn val (200) > Max val : (150)"));
  slider->set_current_val(-3);
  EXPECT_TRUE(log.contains("Warn val (-3) < Min val : (0)"));
  EXPECT_TRUE(recorder.changes.empty());

  // The arguments are default, minimum, maximum. A minimum above the maximum is refused outright
  // and the old range of 0 to 150 survives.
  EXPECT_FALSE(slider->set_default_value(5, 10, 0));
  EXPECT_TRUE(log.contains(
      "ERREUR : ViewSlider : set all values : Min Value (10) doit etre inferieure ou egale a maxvalue (0)"));
  EXPECT_EQ(slider->maxVal, 150);
  // The return value is false although the new range is taken, so false does not mean that nothing
  // changed.
  EXPECT_FALSE(slider->set_default_value(50, 0, 20));  // default outside: the range stays
  EXPECT_EQ(slider->maxVal, 20);
  EXPECT_TRUE(slider->set_default_value(10, 5, 20));
  EXPECT_EQ(slider->get_value(), 10);  // 0 was outside the new range
}

TEST_F(Slider, DisabledSliderDimsItsFillAndIgnoresThePointer) {
  slider->disable();
  EXPECT_DOUBLE_EQ(slider->layerFgBar->opacity(), 0.6);
  // On an enabled slider this click would set 0.
  testing::click(*slider, {5, 5});
  EXPECT_EQ(slider->get_value(), 100);
  EXPECT_TRUE(recorder.changes.empty());
  slider->enable();
  EXPECT_DOUBLE_EQ(slider->layerFgBar->opacity(), 1.0);
}

TEST(SliderEdges, EqualBoundsKeepTheKnobAtZeroAndMissingPicturesGiveNoSlider) {
  testing::ensure_ui_app();
  testing::LogCapture log;
  // With equal bounds the position would be 0 / 0, which is not a number, so the knob is expected
  // at 0.
  std::unique_ptr<ViewSlider> flat(ViewSlider::create({0, 0, 85, 11}, 3, 3, 3));
  EXPECT_EQ(flat->layerCircle->frame().x, 0);
  EXPECT_TRUE(log.contains("SLider current val to percent Nan : 3.000000 ; 3.000000 : 3.000000"));
  // A maximum below the minimum is raised to it, giving the range 10 to 10, and the default of 50
  // is then limited to 10.
  std::unique_ptr<ViewSlider> inverted(ViewSlider::create({0, 0, 85, 11}, 10, 2, 50));
  EXPECT_TRUE(log.contains("Invalid max val : 2 (min : 10)"));
  EXPECT_EQ(inverted->maxVal, 10);
  EXPECT_EQ(inverted->get_value(), 10);

  // Hidden names outlive the slider, and this test has no fixture to restore them, so it does so
  // itself at the end.
  ui::hide_picture_name("SLIDER_CIRCLE.png");
  EXPECT_EQ(ViewSlider::create({0, 0, 85, 11}, 0, 1, 0), nullptr);
  EXPECT_TRUE(log.contains("Can't find image circle slider"));
  ui::unhide_picture_names();
}

}  // namespace
}  // namespace pelmo::toolkit
