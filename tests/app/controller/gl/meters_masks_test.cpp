// The main controller with its real meters panel (GPU drawn, so under the virtual X
// server): the panel's mute and solo buttons set the output mixer's masks, and the chain
// rebuilt after a mapping change gives the panel the new layout.
#include <algorithm>
#include <functional>

#include "app/audio/panel_audio_meter.h"
#include "controller_gl_fixture.h"

namespace pelmo::app::testing {
namespace {

using pelmo::testing::click_at;

TEST_F(ControllerGlTest, MuteAndSoloMasksFollowTheMetersPanel) {
  MainController& c = open(30, true);
  PanelAudioMeter* meters = c.panel_audio_meter();
  ASSERT_TRUE(meters) << "no meters panel: no GPU renderer";
  ASSERT_TRUE(c.audio_monitor());
  ASSERT_EQ(meters->layout(), AUDIO_LAYOUT_STEREO);
  AudioMonitor& m = *c.audio_monitor();

  // Hidden panel: the muted channels (with those outside the stereo layout), and no
  // peaks measured.
  ASSERT_FALSE(meters->is_visible());
  click_at(*meters->arr_btn_mute()[1], {5, 5});
  EXPECT_EQ(m.muted_output_channel_mask(), meters->get_mute_output_channels());
  EXPECT_EQ(m.muted_output_channel_mask(), 0xFEu);
  EXPECT_FALSE(m.need_peak_calc());

  // Visible panel: peaks measured, without the channels the panel does not need.
  meters->order_front();
  ASSERT_TRUE(meters->is_visible());
  click_at(*meters->arr_btn_solo()[0], {5, 5});
  EXPECT_EQ(m.muted_output_channel_mask(), meters->get_mute_output_channels());
  EXPECT_TRUE(m.need_peak_calc());
  EXPECT_EQ(m.no_need_peak_mask(), meters->get_no_need_peak_channels());
  click_at(*meters->arr_btn_solo()[0], {5, 5});
  click_at(*meters->arr_btn_mute()[1], {5, 5});
  EXPECT_EQ(m.muted_output_channel_mask(), 0xFCu);
  meters->order_out();
  click_at(*meters->arr_btn_mute()[0], {5, 5});
  EXPECT_EQ(m.muted_output_channel_mask(), 0xFDu);
  EXPECT_FALSE(m.need_peak_calc());

  // A new layout: the mixer's mask counts its channels, so a channel that only now comes
  // in (right, after mono) sounds.
  c.PanelAudioMap_LayoutChange(AUDIO_LAYOUT_MONO);
  click_at(*meters->arr_btn_mute()[0], {5, 5});
  EXPECT_EQ(m.muted_output_channel_mask(), 0xFEu);
  c.PanelAudioMap_LayoutChange(AUDIO_LAYOUT_STEREO);
  EXPECT_EQ(m.muted_output_channel_mask(), meters->get_mute_output_channels());
  EXPECT_EQ(m.muted_output_channel_mask() & 0b11u, 0u);
}

TEST_F(ControllerGlTest, RebuiltChainGivesTheMetersTheLayoutAndPeaks) {
  MainController& c = open(30, true);
  PanelAudioMeter* meters = c.panel_audio_meter();
  ASSERT_TRUE(meters) << "no meters panel: no GPU renderer";
  c.PanelAudioMap_LayoutChange(AUDIO_LAYOUT_5_1);
  EXPECT_EQ(meters->layout(), AUDIO_LAYOUT_5_1);
  EXPECT_EQ(meters->layout_channel_count(), 6u);
  // Play runs the meters' refresh; pause stops it.
  c.set_coeff_play(1);
  EXPECT_TRUE(meters->is_timer_running());
  c.pause_video();
  EXPECT_FALSE(meters->is_timer_running());
  // A one-frame preview runs the meters until its sound has played out.
  c.settings()->setPlayback_play_audio_seek_frame_by_frame(true);
  c.seek_to_next_f();
  EXPECT_TRUE(meters->is_timer_running());
  EXPECT_TRUE(pelmo::testing::run_until([&] { return !meters->is_timer_running(); }, 5));
  EXPECT_FALSE(c.panel_audio_mapping()->is_visible());
}

TEST_F(ControllerGlTest, TransportBarVolumeDrivesTheOutputGain) {
  MainController& c = open(30, true);
  ASSERT_TRUE(c.ui_controls && c.ui_controls->ui_btn_volume) << "no transport bar: no GPU renderer";
  ASSERT_TRUE(c.audio_monitor());
  toolkit::ViewVolumeControls& volume = *c.ui_controls->ui_btn_volume;
  volume.act_btn_mute();
  EXPECT_EQ(c.audio_monitor()->get_coeff_gain_ecoute(), 0.0f);
  volume.act_btn_mute();
  EXPECT_NEAR(c.audio_monitor()->get_coeff_gain_ecoute(), 1.0f, 1e-6);
}

// The frames come in order up to the last one, where play stops. (A loaded machine may make
// a tick late, which then shows the frame due: every frame is not judged here.)
TEST_F(ControllerGlTest, ClockPlaysInOrderThenStopsAtTheEnd) {
  MainController& c = open(30, true);
  ASSERT_TRUE(c.renderer()) << "no GPU renderer";
  c.set_play_mode(0);
  c.set_coeff_play(1);
  ASSERT_TRUE(pelmo::testing::run_until([&] { return c.get_coeff_play() == 0; }, 10));
  ASSERT_FALSE(ticks_.empty());
  EXPECT_GE(ticks_.front(), 1u);
  EXPECT_EQ(std::adjacent_find(ticks_.begin(), ticks_.end(), std::greater_equal<uint32_t>()), ticks_.end())
      << "a frame shown again or out of order";
  EXPECT_EQ(ticks_.back(), 29u);
  EXPECT_EQ(c.current_frame, 29u);
  EXPECT_FALSE(c.audio_monitor()->is_bg_process_running());
  // Play pressed at the last frame starts over from the first.
  ticks_.clear();
  c.viewControlsClicPlay();
  EXPECT_EQ(c.get_coeff_play(), 1);
  ASSERT_TRUE(pelmo::testing::run_until([&] { return !ticks_.empty(); }, 5));
  EXPECT_EQ(ticks_.front(), 1u);
  c.viewControlsClicPlay();
  EXPECT_EQ(c.get_coeff_play(), 0);
}

}  // namespace
}  // namespace pelmo::app::testing
