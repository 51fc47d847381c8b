// The text of the hardware information report: the GPU device the video renderer draws
// with and the sound output device, as runs of heading and body text for the report view.
#pragma once

#include <soundio/soundio.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tasks/hardware/gpu_sysfs.h"

namespace pelmo::tasks {

// One piece of the report in the heading style (14 points) or the body style (12 points).
struct HardwareReportRun {
  std::string text;
  bool heading = false;
  bool operator==(const HardwareReportRun&) const = default;
};

// What the report says of the OpenGL device.
struct HardwareGpuInfo {
  std::string renderer, vendor, version;
  uint64_t held_bytes = 0;  // memory the GPU layer's textures and buffers hold
  GpuSysfsTraits traits;    // what Linux tells of the device behind the renderer
};

struct HardwareGpuSource {
  bool have_renderer = false;
  std::optional<HardwareGpuInfo> device;  // none: the renderer has no device
};

struct HardwareAudioSource {
  bool have_audio_output = false;
  std::string backend;      // "PulseAudio", "JACK", "ALSA", "Dummy"
  std::string device_name;  // the output's device name
  const SoundIoDevice* device = nullptr;  // the output device record, null when none
};

// "%llu Bytes" up to 1023, then "%.2f kiB", "%.2f MiB" and "%.2f GiB".
std::string hardware_memory_text(uint64_t bytes);
// "Invalid audio layout" for null or a nameless layout without channels; its name; or the
// names of its channels joined with ", ".
std::string hardware_layout_name(const SoundIoChannelLayout* layout);
// "Invalid sample rate" for null; "48000" for a single rate; "44100 - 48000" for a range.
std::string hardware_samplerate_range_text(const SoundIoSampleRateRange* range);

// The whole report, rebuilt from scratch.
std::vector<HardwareReportRun> hardware_report(const HardwareGpuSource& gpu, const HardwareAudioSource& audio);

}  // namespace pelmo::tasks
