/*
 * Converts sample peaks to meter levels from 0 to 1 and holds the highest for a number of updates.
 */
#include "app/audio/panel_audio_meter_track_descriptor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pelmo::app {

float PanelAudioMeterTrackDescriptor::peak_lin_to_log(float x) {
  const float a = std::fabs(x);
  if (!(a > 0.0f)) return 0.0f;  // silence, and NaN, read as nothing
  // Anything at or above full scale gives exactly 1, which need_red_clip tests for; an amplitude
  // of 0.5 is about -6.02 dB and gives 0.875.
  const float db = std::clamp(20.0f * std::log10(a), -48.0f, 0.0f);
  return (db + 48.0f) / 48.0f;
}

void PanelAudioMeterTrackDescriptor::set_new_peak_lin(float x) {
  instant_peak_log = peak_lin_to_log(x);
  // An equal level does not restart the hold. After 51 updates without a higher level, the next
  // one replaces the held peak, even with a lower value.
  if (persistent_peak_duration < kPersistentPeakHoldUpdates && instant_peak_log <= persistent_peak_log) {
    ++persistent_peak_duration;
  } else {
    persistent_peak_log = instant_peak_log;
    persistent_peak_duration = 0;
  }
}

void PanelAudioMeterTrackDescriptor::clear_peak() {
  instant_peak_log = 0;
  persistent_peak_log = 0;
  persistent_peak_duration = 0;
}

std::string PanelAudioMeterTrackDescriptor::description() const {
  char buf[200];
  std::snprintf(buf, sizeof buf,
                "AudioMeterTrackDescription : Enabled : %d ; Muted : %d ; Instant Peak : %0.2f, Pers Peak : "
                "%0.2f, Pers Peak Dur : %llu",
                is_enabled ? 1 : 0, is_muted ? 1 : 0, double(instant_peak_log), double(persistent_peak_log),
                static_cast<unsigned long long>(persistent_peak_duration));
  return buf;
}

}  // namespace pelmo::app
