// Sample peak and true peak of one channel, measured the way libebur128 measures them and
// giving its figures: the samples are oversampled 4x below 96 kHz and 2x below 192 kHz by the
// same 49-tap windowed-sinc interpolator, and the true peak is the largest interpolated
// value. The interpolation runs on blocks of consecutive samples with vector arithmetic, in
// place of the library's one sample at a time, which made the peaks the largest cost of the
// loudness analysis.
//
// A plain record: its delay line and its work buffer are part of it, so adding samples
// never allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/audio/audio_pcm_descriptor.h"

// Samples converted and interpolated per pass; a multiple of the vector width.
inline constexpr uint32_t kPeakMeterChunk = 1024;
// Most coefficients of a phase: 24 at 2x.
inline constexpr uint32_t kPeakMeterMaxTaps = 24;

struct AudioPeakMeter {
  uint32_t factor;  // oversampling: 4, 2, or 1 (192 kHz and above: no interpolation)
  uint32_t taps;    // coefficients of each phase but phase 0, which reproduces the samples
  // coeffs[f][k]: weight of the sample k steps back in the output of phase f (f >= 1).
  float coeffs[4][kPeakMeterMaxTaps];
  double sample_peak;  // largest absolute sample so far
  double true_peak;    // largest absolute interpolated value so far
  // The last taps - 1 samples, then the samples of the pass.
  float line[kPeakMeterMaxTaps - 1 + kPeakMeterChunk];
};

// A meter for `frequence` Hz with no samples yet.
void audio_peak_meter_init(AudioPeakMeter& meter, uint32_t frequence);

// Adds n samples of one channel of `descriptor` (S16, S32, Float 32 or Float 64 little
// endian), read `stride` samples apart (1 for a plane, the channel count for interleaved
// samples). Integers are scaled to [-1, 1) as libebur128 scales them. Other descriptors
// throw "Unsupported audio descriptor".
void audio_peak_meter_add(AudioPeakMeter& meter, const void* samples,
                          AudioPcmDescriptor descriptor, size_t stride, size_t n);

// libebur128's true peak: the interpolated peak, or the sample peak when that is larger.
inline double audio_peak_meter_true_peak(const AudioPeakMeter& meter) {
  return meter.sample_peak >= meter.true_peak ? meter.sample_peak : meter.true_peak;
}
