/*
 * Checks what is reported when the sound output changes, and the masks that decide which mixer
 * peaks are measured. The caller's first_set flag carries the state from one device event to the
 * next.
 */
#include "app/transport/audio_output_rules.h"

#include <gtest/gtest.h>

namespace pelmo::app {
namespace {

TEST(AudioOutputRules, FirstDeviceEventIsSilentLaterOnesAreShown) {
  // Updated by the call: the first event without an error sets it, and a fresh flag for the next
  // call would make that one silent too.
  bool first_set = false;
  DeviceChangeMessage m = device_change_message(std::nullopt, "Headphones", first_set);
  EXPECT_EQ(m.report, DeviceChangeReport::None);
  EXPECT_TRUE(first_set);

  m = device_change_message(std::nullopt, "Headphones", first_set);
  EXPECT_EQ(m.report, DeviceChangeReport::Info);
  EXPECT_EQ(m.title, "Sound output changed");
  EXPECT_EQ(m.content, "New output card : Headphones");
}

TEST(AudioOutputRules, ErrorIsShownAndDoesNotCountAsTheFirstEvent) {
  bool first_set = false;
  DeviceChangeMessage m = device_change_message(std::string("Unable to open device"), "x", first_set);
  EXPECT_EQ(m.report, DeviceChangeReport::Error);
  EXPECT_EQ(m.title, "Sound output changed error");
  EXPECT_EQ(m.content, "Unable to open device");
  EXPECT_FALSE(first_set);
  // the next good event is still the silent first one
  EXPECT_EQ(device_change_message(std::nullopt, "x", first_set).report, DeviceChangeReport::None);
}

TEST(AudioOutputRules, NoDeviceNameStillGivesTheMessage) {
  bool first_set = true;
  EXPECT_EQ(device_change_message(std::nullopt, "", first_set).content, "New output card : ");
}

TEST(AudioOutputRules, PeaksAreMeasuredOnlyWhileTheMetersAreVisible) {
  // The muted mask comes back unchanged either way; the second mask, 0b11, is passed on only with
  // visible meters and is otherwise an empty optional, not zero.
  const MixerMuteSolo hidden = mixer_mute_solo(0b101, 0b11, false);
  EXPECT_EQ(hidden.muted_mask, 0b101u);
  EXPECT_FALSE(hidden.need_peak_calc);
  EXPECT_FALSE(hidden.no_need_peak_mask.has_value());

  const MixerMuteSolo shown = mixer_mute_solo(0b101, 0b11, true);
  EXPECT_EQ(shown.muted_mask, 0b101u);
  EXPECT_TRUE(shown.need_peak_calc);
  EXPECT_EQ(shown.no_need_peak_mask, 0b11u);
}

}  // namespace
}  // namespace pelmo::app
