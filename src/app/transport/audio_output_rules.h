// What the player shows after the output device was reopened, and what the output mixer
// takes from the meters panel's mute and solo buttons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelmo::app {

enum class DeviceChangeReport { None, Info, Error };

struct DeviceChangeMessage {
  DeviceChangeReport report = DeviceChangeReport::None;
  std::string title;
  std::string content;
};

// After a device-change event reopened the default output: an error gives the banner
// "Sound output changed error" with the mixer's text; the first event without error (the
// one that follows the device scan of start-up) shows nothing and sets `first_stream_set`;
// later ones show "Sound output changed" with the new device's name.
DeviceChangeMessage device_change_message(const std::optional<std::string>& mixer_error,
                                          const std::string& device_name, bool& first_stream_set);

// The output mixer's settings after a mute or solo change of the meters panel: the muted
// channels always; peak measurement only while the panel is visible, then without the
// channels the panel does not need.
struct MixerMuteSolo {
  uint64_t muted_mask;
  bool need_peak_calc;
  std::optional<uint64_t> no_need_peak_mask;  // set only when peaks are measured
};
MixerMuteSolo mixer_mute_solo(uint64_t panel_muted_mask, uint64_t panel_no_need_peak_mask,
                              bool panel_visible);

}  // namespace pelmo::app
