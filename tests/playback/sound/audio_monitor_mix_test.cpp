#include "playback/sound/audio_monitor_mix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sound_test_util.h"

namespace {

using pelmo::testing::TestRing;

struct Mixer {
  std::vector<float> zero = std::vector<float>(kAudioMonitorMaxStep, 0.0f);
  AudioMonitorMix m;
  Mixer(TestRing& src, TestRing& out, TestRing* peaks, AudioLayout in = AUDIO_LAYOUT_STEREO,
        AudioLayout o = AUDIO_LAYOUT_STEREO) {
    audio_monitor_mix_init(m);
    m.src = &src.rb;
    m.out = &out.rb;
    m.peaks = peaks ? &peaks->rb : nullptr;
    m.zero_buf = zero.data();
    audio_monitor_params_setup(m.params, in, o, true);
  }
};

float sine(uint32_t i, float amp) {
  return amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * i / 48000.0));
}

TEST(AudioMonitorMix, GainFromDecibels) {
  EXPECT_EQ(audio_monitor_gain_from_db(0.0f), 1.0f);
  EXPECT_EQ(audio_monitor_gain_from_db(-6.0f), 0.50118721f);
  EXPECT_NEAR(audio_monitor_gain_from_db(6.0f), 1.9952623f, 1e-6);
}

// The mixer reads no further ahead of the device than its limit: gain, mute and peaks apply
// when a sample is mixed.
TEST(AudioMonitorMix, FillsTheOutputOnlyToItsLimit) {
  TestRing src(2, 48000), out(2, 4800);
  Mixer mx(src, out, nullptr);
  mx.m.out_fill_limit = 300;
  src.push(1000, [](uint32_t, uint32_t) { return 0.5f; });
  ASSERT_EQ(audio_monitor_mix_step(mx.m, 0, 0, false, 1.0f), AudioMonitorStep::moved);
  EXPECT_EQ(out.readable(), 300u);
  EXPECT_EQ(audio_monitor_mix_step(mx.m, 0, 0, false, 1.0f), AudioMonitorStep::out_full);
  out.pop(100);  // the device took 100
  ASSERT_EQ(audio_monitor_mix_step(mx.m, 0, 0, false, 1.0f), AudioMonitorStep::moved);
  EXPECT_EQ(out.readable(), 300u);
  EXPECT_EQ(src.readable(), 600u);
}

TEST(AudioMonitorMix, GainAndMuteApplyToTheOutput) {
  struct Case {
    float gain;
    uint64_t muted;
    float want_l, want_r;
  };
  const Case cases[] = {
      {1.0f, 0, 0.5f, -0.25f},
      {audio_monitor_gain_from_db(-6.0f), 0, 0.5f * 0.50118721f, -0.25f * 0.50118721f},
      {0.0f, 0, 0.0f, 0.0f},    // muted output: the gain is taken as 0
      {1.0f, 1, 0.0f, -0.25f},  // left channel muted by the meters
  };
  for (const Case& c : cases) {
    TestRing src(2, 48000), out(2, 4800);
    Mixer mx(src, out, nullptr);
    src.push(1000, [](uint32_t ch, uint32_t) { return ch == 0 ? 0.5f : -0.25f; });
    ASSERT_EQ(audio_monitor_mix_step(mx.m, c.muted, 0, false, c.gain), AudioMonitorStep::moved);
    auto o = out.pop(5000);
    ASSERT_EQ(o[0].size(), 1000u);
    EXPECT_FLOAT_EQ(o[0][999], c.want_l);
    EXPECT_FLOAT_EQ(o[1][0], c.want_r);
    EXPECT_EQ(src.readable(), 0u);
  }
}

TEST(AudioMonitorMix, StepMovesWhatBothRingsAllow) {
  TestRing src(2, 240000), out(1, 3000);
  Mixer mx(src, out, nullptr, AUDIO_LAYOUT_STEREO, AUDIO_LAYOUT_MONO);
  EXPECT_EQ(audio_monitor_mix_step(mx.m, 0, 0, false, 1.0f), AudioMonitorStep::src_empty);
  src.push(100000, [](uint32_t, uint32_t) { return 0.25f; });
  EXPECT_EQ(audio_monitor_mix_step(mx.m, 0, 0, false, 1.0f), AudioMonitorStep::moved);
  EXPECT_EQ(out.readable(), 3000u);
  EXPECT_EQ(src.readable(), 97000u);
  EXPECT_EQ(audio_monitor_mix_step(mx.m, 0, 0, false, 1.0f), AudioMonitorStep::out_full);
  mx.m.src = nullptr;
  out.pop(3000);
  EXPECT_EQ(audio_monitor_mix_step(mx.m, 0, 0, false, 1.0f), AudioMonitorStep::no_src);
}

// Peaks: one per 1920 samples of each input channel, before gain; the running maximum
// carries over step boundaries and keeps accumulating while the peak ring is full.
TEST(AudioMonitorMix, PeaksPerFortyMilliseconds) {
  TestRing src(2, 240000), out(2, 240000), peaks(2, 3, 1920);
  Mixer mx(src, out, &peaks);
  // Steps of 1000 samples: the first peak is published during the second step.
  src.push(48000, [](uint32_t ch, uint32_t i) { return ch == 0 ? sine(i, 0.5f) : (i == 1500 ? -0.75f : 0.1f); });
  mx.m.src = &src.rb;
  TestRing small_out(2, 1000);
  mx.m.out = &small_out.rb;
  ASSERT_EQ(audio_monitor_mix_step(mx.m, 0, 0, true, 0.25f), AudioMonitorStep::moved);
  EXPECT_EQ(peaks.readable(), 0u);  // 1000 < 1920: nothing yet
  small_out.pop(1000);
  ASSERT_EQ(audio_monitor_mix_step(mx.m, 0, 0, true, 0.25f), AudioMonitorStep::moved);
  ASSERT_EQ(peaks.readable(), 1u);
  auto p = peaks.pop(1);
  EXPECT_NEAR(p[0][0], 0.5f, 1e-6);  // before the gain of 0.25
  EXPECT_EQ(p[1][0], 0.75f);
  small_out.pop(1000);

  // Ring of 3 peaks: a long step fills it, then the rest keeps accumulating.
  mx.m.out = &out.rb;
  ASSERT_EQ(audio_monitor_mix_step(mx.m, 0, 0b10, true, 1.0f), AudioMonitorStep::moved);  // 46000 samples
  ASSERT_EQ(peaks.readable(), 3u);
  p = peaks.pop(3);
  EXPECT_NEAR(p[0][2], 0.5f, 1e-6);
  EXPECT_EQ(p[1][2], 0.0f);  // no peak wanted for channel 1
  // A loud burst while the ring is full still reaches the next peak.
  src.push(4000, [](uint32_t, uint32_t i) { return i == 10 ? 0.9f : 0.0f; });
  ASSERT_EQ(audio_monitor_mix_step(mx.m, 0, 0, true, 1.0f), AudioMonitorStep::moved);
  p = peaks.pop(3);
  ASSERT_GE(p[0].size(), 1u);
  EXPECT_NEAR(p[0][0], 0.5f, 1e-6);  // the oldest accumulated block
  float loudest = 0;
  for (float v : p[0]) loudest = std::max(loudest, v);
  EXPECT_EQ(loudest, 0.9f);
  // The shorter remainder is published when playback stops.
  audio_monitor_mix_flush_peak(mx.m, 0);
  EXPECT_LE(peaks.readable(), 1u);
}

TEST(AudioMonitorMix, PeaksOfFourThousandSamples) {
  TestRing src(1, 48000), out(1, 48000), peaks(1, 8, 1920);
  Mixer mx(src, out, &peaks, AUDIO_LAYOUT_MONO, AUDIO_LAYOUT_MONO);
  src.push(4000, [](uint32_t, uint32_t i) { return i == 100 ? 0.1f : i == 3000 ? -0.2f : i == 3900 ? 0.3f : 0.0f; });
  ASSERT_EQ(audio_monitor_mix_step(mx.m, 0, 0, true, 1.0f), AudioMonitorStep::moved);
  ASSERT_EQ(peaks.readable(), 2u);
  EXPECT_TRUE(audio_monitor_mix_flush_peak(mx.m, 0));
  auto p = peaks.pop(3);
  EXPECT_EQ(p[0], (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_FALSE(audio_monitor_mix_flush_peak(mx.m, 0));
}

TEST(AudioMonitorMix, SinePeaksAreItsAmplitude) {
  TestRing src(2, 48000), out(2, 48000), peaks(2, 100, 1920);
  Mixer mx(src, out, &peaks);
  src.push(48000, [](uint32_t, uint32_t i) { return sine(i, 0.5f); });
  ASSERT_EQ(audio_monitor_mix_step(mx.m, 0, 0, true, 1.0f), AudioMonitorStep::moved);
  auto p = peaks.pop(100);
  ASSERT_EQ(p[0].size(), 25u);
  for (int c = 0; c < 2; ++c)
    for (float v : p[c]) EXPECT_NEAR(v, 0.5f, 1e-6);
}

TEST(AudioMonitorMix, SeekPreviewSamples) {
  EXPECT_EQ(audio_monitor_seek_samples(1.0f / 25.0f), 1920u);
  EXPECT_EQ(audio_monitor_seek_samples(1001.0f / 24000.0f), 2002u);
  EXPECT_EQ(audio_monitor_seek_samples(2.0f), 48000u);
  testing::internal::CaptureStdout();
  EXPECT_EQ(audio_monitor_seek_samples(0.0f), 480u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid fps seek : 0.000000\n");
}

// A one-frame preview at 25 fps hands exactly 1920 samples over, also when the output
// ring is full for a moment, and only then reports that it is done.
TEST(AudioMonitorMix, SeekPreviewIsExactlyOneFrame) {
  TestRing src(2, 240000), out(2, 700);
  Mixer mx(src, out, nullptr);
  src.push(48000, [](uint32_t, uint32_t i) { return float(i + 1) / 65536.0f; });
  mx.m.is_seek_listen = 1;
  mx.m.remain_samples_seek = audio_monitor_seek_samples(0.04f);
  std::vector<float> played;
  int full = 0;
  for (int guard = 0; guard < 100; ++guard) {
    const AudioMonitorStep r = audio_monitor_mix_step(mx.m, 0, 0, false, 1.0f);
    if (r == AudioMonitorStep::seek_done) break;
    if (r == AudioMonitorStep::out_full) {
      ++full;
      auto o = out.pop(650);
      played.insert(played.end(), o[0].begin(), o[0].end());
      continue;
    }
    ASSERT_EQ(r, AudioMonitorStep::moved);
  }
  auto o = out.pop(700);
  played.insert(played.end(), o[0].begin(), o[0].end());
  EXPECT_GE(full, 2);
  ASSERT_EQ(played.size(), 1920u);
  for (uint32_t i = 0; i < 1920; ++i) ASSERT_EQ(played[i], float(i + 1) / 65536.0f);
  EXPECT_EQ(src.readable(), 48000u - 1920u);
}

}  // namespace
