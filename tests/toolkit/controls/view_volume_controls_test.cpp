#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"
#include "toolkit/controls/view_volume_controls.h"

namespace pelmo::toolkit {
namespace {

struct Output : ViewVolumeControlsDelegate {
  std::vector<float> gains;
  int mutes = 0;
  void viewVolumeGainChanged(float gain) override { gains.push_back(gain); }
  void viewVolumeMuted() override { ++mutes; }
};

class Volume : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    window = std::make_unique<ui::Window>(ui::Size{300, 60});
    volume = new ViewVolumeControls({10, 10, 165, 32});
    window->content_view()->add_subview(volume);
    window->order_front();
    volume->set_delegate_view(&output);
    ASSERT_TRUE(volume->ui_btn_mute);
    ASSERT_TRUE(volume->ui_slider_volume);
  }
  // A release on the slider at x (slider coordinates), then the deferred action.
  void slide_to(double x) {
    const std::size_t before = output.gains.size() + output.mutes;
    testing::click_at(*volume->ui_slider_volume, {x, 5});
    ASSERT_TRUE(testing::run_until([&] { return output.gains.size() + output.mutes > before; }));
  }

  std::unique_ptr<ui::Window> window;
  ViewVolumeControls* volume = nullptr;
  Output output;
};

TEST_F(Volume, StartsAt100PercentWithItsLayout) {
  EXPECT_EQ(volume->ui_label_percent_son->text(), "100%");
  EXPECT_EQ(volume->ui_slider_volume->get_value(), 100);
  EXPECT_EQ(volume->ui_btn_mute->get_state_num(), 1u);
  EXPECT_EQ(volume->ui_btn_mute->frame(), (ui::Rect{0, 0, 32, 32}));
  EXPECT_EQ(volume->ui_slider_volume->frame(), (ui::Rect{37, 11, 85, 11}));  // 10.5 rounds up
  EXPECT_EQ(volume->ui_label_percent_son->frame(), (ui::Rect{127, 9, 38, 15}));
}

TEST_F(Volume, SliderSetsTheGainAndZeroMutes) {
  slide_to(42.5);
  EXPECT_EQ(volume->ui_label_percent_son->text(), "75%");
  ASSERT_EQ(output.gains.size(), 1u);
  EXPECT_NEAR(output.gains[0], -7.50, 0.01);
  slide_to(100);
  EXPECT_EQ(volume->ui_label_percent_son->text(), "150%");
  EXPECT_NEAR(output.gains.back(), 10.57, 0.01);
  slide_to(42.5);

  slide_to(2);  // 0: muted, the last volume kept
  EXPECT_EQ(output.mutes, 1);
  EXPECT_EQ(volume->ui_label_percent_son->text(), "Mute");
  EXPECT_EQ(volume->ui_btn_mute->get_state_num(), 0u);
  EXPECT_DOUBLE_EQ(volume->ui_slider_volume->layerFgBar->opacity(), 0.6);
  EXPECT_FLOAT_EQ(volume->percent_volume, 0.75f);
  // A screen reader hears 0, what muted it, not the volume kept in sight.
  EXPECT_EQ(volume->ui_slider_volume->get_value(), 75);
  EXPECT_EQ(volume->ui_slider_volume->accessible_range()->value, 0);

  // The mute button brings back the previous volume.
  testing::click_at(*volume->ui_btn_mute, {16, 16});
  ASSERT_TRUE(testing::run_until([&] { return output.gains.size() == 4; }));
  EXPECT_EQ(volume->ui_slider_volume->accessible_range()->value, 75);
  EXPECT_NEAR(output.gains.back(), -7.50, 0.01);
  EXPECT_EQ(volume->ui_label_percent_son->text(), "75%");
  EXPECT_EQ(volume->ui_btn_mute->get_state_num(), 1u);
}

// From the keyboard: Tab reaches the mute button, then the slider, each showing the focus;
// Space mutes and unmutes, the arrows change the volume by 5 % (Shift: 1 %) within 0 to
// 150 %, 0 muting, Page Up/Down by 20 %, Home and End to the ends, and the output hears
// each change as it hears the pointer's. Arrows
// without the focus change nothing.
TEST_F(Volume, TheKeyboardMutesAndChangesTheVolume) {
  window->set_keyboard_walks_controls(true);
  ui::View* focus = nullptr;
  const auto press = [&](int key, std::uint64_t flags = 0) {
    const std::size_t before = output.gains.size() + output.mutes;
    testing::press_key(focus ? *focus : *window->content_view(), key, flags);
    testing::run_until([&] { return output.gains.size() + output.mutes > before; }, 0.3);
  };
  press(Qt::Key_Right);
  EXPECT_EQ(volume->ui_slider_volume->get_value(), 100) << "the arrows reached an unfocused slider";
  EXPECT_EQ(window->tab_stops(), (std::vector<ui::View*>{volume->ui_btn_mute, volume->ui_slider_volume}));

  window->select_next_key_view();
  focus = window->keyboard_focus_view();
  ASSERT_EQ(focus, volume->ui_btn_mute);
  press(Qt::Key_Space);
  EXPECT_EQ(output.mutes, 1);
  EXPECT_EQ(volume->ui_label_percent_son->text(), "Mute");
  press(Qt::Key_Space);
  EXPECT_EQ(volume->ui_label_percent_son->text(), "100%");

  window->select_next_key_view();
  focus = window->keyboard_focus_view();
  ASSERT_EQ(focus, volume->ui_slider_volume);
  const struct {
    int key;
    std::uint64_t flags;
    const char* shown;
  } steps[] = {
      {Qt::Key_Right, 0, "105%"}, {Qt::Key_Up, 0, "110%"},         {Qt::Key_Left, ui::kModShift, "109%"},
      {Qt::Key_Down, 0, "104%"},  {Qt::Key_Left, ui::kModShift, "103%"},
  };
  for (const auto& step : steps) {
    press(step.key, step.flags);
    EXPECT_EQ(volume->ui_label_percent_son->text(), step.shown);
  }
  EXPECT_EQ(output.gains.size(), 1u + std::size(steps));
  for (int i = 0; i < 10; ++i) press(Qt::Key_Up);  // the last one only to the end
  EXPECT_EQ(volume->ui_label_percent_son->text(), "150%");
  for (int i = 0; i < 30; ++i) press(Qt::Key_Down);
  EXPECT_EQ(volume->ui_label_percent_son->text(), "Mute");
  EXPECT_TRUE(volume->is_mute);
  // As after the pointer took it to 0: the slider keeps the last volume, which Up raises.
  EXPECT_EQ(volume->ui_slider_volume->get_value(), 5);
  press(Qt::Key_Up);
  EXPECT_EQ(volume->ui_label_percent_son->text(), "10%");
  // Page Up and Down by four steps, End and Home to the ends, as a slider does.
  const struct {
    int key;
    const char* shown;
  } pages[] = {{Qt::Key_PageUp, "30%"}, {Qt::Key_End, "150%"}, {Qt::Key_PageDown, "130%"},
               {Qt::Key_PageUp, "150%"}, {Qt::Key_Home, "Mute"}};
  for (const auto& step : pages) {
    press(step.key);
    EXPECT_EQ(volume->ui_label_percent_son->text(), step.shown);
  }
}

TEST_F(Volume, OptionClickOnTheLabelReturnsTo100Percent) {
  slide_to(42.5);
  testing::click_at(*volume->ui_label_percent_son, {5, 5});  // a plain click: nothing
  EXPECT_EQ(output.gains.size(), 1u);
  testing::click_at(*volume->ui_label_percent_son, {5, 5}, ui::kModOption);
  EXPECT_EQ(volume->ui_label_percent_son->text(), "100%");
  EXPECT_EQ(output.gains.back(), 0.0f);
  EXPECT_EQ(volume->ui_slider_volume->get_value(), 100);
}

TEST_F(Volume, StoredVolumeIsLimitedAndShownOnlyOnRefresh) {
  volume->set_percent_volume(2.0f);
  EXPECT_FLOAT_EQ(volume->percent_volume, 1.5f);
  EXPECT_EQ(volume->ui_label_percent_son->text(), "100%");
  volume->refresh_btn_lab();
  EXPECT_EQ(volume->ui_label_percent_son->text(), "150%");
  EXPECT_TRUE(output.gains.empty());
}

TEST_F(Volume, DisabledHidesTheLabelAndIgnoresThePointer) {
  volume->disable();
  EXPECT_TRUE(volume->ui_label_percent_son->is_hidden());
  testing::click_at(*volume->ui_slider_volume, {5, 5});
  testing::click_at(*volume->ui_btn_mute, {16, 16});
  testing::run_for(0.05);
  EXPECT_TRUE(output.gains.empty());
  EXPECT_EQ(output.mutes, 0);
  volume->enable();
  EXPECT_FALSE(volume->ui_label_percent_son->is_hidden());
}

}  // namespace
}  // namespace pelmo::toolkit
