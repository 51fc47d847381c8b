// What the hardware report reads of the GPU device and of the sound output, gathered by
// the panel's owner from the renderer's device and the audio output.
#pragma once

#include <soundio/soundio.h>

#include "tasks/hardware/hardware_report.h"

namespace pelmo {
class GpuDevice;
}
class AudioMonitor;

namespace pelmo::tasks {

// `have_renderer` false: no renderer; otherwise `device` is the renderer's device or null.
HardwareGpuSource hardware_gpu_source(bool have_renderer, const pelmo::GpuDevice* device);
// The audio output (or null) and the sound library context it plays through (or null).
HardwareAudioSource hardware_audio_source(const AudioMonitor* monitor, const SoundIo* soundio);

}  // namespace pelmo::tasks
