// Mapping filter: mixes the planes of several planar float inputs into the channels of one
// output layout through the channel mapping mixer.
#pragma once

#include <cstdint>

#include "media/audio/audio_pcm_frame.h"
#include "processing/audio/audio_filter.h"
#include "processing/audio/audio_mapping.h"

struct AudioFilterMappingParams {
  uint32_t nb_samples;  // output capacity in samples
  uint32_t frequence;
  uint32_t nb_inputs;
  uint32_t nb_channels_in;  // all channels of all inputs
  uint32_t nb_channels_out;
  const uint64_t* channel_masks;  // nb_channels_in entries; bit k: feeds output channel k
};

struct AudioFilterMapping {
  uint32_t nb_inputs;
  uint32_t nb_channels_in;
  uint32_t nb_channels_out;
  uint32_t nb_samples;
  AudioPcmFrame frame_out;  // planar float; channels fed by no input have state 2
  AudioMappingProcessParams mapping;
  const float** planes_in;  // owned, nb_channels_in entries gathered from the inputs
  float** planes_out;       // owned, nb_channels_out entries
};

// Prints "WARNING : No mapping mask" when no input channel feeds anything, and goes on.
AudioFilter* audio_filter_mapping_create(const AudioFilterMappingParams& params);

// Mixes the largest sample count of the inputs (each input reads as silence after its own
// count). Every input is planar float ("Invalid data layout", "Invalid data type"), the inputs
// together have exactly nb_channels_in channels ("Invalid channels count in"), and a block
// larger than an input's planes or the output frame is refused ("Invalid in samples").
void audio_filter_mapping_process(AudioFilter* filter);
