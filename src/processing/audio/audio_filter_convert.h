// Convert filter: one input block to a target sample format, planar or interleaved layout and
// rate; optionally splits four channels into two interleaved stereo outputs (Dual Stereo).
#pragma once

#include <cstdint>

#include "media/audio/audio_pcm_frame.h"
#include "processing/audio/audio_conv_from_planar.h"
#include "processing/audio/audio_conv_to_planar.h"
#include "processing/audio/audio_filter.h"

struct AudioFilterConvertParams {
  uint32_t nb_sec;  // largest block, in seconds
  uint32_t channels;
  AudioPcmDescriptor in_descriptor;
  uint8_t in_is_planar;
  uint32_t in_frequence;
  AudioPcmDescriptor out_descriptor;
  uint8_t out_is_planar;
  uint32_t out_frequence;
  uint8_t dual_stereo_split;
  // Each call gives the block of the call before, the first call none: a resampled block
  // then comes out whole and at its own time, the converter looking ahead into the next
  // block's input. The block after the last is asked with an empty input. Not with a split.
  uint8_t one_block_late;
};

struct AudioFilterConvert {
  uint32_t in_frequence;
  uint32_t channels;
  uint32_t out_frequence;
  double ratio;  // out / in
  uint8_t need_resample;
  uint8_t need_to_float;
  uint8_t need_write;
  uint8_t dual_stereo_split;
  AudioProcessToPlanarParams to_planar;  // its resampler carries its state from block to block
  AudioProcessFromPlanarParams from_planar;
  AudioPcmFrame frame_float;  // planar float between conversion and writing, when both run
  AudioPcmFrame frame_out;
  AudioPcmFrame frame_out2;
  uint32_t nb_sec;
  AudioPcmDescriptor in_descriptor;
  uint8_t in_is_planar;
  uint8_t one_block_late;
  uint8_t has_late;        // a block waits to be given
  uint32_t late_count;     // its sample count
  uint32_t late_span;      // output samples that carry it (a resampled tail included)
  AudioPcmFrame frame_late;  // the block waiting, when not resampled
};

// Throws "Invalid dual stereo channels" (split of other than 4 channels) and "Invalid dual
// stereo out mode" (split to planar output), "Invalid dual stereo late mode" (a split one
// block late), and the errors of the converters and frames.
AudioFilter* audio_filter_convert_create(const AudioFilterConvertParams& params);

// Converts inputs[0]. Its rate, channel count, format and layout must be the filter's
// ("Invalid in freq", "Invalid in ch", "Invalid in pcm fmt", "Invalid in planar"), and it may
// hold at most nb_sec seconds ("Invalid in samples"). The outputs hold the converted block
// followed by silence up to their capacity; same-rate planar float input is passed through.
// A resampled block comes out at its own time one block late (one_block_late), otherwise at
// once but late by the converter's lead (audio_conv_to_planar_lead input samples).
void audio_filter_convert_process(AudioFilter* filter);
