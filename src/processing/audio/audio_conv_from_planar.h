// Planar 32-bit float samples written as PCM of any sample format, planar or interleaved.
#pragma once

#include <cstdint>

#include "media/audio/audio_pcm_descriptor.h"
#include "media/audio/audio_track_data.h"

using AudioFromPlanarMonoFn = void (*)(uint8_t* out, const float* in, uint64_t n);
using AudioFromPlanarStereoFn = void (*)(uint8_t* out, const float* in0, const float* in1,
                                         uint64_t n);

struct AudioProcessFromPlanarDsp {
  AudioFromPlanarMonoFn from_planar_mono;
  AudioFromPlanarStereoFn from_planar_stereo;
};

using AudioFromPlanarProcessFn = void (*)(const AudioProcessFromPlanarDsp* dsp, uint8_t* const* out,
                                          const float* const* in, uint32_t channels, uint64_t n);

struct AudioProcessFromPlanarParams {
  uint32_t channels;
  AudioPcmDescriptor descriptor;
  uint8_t is_planar;
  uint32_t frequence;  // for reference only
  AudioFromPlanarProcessFn process;
  AudioProcessFromPlanarDsp dsp;
};

// Output format from `desc`. Channels or rate 0 throws "invalid dest audio params"; a
// descriptor above 10 throws "Unsupported pcm codec p" (planar or stereo output) or
// "Unsupported pcm codec gen" (3 or more interleaved channels).
void audio_conv_from_planar_setup(AudioProcessFromPlanarParams& writer, const AudioTrackDescriptor& desc);
// Writes n samples of every channel. Integer formats are rounded half away from zero and
// limited to their range; NaN writes 0 (U8: the zero level 127) and floats write NaN as 0.0.
void audio_conv_from_planar_process(const AudioProcessFromPlanarParams& writer, uint8_t* const* out,
                                    const float* const* in, uint64_t n);
