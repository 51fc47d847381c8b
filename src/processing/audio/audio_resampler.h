// Streaming sample-rate conversion of float planes with libsoxr at its very-high quality
// (28-bit precision, passband flat to 91.3 % of the lower Nyquist frequency: 20.1 kHz at
// 44.1 kHz), one converter per channel. The filter state is carried from one block to the
// next of a run, so block edges are as clean as the inside of a block, and every block of
// s seconds gives exactly s x frequence_out samples.
//
// The price of exact block lengths is a constant delay: every output sample is the input
// `delay` output samples earlier (audio_resampler_delay says how much). The converter works
// on blocks of its own and holds back up to that much output; a run starts with that much
// silence, so a block never waits for output the converter has not made yet. Callers call
// audio_resampler_reset whenever a run starts again (start, seek, change of speed or
// direction, loop wrap), so no sound of the previous run leaks into the new one.
#pragma once

#include <cstdint>

struct soxr;

struct AudioResampler {
  uint32_t channels;
  uint32_t frequence_in;
  uint32_t frequence_out;
  double ratio;                // frequence_out / frequence_in
  uint64_t delay;              // output samples
  soxr** states;               // owned, one per channel; null for a channel not resampled
  uint64_t* silence_left;      // owned, per channel: samples of the run's leading silence to write
};

// Delay in output samples of a converter from fin to fout: 14.5 ms from 44.1 to 48 kHz,
// 18.9 ms from 48 to 44.1 kHz, longer from low rates (80 ms from 8 kHz).
uint64_t audio_resampler_delay(uint32_t fin, uint32_t fout);

void audio_resampler_init(AudioResampler& rs);
// One converter per channel whose bit in skip_mask is clear (channels from 64 on are never
// skipped), then a reset. Earlier states are released first. Rates whose ratio lies outside
// [1/256, 256], or that the converter refuses, print "Sample rate error : %s\n" and throw
// "Frequency conversion error".
void audio_resampler_setup(AudioResampler& rs, uint32_t channels, uint32_t fin, uint32_t fout,
                           uint64_t skip_mask);
// Starts a new run: filter histories cleared, `delay` samples of silence queued.
void audio_resampler_reset(AudioResampler& rs);
// Converts the next `a` input samples of channel ch, writing exactly `b` output samples
// (b / a = the ratio). A converter error prints "Sample rate error : %s\n" and throws
// "Frequency conversion error". A channel without a converter is left untouched.
void audio_resampler_process(AudioResampler& rs, uint32_t ch, const float* in, uint64_t a,
                             float* out, uint64_t b);
void audio_resampler_free(AudioResampler& rs);
