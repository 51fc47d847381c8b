#include "processing/audio/audio_analyser_loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <ebur128.h>

#include "loudness_signals.h"

namespace {

using pelmo::testing::feed_tones;
using pelmo::testing::Segment;
using pelmo::testing::Tone;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr AudioAnalyserLoudnessOptions kAll{1, 1, 1, 1, 1};

AudioAnalyserParams float_params(uint32_t ch, uint32_t sec = 10) {
  AudioAnalyserParams p{};
  p.nb_sec = sec;
  p.channels = ch;
  p.descriptor = AUDIO_PCM_F32_LE;
  p.is_planar = 1;
  p.frequence = 48000;
  return p;
}

struct Analyser {
  AudioAnalyser* a;
  Analyser(const AudioAnalyserParams& p, const AudioAnalyserLoudnessOptions& o)
      : a(audio_analyser_loudness_create(p, o)) {}
  ~Analyser() { audio_analyser_free(a); }
  const AudioAnalyserLoudnessResults2& finish() {
    audio_analyser_finish(a);
    return *static_cast<AudioAnalyserLoudnessResults2*>(a->results);
  }
  AudioAnalyserLoudness& priv() { return *static_cast<AudioAnalyserLoudness*>(a->priv_data); }
};

std::vector<Tone> tones(uint32_t ch, double dbfs) { return std::vector<Tone>(ch, Tone{dbfs}); }

// EBU Tech 3341 cases 1 and 2 style: steady 1 kHz tones.
TEST(AudioAnalyserLoudness, SteadyTonesMeasureMinus23) {
  struct Case {
    uint32_t ch;
    double dbfs;
  };
  for (const Case& c : {Case{2, -23.0}, Case{1, -20.0}}) {
    SCOPED_TRACE(c.ch);
    Analyser an(float_params(c.ch), kAll);
    feed_tones(an.a, {{20.0, tones(c.ch, c.dbfs)}});
    const auto& r = an.finish();
    EXPECT_EQ(r.nb_states, 1u);
    EXPECT_NEAR(r.integrated[0], -23.0, 0.1);
    EXPECT_NEAR(r.momentary[0], -23.0, 0.1);
    EXPECT_NEAR(r.shortterm[0], -23.0, 0.1);
    EXPECT_NEAR(r.sample_peak_db[0], c.dbfs, 0.01);
    EXPECT_EQ(r.is_all_silent, 0);
  }
}

// EBU Tech 3342 case 1: 20 s at -20 dBFS then 20 s at -30 dBFS gives LRA 10 LU.
TEST(AudioAnalyserLoudness, LoudnessRangeOfTwoLevels) {
  Analyser an(float_params(2), {1, 1, 1, 0, 0});
  feed_tones(an.a, {{20.0, tones(2, -20.0)}, {20.0, tones(2, -30.0)}});
  EXPECT_NEAR(an.finish().range[0], 10.0, 1.0);
}

// EBU Tech 3341 case 15 style: 12 kHz at 0 dBFS with 45 degree phase: the samples fall at
// +-0.707 while the signal between them reaches full scale.
TEST(AudioAnalyserLoudness, TruePeakBetweenSamples) {
  Analyser an(float_params(2), kAll);
  feed_tones(an.a, {{1.0, std::vector<Tone>(2, Tone{0.0, 12000.0, 45.0})}});
  const auto& r = an.finish();
  for (int c = 0; c < 2; ++c) {
    EXPECT_NEAR(r.sample_peak_db[c], -3.01, 0.02);
    EXPECT_GE(r.true_peak_db[c], -0.4);
    EXPECT_LE(r.true_peak_db[c], 0.2);
  }
}

// 7.1: side surrounds (+-90 degrees) weigh 1.41, rear surrounds (+-135) 1.0, LFE nothing.
TEST(AudioAnalyserLoudness, SevenOneChannelRoles) {
  const double side = -23.0 + 10 * std::log10(1.41);
  struct Case {
    std::vector<uint32_t> lit;
    double expected;
  } cases[] = {
      {{0}, -23.0}, {{2}, -23.0},
      {{4}, side},  {{5}, side},
      {{6}, -23.0}, {{7}, -23.0},
      {{3}, -kInf}, {{4, 5, 6, 7}, -23.0 + 10 * std::log10(2 * 1.41 + 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lit[0]);
    Analyser an(float_params(8), {1, 0, 0, 1, 0});
    std::vector<Tone> t = tones(8, -200);
    // Different frequencies, so lit channels add as powers.
    for (size_t k = 0; k < c.lit.size(); ++k) t[c.lit[k]] = Tone{-20.0, 1000.0 + 10.0 * k};
    feed_tones(an.a, {{5.0, t}});
    const auto& r = an.finish();
    if (std::isinf(c.expected))
      EXPECT_EQ(r.integrated[0], -kInf);
    else
      EXPECT_NEAR(r.integrated[0], c.expected, 0.1);
    // Peaks are measured on every channel, LFE included.
    for (uint32_t ch : c.lit) EXPECT_NEAR(r.sample_peak_db[ch], -20.0, 0.01);
  }
}

TEST(AudioAnalyserLoudness, AllZerosIsSilent) {
  Analyser an(float_params(6), kAll);
  feed_tones(an.a, {{3.0, tones(6, -200)}});
  const auto& r = an.finish();
  EXPECT_EQ(r.is_all_silent, 1);
  EXPECT_EQ(r.integrated[0], -kInf);
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(r.sample_peak_db[c], -kInf);
    EXPECT_EQ(r.true_peak_db[c], -kInf);
  }
}

TEST(AudioAnalyserLoudness, DualStereoMeasuresTwoPairs) {
  Analyser an(float_params(4), kAll);
  EXPECT_EQ(an.priv().nb_states, 2u);
  EXPECT_EQ(an.priv().use_convert, 1);
  std::vector<Tone> t = tones(4, -200);
  t[2] = t[3] = Tone{-23.0};
  feed_tones(an.a, {{5.0, t}});
  const auto& r = an.finish();
  EXPECT_EQ(r.nb_states, 2u);
  EXPECT_EQ(r.nb_channels_state[1], 2u);
  EXPECT_EQ(r.integrated[0], -kInf);
  EXPECT_NEAR(r.integrated[1], -23.0, 0.1);
  EXPECT_EQ(r.sample_peak_db[0], -kInf);
  EXPECT_NEAR(r.sample_peak_db[2], -23.0, 0.01);
  EXPECT_NEAR(r.sample_peak_db[3], -23.0, 0.01);
}

// Interleaved S16 goes to the library as it is.
TEST(AudioAnalyserLoudness, InterleavedIntegerInputNeedsNoConversion) {
  AudioAnalyserParams p = float_params(2);
  p.descriptor = AUDIO_PCM_S16_LE;
  p.is_planar = 0;
  Analyser an(p, kAll);
  EXPECT_EQ(an.priv().use_convert, 0);
  AudioPcmFrame f;
  audio_pcm_frame_init(f);
  audio_pcm_frame_alloc_data(f, AUDIO_PCM_S16_LE, 2, 48000, 0, 480000);
  auto* s = reinterpret_cast<int16_t*>(f.planes[0]);
  const double a = 32767.0 * std::pow(10.0, -23.0 / 20.0);
  for (uint32_t i = 0; i < 480000; ++i)
    s[2 * i] = s[2 * i + 1] = int16_t(std::lround(a * std::sin(2 * M_PI * 1000.0 * i / 48000.0)));
  f.nb_samples = 480000;
  audio_analyser_process(an.a, f);
  audio_pcm_frame_free_data(f);
  EXPECT_NEAR(an.finish().integrated[0], -23.0, 0.1);
}

// Samples before start_sample are never measured: a spike just before the start is skipped.
TEST(AudioAnalyserLoudness, SkipsLeadingSamples) {
  AudioAnalyserParams p = float_params(1, 1);
  p.start_sample = 1000;
  Analyser an(p, {0, 0, 0, 1, 0});
  AudioPcmFrame f;
  audio_pcm_frame_init(f);
  audio_pcm_frame_alloc_data(f, AUDIO_PCM_F32_LE, 1, 48000, 1, 48000);
  auto* s = reinterpret_cast<float*>(f.planes[0]);
  std::vector<int> go;
  for (int b = 0; b < 3; ++b) {
    for (uint32_t i = 0; i < 480; ++i) s[i] = 0;
    if (b == 2) {
      s[39] = 0.5f;   // absolute 999
      s[40] = 0.25f;  // absolute 1000
    }
    f.nb_samples = 480;
    go.push_back(audio_analyser_process(an.a, f));
  }
  EXPECT_EQ(go, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(an.a->nb_samples_skipped, 1000u);
  EXPECT_EQ(an.a->nb_samples_processed, 440u);
  EXPECT_NEAR(an.finish().sample_peak_db[0], 20 * std::log10(0.25), 1e-9);
  audio_pcm_frame_free_data(f);
}

// A start inside a block with planar input (which passes the convert filter): only the valid
// samples of the block are converted, none past its end.
TEST(AudioAnalyserLoudness, StartInsideABlockConvertsOnlyValidSamples) {
  AudioAnalyserParams p = float_params(2, 1);
  p.start_sample = 100;
  Analyser an(p, {0, 0, 0, 1, 0});
  ASSERT_EQ(an.priv().use_convert, 1);
  AudioPcmFrame f;
  audio_pcm_frame_init(f);
  audio_pcm_frame_alloc_data(f, AUDIO_PCM_F32_LE, 2, 48000, 1, 48000);
  for (uint32_t c = 0; c < 2; ++c)
    for (uint32_t i = 0; i < 48000; ++i) reinterpret_cast<float*>(f.planes[c])[i] = 0.01f;
  // Right 50 is skipped; reading one second from left 100 would run into it.
  reinterpret_cast<float*>(f.planes[1])[50] = 0.9f;
  f.nb_samples = 48000;
  EXPECT_EQ(audio_analyser_process(an.a, f), 1);
  const auto& r = an.finish();
  EXPECT_NEAR(r.sample_peak_db[0], 20 * std::log10(0.01), 1e-4);
  EXPECT_NEAR(r.sample_peak_db[1], 20 * std::log10(0.01), 1e-4);
  audio_pcm_frame_free_data(f);
}

TEST(AudioAnalyserLoudness, LimitCutsTheFirstBlock) {
  AudioAnalyserParams p = float_params(2);
  p.nb_samples_max = 48000;
  Analyser an(p, {1, 0, 0, 0, 0});
  AudioPcmFrame f;
  audio_pcm_frame_init(f);
  audio_pcm_frame_alloc_data(f, AUDIO_PCM_F32_LE, 2, 48000, 1, 480000);
  f.nb_samples = 480000;
  EXPECT_EQ(audio_analyser_process(an.a, f), 0);
  EXPECT_EQ(an.a->nb_samples_processed, 48000u);
  EXPECT_EQ(audio_analyser_process(an.a, f), 0);
  EXPECT_EQ(an.a->nb_samples_processed, 48000u);
  audio_pcm_frame_free_data(f);
}

TEST(AudioAnalyserLoudness, SilenceTestAloneStopsAtTheFirstSound) {
  Analyser an(float_params(2, 1), {0, 0, 0, 0, 1});
  AudioPcmFrame f;
  audio_pcm_frame_init(f);
  audio_pcm_frame_alloc_data(f, AUDIO_PCM_F32_LE, 2, 48000, 1, 48000);
  for (uint32_t c = 0; c < 2; ++c)
    for (uint32_t i = 0; i < 48000; ++i) reinterpret_cast<float*>(f.planes[c])[i] = 0;
  f.nb_samples = 48000;
  EXPECT_EQ(audio_analyser_process(an.a, f), 1);
  reinterpret_cast<float*>(f.planes[1])[20000] = 1e-4f;
  EXPECT_EQ(audio_analyser_process(an.a, f), 0);
  EXPECT_EQ(an.finish().is_all_silent, 0);
  audio_pcm_frame_free_data(f);
}

// Without peaks and without the silence test the true peak is never measured: the results
// claim nothing about silence and print no warnings.
TEST(AudioAnalyserLoudness, NoSilenceVerdictWithoutPeaks) {
  Analyser an(float_params(2), {1, 1, 1, 0, 0});
  feed_tones(an.a, {{1.0, tones(2, -200)}});
  ::testing::internal::CaptureStdout();
  audio_analyser_finish(an.a);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(static_cast<AudioAnalyserLoudnessResults2*>(an.a->results)->is_all_silent, 0);
}

TEST(AudioAnalyserLoudness, Errors) {
  for (uint32_t ch : {3u, 5u}) {
    ::testing::internal::CaptureStdout();
    try {
      audio_analyser_loudness_create(float_params(ch), kAll);
      ADD_FAILURE();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Unsupported input");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Audio Channels not supported (" + std::to_string(ch) + ")\n");
  }
  Analyser an(float_params(2, 1), kAll);
  AudioPcmFrame f;
  audio_pcm_frame_init(f);
  audio_pcm_frame_alloc_data(f, AUDIO_PCM_S32_LE, 2, 48000, 1, 48000);
  f.nb_samples = 10;
  try {
    audio_analyser_process(an.a, f);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Not correct descriptor");
  }
  audio_pcm_frame_free_data(f);
  EXPECT_THROW(audio_analyser_process(nullptr, f), std::runtime_error);
}

// Planar channels of a 5.1 mix: noise at a level of its own per channel, 10 dB quieter after
// `seconds` / 2, and a 12 kHz tone whose crests fall between the samples on the surrounds.
std::vector<std::vector<float>> five_one_mix(double seconds) {
  const size_t n = size_t(seconds * 48000);
  std::vector<std::vector<float>> x(6, std::vector<float>(n));
  std::mt19937 g(21);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const float gain[6] = {0.3f, 0.25f, 0.2f, 0.4f, 0.1f, 0.1f};
  for (size_t i = 0; i < n; ++i) {
    const float level = i < n / 2 ? 1.0f : 0.316f;
    const float tone = 0.6f * float(std::sin(2 * M_PI * 12000.0 * i / 48000.0 + M_PI / 4));
    for (uint32_t c = 0; c < 6; ++c) x[c][i] = level * (gain[c] * u(g) + (c >= 4 ? tone : 0.0f));
  }
  return x;
}

// The planes in blocks of `block` samples (the last one shorter).
void feed_planes(AudioAnalyser* a, const std::vector<std::vector<float>>& x, uint32_t block,
                 uint32_t block_sec) {
  const uint32_t ch = uint32_t(x.size());
  AudioPcmFrame f;
  audio_pcm_frame_init(f);
  audio_pcm_frame_alloc_data(f, AUDIO_PCM_F32_LE, ch, 48000, 1, uint64_t{block_sec} * 48000);
  for (size_t i = 0; i < x[0].size(); i += block) {
    const size_t m = std::min<size_t>(block, x[0].size() - i);
    for (uint32_t c = 0; c < ch; ++c)
      std::copy(x[c].begin() + i, x[c].begin() + i + m, reinterpret_cast<float*>(f.planes[c]));
    f.nb_samples = uint32_t(m);
    EXPECT_EQ(audio_analyser_process(a, f), 1);
  }
  audio_pcm_frame_free_data(f);
}

AudioAnalyserLoudnessResults2 analyse(const std::vector<std::vector<float>>& x, uint32_t block,
                                      uint32_t block_sec) {
  Analyser an(float_params(uint32_t(x.size()), block_sec), kAll);
  feed_planes(an.a, x, block, block_sec);
  return an.finish();
}

// Every figure is libebur128's on the same samples: the loudness figures exactly (the
// library measures them while the next block is handed over), the peaks within 0.0001 dB.
TEST(AudioAnalyserLoudness, FiveOneGivesTheLibraryFigures) {
  const auto x = five_one_mix(25.0);
  const auto r = analyse(x, 480000, 10);

  ebur128_state* st = ebur128_init(6, 48000, 63);
  std::vector<float> il(x[0].size() * 6);
  for (size_t i = 0; i < x[0].size(); ++i)
    for (uint32_t c = 0; c < 6; ++c) il[i * 6 + c] = x[c][i];
  ASSERT_EQ(ebur128_add_frames_float(st, il.data(), x[0].size()), EBUR128_SUCCESS);
  double v;
  ebur128_loudness_global(st, &v);
  EXPECT_EQ(r.integrated[0], v);
  ebur128_loudness_range(st, &v);
  EXPECT_EQ(r.range[0], v);
  EXPECT_GT(r.range[0], 5.0);
  ebur128_loudness_momentary(st, &v);
  EXPECT_EQ(r.momentary[0], v);
  ebur128_loudness_shortterm(st, &v);
  EXPECT_EQ(r.shortterm[0], v);
  for (uint32_t c = 0; c < 6; ++c) {
    SCOPED_TRACE(c);
    ebur128_sample_peak(st, c, &v);
    EXPECT_NEAR(r.sample_peak_db[c], 20 * std::log10(v), 1e-9);
    ebur128_true_peak(st, c, &v);
    EXPECT_NEAR(r.true_peak_db[c], 20 * std::log10(v), 1e-4);
  }
  EXPECT_GT(r.true_peak_db[4], r.sample_peak_db[4] + 0.5);  // the crests between samples count
  ebur128_destroy(&st);
}

// The length of the blocks changes no figure: 10-second blocks, 1-second blocks, and blocks
// of an odd length that end anywhere in the library's 100 ms steps and the peak passes.
TEST(AudioAnalyserLoudness, BlockLengthsChangeNoFigure) {
  const auto x = five_one_mix(12.0);
  const auto whole = analyse(x, 480000, 10);
  for (uint32_t block : {48000u, 4801u, 1023u}) {
    SCOPED_TRACE(block);
    const auto r = analyse(x, block, 1);
    EXPECT_EQ(r.integrated[0], whole.integrated[0]);
    EXPECT_EQ(r.range[0], whole.range[0]);
    EXPECT_EQ(r.momentary[0], whole.momentary[0]);
    EXPECT_EQ(r.shortterm[0], whole.shortterm[0]);
    for (uint32_t c = 0; c < 6; ++c) {
      EXPECT_EQ(r.sample_peak_db[c], whole.sample_peak_db[c]);
      EXPECT_EQ(r.true_peak_db[c], whole.true_peak_db[c]);
    }
  }
}

// Results may be read at any time: a finish between blocks reports what was handed over so
// far (the block still being measured included), and the measurement goes on after it.
TEST(AudioAnalyserLoudness, FinishBetweenBlocksReportsTheBlocksSoFar) {
  const auto x = five_one_mix(8.0);
  std::vector<std::vector<float>> first(6);
  for (uint32_t c = 0; c < 6; ++c) first[c].assign(x[c].begin(), x[c].begin() + 4 * 48000);
  const auto part = analyse(first, 4 * 48000, 10);
  const auto whole = analyse(x, 4 * 48000, 10);

  Analyser an(float_params(6), kAll);
  feed_planes(an.a, first, 4 * 48000, 10);
  const AudioAnalyserLoudnessResults2 mid = an.finish();
  EXPECT_EQ(mid.integrated[0], part.integrated[0]);
  EXPECT_EQ(mid.true_peak_db[5], part.true_peak_db[5]);
  std::vector<std::vector<float>> second(6);
  for (uint32_t c = 0; c < 6; ++c) second[c].assign(x[c].begin() + 4 * 48000, x[c].end());
  feed_planes(an.a, second, 4 * 48000, 10);
  const auto& end = an.finish();
  EXPECT_EQ(end.integrated[0], whole.integrated[0]);
  EXPECT_EQ(end.range[0], whole.range[0]);
}

// A cancelled analysis frees the analyser while its last block may still be measured.
TEST(AudioAnalyserLoudness, FreedWhileMeasuring) {
  const auto x = five_one_mix(3.0);
  for (int run = 0; run < 5; ++run) {
    AudioAnalyser* a = audio_analyser_loudness_create(float_params(6, 1), kAll);
    feed_planes(a, x, 48000, 1);
    audio_analyser_free(a);
  }
}

}  // namespace
