/*
 * Checks a progress bar's percent text, the extent of its fill, its state colours and its refusal
 * to be created without the mask picture. Animation is tested without waiting: the media clock is
 * pinned to a chosen time and the fill's presentation frame is then asked for at that time or one
 * second later. The clock override and the hidden picture names are shared by all tests, so the
 * fixture resets both after each one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/harness.h"
#include "platform/ui/media_clock.h"
#include "platform/ui/pictures.h"
#include "toolkit/controls/view_task_progress_bar.h"

namespace pelmo::toolkit {
namespace {

class ProgressBar : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void TearDown() override {
    ui::set_media_time_override(std::nullopt);
    ui::unhide_picture_names();
  }
};

// How far the fill reaches into the bar, as shown at `now`.
double shown_fill(const ViewTaskProgressBar& bar, double now) {
  // The right edge is measured, not the width, so the result holds whether the fill slides in or
  // grows.
  const ui::Rect f = bar.layerFgBar->presentation_frame(now);
  return f.x + f.width;
}

TEST_F(ProgressBar, PercentIsLimitedTo100AndFillsTheBar) {
  std::unique_ptr<ViewTaskProgressBar> bar(ViewTaskProgressBar::create({0, 0, 200, 30}));
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->ui_lab_percent->text(), "0 %");
  EXPECT_DOUBLE_EQ(bar->layerFgBar->frame().x + bar->layerFgBar->frame().width, 0);
  EXPECT_EQ(bar->ui_lab_percent->frame(), (ui::Rect{0, 9, 200, 20}));

  bar->set_progress_val(42);
  EXPECT_EQ(bar->ui_lab_percent->text(), "42 %");
  // 42 % of the 200-pixel width is 84; the tolerance absorbs rounding in the fraction.
  EXPECT_NEAR(bar->layerFgBar->frame().x + bar->layerFgBar->frame().width, 84, 1e-4);

  bar->set_progress_val(250);
  EXPECT_EQ(bar->ui_lab_percent->text(), "100 %");
  EXPECT_EQ(bar->layerFgBar->frame(), (ui::Rect{0, 0, 200, 7}));
}

TEST_F(ProgressBar, SettingAnimatesAndResetEmptiesAtOnce) {
  ui::set_media_time_override(100.0);
  std::unique_ptr<ViewTaskProgressBar> bar(ViewTaskProgressBar::create({0, 0, 200, 30}));
  bar->set_progress_val(80);
  // At the instant of the change the fill has not reached 80 % of 200 = 160; one second later it
  // has.
  EXPECT_LT(shown_fill(*bar, 100.0), 160);  // still sliding in
  EXPECT_NEAR(shown_fill(*bar, 101.0), 160, 1e-4);

  ui::set_media_time_override(200.0);
  bar->reset_progress();
  EXPECT_NEAR(shown_fill(*bar, 200.0), 0, 1e-9);
  EXPECT_EQ(bar->ui_lab_percent->text(), "0 %");

  bar->set_progress_val(50);
  // Moving the clock well past the previous change lets its animation finish, so the slide to 0
  // starts from a settled 50 %, or 100 pixels.
  ui::set_media_time_override(300.0);
  bar->set_progress_val(0);  // a plain set to 0 slides out
  EXPECT_NEAR(shown_fill(*bar, 300.0), 100, 1e-4);
  EXPECT_NEAR(shown_fill(*bar, 301.0), 0, 1e-9);
}

TEST_F(ProgressBar, StateColours) {
  std::unique_ptr<ViewTaskProgressBar> bar(ViewTaskProgressBar::create({0, 0, 200, 30}));
  const struct {
    // Pointers to members let one loop call the four setters on the same bar, so each colour must
    // also replace the one before it.
    void (ViewTaskProgressBar::*set)();
    ui::Color color;
  } cases[] = {
      {&ViewTaskProgressBar::set_progress_color_progress, ui::Color::rgb255(0, 159, 115)},
      {&ViewTaskProgressBar::set_progress_color_pause, ui::Color::rgb255(254, 178, 7)},
      {&ViewTaskProgressBar::set_progress_color_error, ui::Color::rgb255(101, 101, 101)},
      {&ViewTaskProgressBar::set_progress_color_default, ui::Color::rgb255(111, 111, 111)},
  };
  for (const auto& c : cases) {
    (bar.get()->*c.set)();
    EXPECT_EQ(bar->layerFgBar->background_color(), c.color);
  }
  bar->set_color_bg_progress(ui::Color::rgb255(1, 2, 3));
  EXPECT_EQ(bar->layerBgBar->background_color(), ui::Color::rgb255(1, 2, 3));
}

TEST_F(ProgressBar, MissingMaskPictureGivesNoBar) {
  // The name must be hidden before the bar is created, because creation is the step that fails.
  ui::hide_picture_name("PROGRESS_BAR_MASK_ALPHA.png");
  testing::LogCapture log;
  EXPECT_EQ(ViewTaskProgressBar::create({0, 0, 200, 30}), nullptr);
  EXPECT_TRUE(log.contains("Can't find image progress PROGRESS_BAR_MASK_ALPHA.png"));
}

}  // namespace
}  // namespace pelmo::toolkit
