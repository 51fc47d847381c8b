// Audio filter nodes of the analysis side: a typed node with input slots the caller points at
// frames, one or two output frames the node owns, and a process routine; and a fixed-size
// pool that releases its nodes together.
#pragma once

#include <cstdint>
#include <utility>

#include "media/audio/audio_pcm_frame.h"
#include "media/node/node_builder.h"

using AudioFilterType = int32_t;
enum : AudioFilterType {
  AUDIO_FILTER_CONVERT = 0,
  AUDIO_FILTER_MAPPING = 1,
};

struct AudioFilter {
  AudioFilterType type;
  void* priv_data;            // the kind's record, released by destroy_func
  AudioPcmFrame** inputs;     // owned table of nb_inputs pointers; the frames are the caller's
  uint32_t nb_inputs;         // at least 1
  AudioPcmFrame* out_frame;   // inside priv_data
  AudioPcmFrame* out_frame2;  // convert filter with the dual stereo split only
  void (*process)(AudioFilter* filter);
  void (*destroy_func)(AudioFilter* filter);
};

struct AudioFilterPool {
  AudioFilter** filters;  // owned; null where no filter was added
  uint32_t capacity;
  uint32_t count;
};

// A node with nb_inputs null input slots, no private record, outputs or routines.
// 0 inputs throws "Zero input filter audio".
AudioFilter* audio_filter_alloc(AudioFilterType type, uint32_t nb_inputs);
// Nothing for null; releases the input table, the kind's record and the node.
void audio_filter_free(AudioFilter* filter);

template <>
struct NodeTraits<AudioFilter> {
  static AudioFilter* alloc(AudioFilterType type, uint32_t nb_inputs) { return audio_filter_alloc(type, nb_inputs); }
  static void free(AudioFilter* f) { audio_filter_free(f); }
  static void set_routines(AudioFilter& f, void (*process)(AudioFilter*)) { f.process = process; }
  template <class Builder>
  static void attach(AudioFilter& f, void* priv) {
    f.priv_data = priv;
    f.destroy_func = &Builder::destroy;
  }
  static void* detach(AudioFilter& f) { return std::exchange(f.priv_data, nullptr); }
};

// Builds a filter of kind Priv (see node_builder.h); `Release` frees what the record holds.
template <class Priv, void (*Release)(Priv&)>
using AudioFilterBuilder = NodeBuilder<AudioFilter, Priv, Release>;

// capacity 0 throws "Invalid filters count".
void audio_filter_pool_init(AudioFilterPool& pool, uint32_t capacity);
// The pool owns the filter from then on; a full pool throws "Not enough space for filter"
// (the caller still owns the filter then).
void audio_filter_pool_add(AudioFilterPool& pool, AudioFilter* filter);
// Releases every filter and the table; capacity and count keep their values.
void audio_filter_pool_free(AudioFilterPool& pool);
