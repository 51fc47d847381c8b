// Generic consumer of audio blocks: skips a number of leading samples, stops after a number
// of samples, and hands the rest to its kind (EBU R128 loudness is the only one).
#pragma once

#include <cstdint>
#include <utility>

#include "media/audio/audio_pcm_frame.h"
#include "media/node/node_builder.h"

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

template <>
struct NodeTraits<AudioAnalyser> {
  static AudioAnalyser* alloc(int32_t type, const AudioAnalyserParams& params) {
    return audio_analyser_alloc(type, params);
  }
  static void free(AudioAnalyser* a) { audio_analyser_free(a); }
  static void set_routines(AudioAnalyser& a, int (*process)(AudioAnalyser*, AudioPcmFrame&),
                           int (*finish)(AudioAnalyser*)) {
    a.process = process;
    a.finish = finish;
  }
  template <class Builder>
  static void attach(AudioAnalyser& a, void* priv) {
    a.priv_data = priv;
    a.close_func = &Builder::destroy;
  }
  static void* detach(AudioAnalyser& a) {
    a.results = nullptr;  // a part of the kind's record
    return std::exchange(a.priv_data, nullptr);
  }
};

// Builds an analyser of kind Priv (see node_builder.h); `Release` frees what the record holds.
template <class Priv, void (*Release)(Priv&)>
using AudioAnalyserBuilder = NodeBuilder<AudioAnalyser, Priv, Release>;
