// PCM of any sample format, interleaved or planar, to one 32-bit float plane per channel,
// optionally averaging pairs of frames (double-speed play) and resampling each plane.
#pragma once

#include <cstdint>

#include "media/audio/audio_pcm_descriptor.h"
#include "media/audio/audio_track_data.h"
#include "processing/audio/audio_resampler.h"

using AudioToPlanarMonoFn = void (*)(float* out, const uint8_t* in, uint64_t n);
using AudioToPlanarStereoFn = void (*)(float* out0, float* out1, const uint8_t* in, uint64_t n);

struct AudioProcessToPlanarDsp {
  AudioToPlanarMonoFn to_planar_mono;
  AudioToPlanarStereoFn to_planar_stereo;
};

// n is the number of output samples per channel.
using AudioToPlanarProcessFn = void (*)(const AudioProcessToPlanarDsp* dsp, float* const* out,
                                        const uint8_t* const* in, uint32_t channels, uint64_t n);

struct AudioProcessToPlanarParams {
  uint64_t channel_skip_mask;  // bit i: channel i is not resampled
  AudioPcmDescriptor descriptor;
  uint32_t channels;
  uint8_t is_planar;
  uint32_t frequence_in;
  uint32_t frequence_out;
  double ratio;  // frequence_out / frequence_in, exactly 1.0 when equal
  uint8_t need_resample;
  int32_t coeff_read;  // 1, or 2: each output sample averages two input frames
  float** buffers;     // owned, channels entries: intermediate planes when resampling
  uint64_t buffers_nb_samples;
  AudioToPlanarProcessFn process;
  AudioProcessToPlanarDsp dsp;
  AudioResampler resampler;  // carries the filter state from one block to the next
};

void audio_conv_to_planar_init(AudioProcessToPlanarParams& params);
// Input format from `desc`; throws "Zero value audio process p f" (after printing the values)
// when channels, rate, output rate, coefficient or seconds is 0. Releases what an earlier
// setup of the same record allocated.
void audio_conv_to_planar_setup(AudioProcessToPlanarParams& params, const AudioTrackDescriptor& desc,
                                uint64_t skip_mask, uint32_t frequence_out, int32_t coeff_read,
                                uint32_t seconds);
void audio_conv_to_planar_setup_from_track(AudioProcessToPlanarParams& params,
                                           const AudioTrackData& track, uint64_t skip_mask,
                                           uint32_t frequence_out, int32_t coeff_read,
                                           uint32_t seconds);
// Chooses the kernels; a coefficient other than 1 and 2 throws "Coeff read not supported".
void audio_conv_to_planar_set_coeff_read(AudioProcessToPlanarParams& params, int32_t coeff_read);
// Intermediate planes of at least n samples (they only grow).
void audio_conv_to_planar_alloc_buffers(AudioProcessToPlanarParams& params, uint64_t n);
void audio_conv_to_planar_free(AudioProcessToPlanarParams& params);
// Input samples a run of resampled blocks gives ahead of its output (see
// audio_resampler.h): the run's first lead x coeff_read frames; 0 without resampling.
uint64_t audio_conv_to_planar_lead(const AudioProcessToPlanarParams& params);
// Starts a new run of consecutive blocks: the filter state cleared, then the run's lead given
// from `lead_in` (lead x coeff_read frames in the input's layout; unused when the lead is 0;
// null: a lead of silence, which puts the whole run the lead late).
// The run's blocks then take the frames that follow the lead, and their output sample m is
// the run's input at m / ratio.
void audio_conv_to_planar_start_run(AudioProcessToPlanarParams& params,
                                    const uint8_t* const* lead_in);

// Converts `seconds` of the track's planes into seconds x frequence_out samples per output
// plane. The input holds seconds x frequence_in x coeff_read frames.
void audio_conv_to_planar_process(AudioProcessToPlanarParams* params, float* const* out,
                                  const AudioTrackData* track, uint32_t seconds);
void audio_conv_to_planar_process_seconds(AudioProcessToPlanarParams* params, float* const* out,
                                          const uint8_t* const* in, uint32_t seconds);

// dst element i = src element count - 1 - i, elements of elem_size bytes (dst != src).
void audio_conv_copy_reversed(void* dst, const void* src, uint64_t count, uint64_t elem_size);
// n frames of `channels` silent samples; a descriptor above 10 throws "Unknown audio descriptor".
void audio_conv_fill_silence(void* buffer, AudioPcmDescriptor descriptor, uint64_t n,
                             uint32_t channels);
