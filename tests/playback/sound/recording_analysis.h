// Analysis of what a sound device received, for the tests that play tones through a real
// server: per-channel tone frequency and level, the largest sample-to-sample step, silent
// gaps, breaks in a tone, and the onset of a beep laid over the tones.
//
// Breaks are found with the tone's own recurrence: a sampled sine obeys
// x[i] = 2 cos(w) x[i-1] - x[i-2], so the residual x[i] - 2 cos(w) x[i-1] + x[i-2] stays at
// the rounding noise of the samples while the tone runs, and jumps where samples were lost,
// repeated, inserted or corrupted, even where the raw step stays below the tone's own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pelmo::testing {

struct Channel {
  std::vector<float> samples;
};

struct StereoRecording {
  Channel left, right;
  double rate = 48000;
  size_t size() const { return left.samples.size(); }
};

// Splits interleaved L, R samples.
StereoRecording deinterleave_stereo(const std::vector<float>& interleaved, double rate = 48000);

struct SampleRange {
  size_t begin = 0, end = 0;  // [begin, end)
  size_t size() const { return end > begin ? end - begin : 0; }
  bool contains(size_t i) const { return i >= begin && i < end; }
};

// From the first to the last sample above `threshold` on either channel; empty when silent.
SampleRange audible_range(const StereoRecording& rec, float threshold = 1e-3f);

// Normalised power of `hz` over x[range] (Goertzel): A^2 / 4 for a sine of amplitude A at
// exactly `hz`, falling off as the frequency moves away by more than 1 / range length.
double tone_power(const Channel& x, SampleRange range, double hz, double rate);
// Amplitude of a sine from the RMS of x[range].
double sine_amplitude(const Channel& x, SampleRange range);
// Largest |x[i] - x[i-1]| inside the range, leaving out the samples of `skip`.
double largest_step(const Channel& x, SampleRange range, const std::vector<SampleRange>& skip = {});
// Steepest step of a sine of amplitude `amplitude` at `hz`.
double tone_max_step(double hz, double amplitude, double rate);

// The tone's recurrence residual (see above); the first two values are 0.
std::vector<float> tone_residual(const Channel& x, double hz, double rate);

// Runs of at least `min_samples` samples where both channels stay below `threshold`.
std::vector<SampleRange> silent_gaps(const StereoRecording& rec, SampleRange range, size_t min_samples = 8,
                                     float threshold = 1e-3f);

// First sample of a beep: where the residual passes `threshold` and stays above half of it
// for most of the next `hold` samples (a lone break does not qualify). npos when none.
size_t beep_onset(const std::vector<float>& residual, SampleRange range, float threshold, size_t hold);

// A place where a channel's tone breaks. `silence` says whether a silent gap lies at it:
// the device was starved and played silence, after which the sound went on; without
// silence, samples were lost, repeated or corrupted on their way.
struct ToneBreak {
  size_t at = 0;
  double residual = 0;
  bool silence = false;
};

struct ContinuityReport {
  double left_largest_step = 0, right_largest_step = 0;
  double largest_residual = 0;  // over both channels, breaks included
  std::vector<SampleRange> gaps;
  std::vector<ToneBreak> breaks;  // one per place (breaks within `merge` samples are one)
  size_t breaks_without_silence() const;
  size_t longest_gap() const;
  std::string describe(double rate) const;
};

struct ContinuityLimits {
  // -54 dBFS: twenty times the rounding noise of 16-bit samples through a resampler (~1e-4),
  // below what one lost sample leaves even at a tone's peak (~4e-3 for the 1 kHz tone).
  float residual = 0.002f;
  size_t merge = 480;         // 10 ms
  size_t silence_near = 960;  // a gap within 20 ms of a break explains it
};

// Checks the tones of both channels inside `range`, leaving out the samples of `skip` (the
// beep and its edges).
ContinuityReport check_continuity(const StereoRecording& rec, SampleRange range, double left_hz, double right_hz,
                                  const std::vector<SampleRange>& skip, ContinuityLimits limits = {});

}  // namespace pelmo::testing
