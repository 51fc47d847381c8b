// The state of one meter of the meters panel: whether its channel exists and sounds, the
// level of the last update and the held peak with its age in updates.
#pragma once

#include <cstdint>
#include <string>

namespace pelmo::app {

// A held peak stays this many updates after the one that set it.
inline constexpr uint64_t kPersistentPeakHoldUpdates = 51;

class PanelAudioMeterTrackDescriptor {
 public:
  // Level of a linear amplitude: (clamp(20 log10 |x|, -48, 0) + 48) / 48, 0 for silence.
  static float peak_lin_to_log(float x);

  void set_new_peak_lin(float x);
  void clear_peak();

  bool need_red_clip() const { return !is_muted && persistent_peak_log >= 1.0f; }
  bool is_silent_track() const { return !is_enabled || is_muted; }
  bool need_persistent_peak() const { return is_enabled; }
  std::string description() const;

  bool is_enabled = true;
  bool is_muted = false;
  float instant_peak_log = 0;
  float persistent_peak_log = 0;
  uint64_t persistent_peak_duration = 0;
};

}  // namespace pelmo::app
