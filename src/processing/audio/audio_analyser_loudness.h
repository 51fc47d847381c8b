// EBU R128 loudness analyser over libebur128: momentary, short-term and integrated loudness,
// loudness range, sample and true peak per channel, and whether every channel stayed silent.
// Mono, stereo, Dual Stereo (two stereo measurements), 5.1 and 7.1 input.
//
// The loudness is measured by libebur128 on all channels together (one state per
// measurement), on a thread of its own: a block handed over is measured while the caller
// reads the next one. The sample and true peaks of every channel are measured on the
// caller's thread by peak meters that give libebur128's figures (audio_peak_meter.h) at a
// fraction of its cost.
#pragma once

#include <ebur128.h>

#include <cstdint>

#include "processing/audio/audio_analyser.h"
#include "processing/audio/audio_analyser_stage.h"
#include "processing/audio/audio_filter.h"
#include "processing/audio/audio_peak_meter.h"

struct AudioAnalyserLoudnessOptions {
  uint8_t need_loudness;  // integrated and momentary
  uint8_t need_short_term;
  uint8_t need_range;
  uint8_t need_peaks;  // sample and true peak of every channel
  uint8_t need_silent_test;
};

// Channels are numbered across states: those of state 0 first. Values are libebur128's
// (minus infinity for silence); everything starts at 0.
struct AudioAnalyserLoudnessResults2 {
  uint32_t nb_states;
  uint32_t nb_channels_state[2];
  double momentary[2];
  double shortterm[2];
  double integrated[2];
  double range[2];
  double sample_peak_db[64];
  double true_peak_db[64];
  uint8_t is_all_silent;  // only set when peaks or the silence test were asked for
};

struct AudioAnalyserLoudness {
  uint32_t channels;
  AudioPcmDescriptor descriptor;
  uint8_t is_planar;
  uint8_t is_dual_stereo;
  uint8_t need_loudness;
  uint8_t need_short_term;
  uint8_t need_range;
  uint8_t need_peaks;
  uint8_t need_silent_test;
  ebur128_state* states[2];  // loudness; the second for Dual Stereo only
  uint32_t nb_channels_state[2];
  uint32_t nb_states;
  AudioPeakMeter* peak_meters;  // owned, one per channel, when peaks or silence are asked for
  uint8_t use_convert;
  AudioFilter* convert_filter;  // owned; to interleaved float (two stereo outputs for Dual Stereo)
  // Owned, with the convert filter: measures the converted block while the caller reads the
  // next (without conversion the frame is the caller's, so its measurement ends in process).
  AudioAnalyserStage* stage;
  AudioPcmFrame* pending[2];  // the frames of the block handed over to the stage
  uint32_t nb_pending;
  uint32_t pending_samples;
  AudioAnalyserLoudnessResults2 results;  // the analyser's `results`
};

// Channels other than 1, 2, 4, 6, 8 print "Audio Channels not supported (%d)" and throw
// "Unsupported input".
AudioAnalyser* audio_analyser_loudness_create(const AudioAnalyserParams& params,
                                              const AudioAnalyserLoudnessOptions& options);
int audio_analyser_loudness_process(AudioAnalyser* analyser, AudioPcmFrame& frame);
// Fills the results record with the measurements so far; returns the all-silent flag.
int audio_analyser_loudness_get_results(AudioAnalyser* analyser);
