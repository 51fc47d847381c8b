// Streaming sample-rate conversion of float planes with libsamplerate's best-quality sinc
// converter, one state per channel. The filter state is carried from one block to the next
// of a run, so block edges are as clean as the inside of a block, and every block of
// s seconds gives exactly s x frequence_out samples.
//
// The price of exact block lengths is a constant delay: every output sample is the input
// `delay` output samples earlier. It is 9.5 ms for every input rate from 16 kHz up (any
// output rate of 16 kHz or more), longer only where the filter needs more look-ahead
// (a lower input rate or output rate). A run starts with that much silence. Callers call
// audio_resampler_reset whenever a run starts again (start, seek, change of speed or
// direction, loop wrap), so no sound of the previous run leaks into the new one.
#pragma once

#include <cstdint>

struct SRC_STATE_tag;

struct AudioResampler {
  uint32_t channels;
  uint32_t frequence_in;
  uint32_t frequence_out;
  double ratio;                // frequence_out / frequence_in
  uint64_t delay;              // output samples
  SRC_STATE_tag** states;      // owned, one per channel; null for a channel not resampled
  float** pending;             // owned, per channel: output made ahead of the current block
  uint64_t* pending_count;     // owned, per channel
  uint64_t pending_capacity;   // samples of each pending buffer
};

// Delay in output samples of a converter from fin to fout.
uint64_t audio_resampler_delay(uint32_t fin, uint32_t fout);

void audio_resampler_init(AudioResampler& rs);
// One converter per channel whose bit in skip_mask is clear (channels from 64 on are never
// skipped), then a reset. Earlier states are released first.
void audio_resampler_setup(AudioResampler& rs, uint32_t channels, uint32_t fin, uint32_t fout,
                           uint64_t skip_mask);
// Starts a new run: filter histories cleared, `delay` samples of silence queued.
void audio_resampler_reset(AudioResampler& rs);
// Converts the next `a` input samples of channel ch, writing exactly `b` output samples
// (b / a = the ratio). A libsamplerate error prints "Sample rate error : %s\n" and throws
// "Frequency conversion error". A channel without a converter is left untouched.
void audio_resampler_process(AudioResampler& rs, uint32_t ch, const float* in, uint64_t a,
                             float* out, uint64_t b);
void audio_resampler_free(AudioResampler& rs);
