// Streaming sample-rate conversion of float planes with libsoxr at its very-high quality
// (28-bit precision, passband flat to 91.3 % of the lower Nyquist frequency: 20.1 kHz at
// 44.1 kHz), one converter per channel. The filter state is carried from one block to the
// next of a run, so block edges are as clean as the inside of a block.
//
// The output is time-aligned with the input: output sample m is the input at m / ratio. To
// give it, the converter needs input a little ahead of the output it makes: it holds back up
// to `lead` input samples. A run therefore starts with that many input samples given ahead
// (audio_resampler_feed); from then on every block of a input samples gives exactly
// b = a x ratio output samples, and never waits for output the converter has not made yet.
// Callers call audio_resampler_reset whenever a run starts again (start, seek, change of
// speed or direction), so no sound of the previous run leaks into the new one.
#pragma once

#include <cstdint>

struct soxr;

struct AudioResampler {
  uint32_t channels;
  uint32_t frequence_in;
  uint32_t frequence_out;
  double ratio;   // frequence_out / frequence_in
  uint64_t lead;  // input samples a run gives ahead of its output
  soxr** states;  // owned, one per channel; null for a channel not resampled
};

// Input samples a converter from fin to fout holds back at most: 640 when up-sampling (14.5
// ms of output from 44.1 kHz, 80 ms from 8 kHz), 832 output samples' worth when
// down-sampling (3328 input samples from 192 kHz).
uint64_t audio_resampler_lead(uint32_t fin, uint32_t fout);

void audio_resampler_init(AudioResampler& rs);
// One converter per channel whose bit in skip_mask is clear (channels from 64 on are never
// skipped), then a reset. Earlier states are released first. Rates whose ratio lies outside
// [1/256, 256], or that the converter refuses, print "Sample rate error : %s\n" and throw
// "Frequency conversion error".
void audio_resampler_setup(AudioResampler& rs, uint32_t channels, uint32_t fin, uint32_t fout,
                           uint64_t skip_mask);
// Starts a new run: filter histories cleared, nothing given yet (the input before the run's
// first sample counts as silence).
void audio_resampler_reset(AudioResampler& rs);
// Gives channel ch the next `a` input samples without taking output: a run's lead.
void audio_resampler_feed(AudioResampler& rs, uint32_t ch, const float* in, uint64_t a);
// Gives channel ch the next `a` input samples and takes exactly `b` output samples
// (b / a = the ratio). Output the converter cannot give yet (a run started without its lead)
// is silence, after a warning. A converter error prints "Sample rate error : %s\n" and
// throws "Frequency conversion error". A channel without a converter is left untouched.
void audio_resampler_process(AudioResampler& rs, uint32_t ch, const float* in, uint64_t a,
                             float* out, uint64_t b);
void audio_resampler_free(AudioResampler& rs);
