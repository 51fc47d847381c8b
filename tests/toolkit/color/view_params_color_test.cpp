/*
 * Clicks colour swatches in a real window, with a scripted dialog driver recording each time the
 * colour panel is shown. A click ties the one shared panel to that swatch; a pick then goes from
 * the panel into the swatch and on to the owner as a change. Closing the panel sends the end
 * report and detaches the swatch. The tests play the user's part by calling user_picked() and
 * user_closed() on the panel.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

#include "platform/ui/color_panel.h"
#include "platform/ui/harness.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/window.h"
#include "toolkit/color/view_params_color.h"

namespace pelmo::toolkit {
namespace {

// Keeps the tag with each report, since both swatches share this owner and the tag tells which one
// spoke.
struct Owner : ViewParamsColorDelegate {
  std::vector<std::pair<std::uint64_t, ui::Color>> changed, ended;
  void ViewParamsColor_ValueChanged(std::uint64_t tag, ui::Color c) override {
    changed.emplace_back(tag, c);
  }
  void ViewParamsColor_ValueEndChanged(std::uint64_t tag, ui::Color c) override {
    ended.emplace_back(tag, c);
  }
};

class Swatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    driver = std::make_shared<ui::ScriptedDialogDriver>();
    // In place before any click, because the panel's showing is recorded by this driver.
    ui::set_dialog_driver(driver);
    window = std::make_unique<ui::Window>(ui::Size{200, 100});
    a = new ViewParamsColor({10, 10, 40, 20});
    b = new ViewParamsColor({60, 10, 40, 20});
    a->tag_view = 1;
    b->tag_view = 2;
    a->set_delegate_view(&owner);
    b->set_delegate_view(&owner);
    window->content_view()->add_subview(a);
    window->content_view()->add_subview(b);
    window->order_front();
  }
  // The panel is shared by the whole process, so a swatch left attached would carry over into the
  // next test. This runs before the fixture's members are destroyed, while the swatches and the
  // owner still exist.
  void TearDown() override { ui::ColorPanel::shared().close(); }

  std::shared_ptr<ui::ScriptedDialogDriver> driver;
  std::unique_ptr<ui::Window> window;
  ViewParamsColor* a = nullptr;
  ViewParamsColor* b = nullptr;
  Owner owner;
};

TEST_F(Swatch, TheLastSwatchClickedFollowsThePanelUntilItCloses) {
  // Set on one swatch only, so the two shows must differ in shows_alpha.
  a->allow_alpha = false;
  a->set_value(ui::Color::rgb255(10, 20, 30));
  testing::click(*a, {5, 5});
  ASSERT_EQ(driver->color_panel_shows.size(), 1u);
  EXPECT_EQ(driver->color_panel_shows[0].color, ui::Color::rgb255(10, 20, 30));
  EXPECT_FALSE(driver->color_panel_shows[0].shows_alpha);
  // The panel is still open for the first swatch; this click moves it to the second without a
  // close between.
  testing::click(*b, {5, 5});
  EXPECT_TRUE(driver->color_panel_shows.back().shows_alpha);

  const ui::Color picked{0.25, 0.5, 0.75, 1};
  ui::ColorPanel::shared().user_picked(picked);
  EXPECT_EQ(b->get_value(), picked);
  // The first swatch keeps its colour, so a pick reaches the last one clicked and not both.
  EXPECT_EQ(a->get_value(), ui::Color::rgb255(10, 20, 30));
  ASSERT_EQ(owner.changed.size(), 1u);
  EXPECT_EQ(owner.changed[0].first, 2u);

  ui::ColorPanel::shared().user_closed();
  ASSERT_EQ(owner.ended.size(), 1u);
  EXPECT_EQ(owner.ended[0], (std::pair<std::uint64_t, ui::Color>{2, picked}));
  ui::ColorPanel::shared().user_picked({0, 0, 0, 1});  // detached: nothing changes
  EXPECT_EQ(b->get_value(), picked);
}

TEST_F(Swatch, OptionReleaseResetsToTheDefaultAndReportsOnce) {
  a->set_default_value(ui::Color::rgb255(228, 85, 87));
  testing::click(*a, {5, 5}, Qt::AltModifier);
  EXPECT_EQ(a->get_value(), ui::Color::rgb255(228, 85, 87));
  // One report in all: setting the default and resetting to it do not each send one.
  EXPECT_EQ(owner.changed.size(), 1u);
  EXPECT_TRUE(driver->color_panel_shows.empty());
}

TEST_F(Swatch, EightBitValuesTruncate) {
  // In range, values are scaled and cut: 0.999 * 255 = 254.7 gives 254, and 0.5 * 255 = 127.5
  // gives 127. Out of range, 1.2 stops at 255 and -0.1 at 0.
  a->set_value({0.999, 1.2, -0.1, 0.5});
  EXPECT_EQ(a->get_value_pel_color_8(), PelColor8b(254, 255, 0, 127));
  a->set_value_from_pel_col_8b(PelColor8b(27, 43, 54, 10));
  EXPECT_EQ(a->get_value(), ui::Color::rgb255(27, 43, 54));  // alpha is not taken
}

TEST_F(Swatch, CheckerboardOnlyUnderColoursWithAlpha) {
  a->set_value({0, 0, 0, 0});  // fully transparent: the checkerboard shows alone
  b->set_value({0, 0, 0, 0});
  b->allow_alpha = false;
  const QImage with = testing::grab_picture(a);
  const QImage without = testing::grab_picture(b);
  // Squares of 10 points from the bottom-left: white at (0, 0), grey at (1, 0).
  const int bottom = with.height() - 1;
  // Image rows count from the top, so the sample is taken near the last row. Columns 2 and 12 fall
  // in neighbouring squares.
  EXPECT_EQ(QColor(with.pixel(2, bottom - 2)), QColor(Qt::white));
  EXPECT_LT(QColor(with.pixel(12, bottom - 2)).red(), 230);
  EXPECT_NE(with.pixel(2, bottom - 2), with.pixel(12, bottom - 2));
  // The same transparent colour paints flat once alpha is switched off.
  EXPECT_EQ(without.pixel(2, bottom - 2), without.pixel(12, bottom - 2));
}

}  // namespace
}  // namespace pelmo::toolkit
