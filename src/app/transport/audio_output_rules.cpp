/*
 * Decides, without touching any device, what to report after an output change and what the mixer
 * gets from the meters panel; the only state is the caller's flag.
 */
#include "app/transport/audio_output_rules.h"

namespace pelmo::app {

DeviceChangeMessage device_change_message(const std::optional<std::string>& mixer_error,
                                          const std::string& device_name, bool& first_stream_set) {
  // An error leaves `first_stream_set` as it is, so the first success after it still passes
  // silently.
  if (mixer_error) return {DeviceChangeReport::Error, "Sound output changed error", *mixer_error};
  if (!first_stream_set) {
    first_stream_set = true;
    return {};
  }
  return {DeviceChangeReport::Info, "Sound output changed", "New output card : " + device_name};
}

MixerMuteSolo mixer_mute_solo(uint64_t panel_muted_mask, uint64_t panel_no_need_peak_mask,
                              bool panel_visible) {
  if (!panel_visible) return {panel_muted_mask, false, std::nullopt};
  return {panel_muted_mask, true, panel_no_need_peak_mask};
}

}  // namespace pelmo::app
