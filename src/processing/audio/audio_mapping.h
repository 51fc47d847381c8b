// Channel mapping mixer: every output plane is the plain sum of the input planes whose
// 64-bit mask has the output's bit set. No scaling, no clamping (the consumer clamps).
#pragma once

#include <cstdint>

// dst = a + b (+ c (+ d)), element by element in float, left to right. dst may be a source.
using AudioAddP2 = void (*)(float* dst, const float* a, const float* b, uint64_t n);
using AudioAddP3 = void (*)(float* dst, const float* a, const float* b, const float* c, uint64_t n);
using AudioAddP4 = void (*)(float* dst, const float* a, const float* b, const float* c,
                            const float* d, uint64_t n);

struct AudioAddDsp {
  AudioAddP2 add_p_f_2;
  AudioAddP3 add_p_f_3;
  AudioAddP4 add_p_f_4;
};

// Inputs feeding one output: the first `count` entries of `inputs`, ascending.
struct MappingCh {
  uint32_t count;
  uint32_t* inputs;  // owned, nb_tracks_in entries
};

struct AudioMappingProcessParams {
  uint32_t nb_tracks_in;
  uint32_t nb_tracks_out;
  MappingCh* channel_map;  // owned, nb_tracks_out entries
  AudioAddDsp dsp;
};

void audio_mapping_params_init(AudioMappingProcessParams& params);
// Builds the routing table from one mask per input (bit k: feeds output k, k modulo 64).
// Either count 0 throws "Invalid tracks count In,out (0)". A table already built is freed first.
void audio_mapping_params_setup(AudioMappingProcessParams& params, uint32_t nb_in, uint32_t nb_out,
                                const uint64_t* masks);
// count = nb_in, inputs = nb_in zeroed entries; 0 throws "Invalid track in (0)".
void mapping_ch_alloc(MappingCh& ch, uint32_t nb_in);
void audio_mapping_params_free(AudioMappingProcessParams& params);
// Writes every output plane for n samples; an output nothing feeds is zeros. Allocates nothing.
void audio_mapping_process(const AudioMappingProcessParams& params, float* const* out,
                           const float* const* in, uint64_t n);
