/*
 * Checks the peak meter against libebur128, which gets the same samples. Each test generates its
 * signal, passes it to the meter through init and one or more add calls, and compares sample peak
 * and true peak with the library's or with another run of the meter. Init fixes the sample rate
 * and must come before the first add; the peaks then build up over successive calls. Sample peaks
 * are compared as linear values, true peaks against the library in decibels.
 */
#include "processing/audio/audio_peak_meter.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

// libebur128's sample and true peak of one channel of float samples.
struct LibPeaks {
  // Both are linear amplitudes, where 1.0 is full scale; db() converts them where a tolerance in
  // decibels is wanted.
  double sample, true_peak;
};

LibPeaks library_peaks(const std::vector<float>& x, uint32_t rate) {
  // The true-peak mode includes the sample-peak mode, so one state answers both queries below.
  ebur128_state* st = ebur128_init(1, rate, EBUR128_MODE_TRUE_PEAK);
  EXPECT_NE(st, nullptr);
  EXPECT_EQ(ebur128_add_frames_float(st, x.data(), x.size()), EBUR128_SUCCESS);
  LibPeaks p{};
  ebur128_sample_peak(st, 0, &p.sample);
  ebur128_true_peak(st, 0, &p.true_peak);
  ebur128_destroy(&st);
  return p;
}

std::vector<float> noise(size_t n, float amplitude, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-amplitude, amplitude);
  std::vector<float> x(n);
  for (float& v : x) v = u(g);
  return x;
}

// The phase decides how far the samples miss the crests: 12 kHz at 48 kHz has four samples per
// cycle, and a 45 degree start puts them all at +-0.707, 3 dB below the amplitude.
std::vector<float> tone(size_t n, double freq, double phase_deg, uint32_t rate, double amp = 1.0) {
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i)
    x[i] = float(amp * std::sin(2 * M_PI * freq * double(i) / rate + phase_deg * M_PI / 180.0));
  return x;
}

// Feeds x in pieces of `block` samples, the last one shorter: 20000 samples in blocks of 4801 make
// four full calls and one of 796. A block of 0 would never advance the loop.
std::unique_ptr<AudioPeakMeter> meter_over(const std::vector<float>& x, uint32_t rate,
                                           size_t block) {
  auto m = std::make_unique<AudioPeakMeter>();
  audio_peak_meter_init(*m, rate);
  for (size_t i = 0; i < x.size(); i += block)
    audio_peak_meter_add(*m, x.data() + i, AUDIO_PCM_F32_LE, 1, std::min(block, x.size() - i));
  return m;
}

double db(double v) { return 20 * std::log10(v); }

// The figures of libebur128 on the same samples, at every oversampling factor: noise, a
// 12 kHz tone whose samples miss its crests by 3 dB, and a short burst in silence.
TEST(AudioPeakMeter, GivesTheLibraryFigures) {
  struct Case {
    const char* name;
    uint32_t rate;
    std::vector<float> x;
  };
  std::vector<float> burst(48000, 0.0f);
  const std::vector<float> b = tone(200, 11000, 30, 48000, 0.7);
  // The burst fills samples 30001 to 30200 and starts at 0.7 * sin(30 deg) = 0.35, so the signal
  // jumps straight out of silence.
  std::copy(b.begin(), b.end(), burst.begin() + 30001);
  const Case cases[] = {
      {"noise 48k", 48000, noise(96000, 0.9f, 1)},
      {"noise 44.1k", 44100, noise(88200, 0.5f, 2)},
      {"tone 12k 45deg", 48000, tone(48000, 12000, 45, 48000)},
      {"tone 19k 96k", 96000, tone(96000, 19000, 10, 96000, 0.8)},
      {"noise 192k", 192000, noise(19200, 0.3f, 3)},
      {"burst", 48000, burst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LibPeaks lib = library_peaks(c.x, c.rate);
    const auto m = meter_over(c.x, c.rate, 48000);
    EXPECT_DOUBLE_EQ(m->sample_peak, lib.sample);
    EXPECT_NEAR(db(audio_peak_meter_true_peak(*m)), db(lib.true_peak), 1e-4);
  }
}

// Blocks of any length give the same peaks as one long block: the delay line carries over,
// also through blocks shorter than it and blocks that end inside a vector.
TEST(AudioPeakMeter, BlockEdgesChangeNothing) {
  std::vector<float> x = noise(20000, 0.4f, 4);
  // Both values stand above the 0.4 noise. Blocks of 1023 put the pair at the start of the second
  // block, blocks of 1025 at the end of the first.
  x[1023] = 0.95f;  // crests next to pass and block edges
  x[1024] = -0.95f;
  x[4807] = 0.9f;
  const auto whole = meter_over(x, 48000, x.size());
  for (size_t block : {size_t{1}, size_t{5}, size_t{12}, size_t{13}, size_t{1023}, size_t{1025},
                       size_t{4801}}) {
    SCOPED_TRACE(block);
    const auto parts = meter_over(x, 48000, block);
    // Exact equality, with no tolerance: cutting the signal differently must not alter the result
    // even by rounding.
    EXPECT_EQ(parts->sample_peak, whole->sample_peak);
    EXPECT_EQ(parts->true_peak, whole->true_peak);
  }
}

// Interleaved integer samples: each channel read with its stride, scaled as the library does.
TEST(AudioPeakMeter, InterleavedIntegersPerChannel) {
  const size_t n = 9601;
  std::vector<int16_t> s16(2 * n);
  std::vector<int32_t> s32(2 * n);
  const std::vector<float> left = tone(n, 12000, 45, 48000, 0.5), right = noise(n, 0.25f, 5);
  for (size_t i = 0; i < n; ++i) {
    // Meter and library read the same integers, so this multiplier need not match the divisor they
    // use; at amplitudes up to 0.5 nothing overflows.
    s16[2 * i] = int16_t(std::lround(left[i] * 32767));
    s16[2 * i + 1] = int16_t(std::lround(right[i] * 32767));
    s32[2 * i] = int32_t(std::lround(double(left[i]) * 2147483647.0));
    s32[2 * i + 1] = int32_t(std::lround(double(right[i]) * 2147483647.0));
  }
  ebur128_state* st = ebur128_init(2, 48000, EBUR128_MODE_TRUE_PEAK);
  ebur128_state* st32 = ebur128_init(2, 48000, EBUR128_MODE_TRUE_PEAK);
  ebur128_add_frames_short(st, s16.data(), n);
  ebur128_add_frames_int(st32, s32.data(), n);
  for (uint32_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    AudioPeakMeter m16, m32;
    audio_peak_meter_init(m16, 48000);
    audio_peak_meter_init(m32, 48000);
    // The pointer starts at channel c and the stride of 2 steps over the other channel; n counts
    // samples of one channel, not of the whole array.
    audio_peak_meter_add(m16, s16.data() + c, AUDIO_PCM_S16_LE, 2, n);
    audio_peak_meter_add(m32, s32.data() + c, AUDIO_PCM_S32_LE, 2, n);
    double sp, tp;
    ebur128_sample_peak(st, c, &sp);
    ebur128_true_peak(st, c, &tp);
    EXPECT_DOUBLE_EQ(m16.sample_peak, sp);
    EXPECT_NEAR(db(audio_peak_meter_true_peak(m16)), db(tp), 1e-4);
    ebur128_sample_peak(st32, c, &sp);
    ebur128_true_peak(st32, c, &tp);
    EXPECT_DOUBLE_EQ(m32.sample_peak, sp);
    EXPECT_NEAR(db(audio_peak_meter_true_peak(m32)), db(tp), 1e-4);
  }
  ebur128_destroy(&st);
  ebur128_destroy(&st32);
}

TEST(AudioPeakMeter, SilenceAndUnsupportedInput) {
  AudioPeakMeter m;
  audio_peak_meter_init(m, 48000);
  const std::vector<float> zeros(3000, 0.0f);
  audio_peak_meter_add(m, zeros.data(), AUDIO_PCM_F32_LE, 1, zeros.size());
  // Compared as a linear value, because db(0) is minus infinity.
  EXPECT_EQ(audio_peak_meter_true_peak(m), 0.0);
  EXPECT_THROW(audio_peak_meter_add(m, zeros.data(), AUDIO_PCM_S24_LE, 1, 10), std::runtime_error);
}

}  // namespace
