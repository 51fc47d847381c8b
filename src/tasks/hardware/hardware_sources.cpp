/*
 * Fills the report's two source records from the renderer's device and the audio output, leaving
 * defaults where either is absent.
 */
#include "tasks/hardware/hardware_sources.h"

#include "platform/gpu/gpu_device.h"
#include "playback/sound/audio_monitor_output.h"
#include "playback/sound/sound_context.h"

namespace pelmo::tasks {

HardwareGpuSource hardware_gpu_source(bool have_renderer, const pelmo::GpuDevice* device) {
  HardwareGpuSource source;
  source.have_renderer = have_renderer;
  // Without both, the optional stays empty and have_renderer alone tells the report which message
  // to show.
  if (have_renderer && device)
    source.device = HardwareGpuInfo{device->name(), device->vendor(), device->version(), device->held_bytes(),
                                    gpu_sysfs_traits("/sys", device->vendor(), device->name())};
  return source;
}

HardwareAudioSource hardware_audio_source(const AudioMonitor* monitor, const SoundIo* soundio) {
  HardwareAudioSource source;
  if (!monitor) return source;
  source.have_audio_output = true;
  source.backend = soundio ? sound_context_backend_name(soundio) : "None";
  source.device_name = monitor->get_out_device_name();
  // Only the pointer is kept, so the device record must stay alive until the report is built.
  source.device = monitor->out_device();
  return source;
}

}  // namespace pelmo::tasks
