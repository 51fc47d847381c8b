// Generic consumer of audio blocks: skips a number of leading samples, stops after a number
// of samples, and hands the rest to its kind (EBU R128 loudness is the only one).
#pragma once

#include <cstdint>

#include "media/audio/audio_pcm_frame.h"

enum : int32_t {
  AUDIO_ANALYSER_LOUDNESS = 1,
};

struct AudioAnalyserParams {
  uint32_t nb_sec;  // largest block, in seconds
  uint32_t channels;
  AudioPcmDescriptor descriptor;
  uint8_t is_planar;
  uint32_t frequence;
  uint64_t start_sample;    // samples to skip at the start
  uint64_t nb_samples_max;  // samples to analyse after them; 0 = no limit
};

struct AudioAnalyser {
  int32_t type;
  void* priv_data;
  void* results;  // the kind's results record, owned
  uint64_t start_sample;
  uint64_t nb_samples_max;
  uint64_t nb_samples_skipped;
  uint64_t nb_samples_processed;
  int (*process)(AudioAnalyser* analyser, AudioPcmFrame& frame);  // go-on flag
  int (*finish)(AudioAnalyser* analyser);
  void (*close_func)(AudioAnalyser* analyser);
};

AudioAnalyser* audio_analyser_alloc(int32_t type, const AudioAnalyserParams& params);
// Returns the go-on flag: 0 once the caller may stop reading. A null analyser throws
// "Invalid audio analyser (NULL)".
int audio_analyser_process(AudioAnalyser* analyser, const AudioPcmFrame& frame);
void audio_analyser_finish(AudioAnalyser* analyser);
void audio_analyser_free(AudioAnalyser* analyser);
