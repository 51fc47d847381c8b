/*
 * Checks the mixing of one speaker layout into another, with mute bits, a gain and limiting to
 * -1..1. Setup takes both layouts and a clamp flag, and sets the channel counts and the gain
 * kernels that the tests then read or call. Most of the routing is covered by one table, which a
 * single test runs through setup and process with constant planes. Constant planes cannot reveal
 * misplaced samples, so a last test sends ramps through one route. Comparisons are exact, so the
 * order of float additions matters.
 */
#include "processing/audio/audio_monitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// The literals are written out so that the expected sums below do not depend on the constants
// under test. The first test ties both to 10^(dB / 20), computed in double and rounded to float;
// doubling a float is exact here, so k2 equals 2 x k3 to the bit.
constexpr float k3 = 0.70794576f;
constexpr float k6 = 0.50118721f;
constexpr float k2 = 1.41589153f;

TEST(AudioMonitor, CoefficientsAreTheFloatsOfMinus3AndMinus6dB) {
  EXPECT_EQ(k3, float(std::pow(10.0, -3.0 / 20.0)));
  EXPECT_EQ(k6, float(std::pow(10.0, -6.0 / 20.0)));
  EXPECT_EQ(k2, 2.0f * k3);
  EXPECT_EQ(kAudioMonitorMinus3dB, k3);
  EXPECT_EQ(kAudioMonitorMinus6dB, k6);
  EXPECT_EQ(kAudioMonitorTwiceMinus3dB, k2);
}

TEST(AudioMonitor, LayoutChannelCounts) {
  EXPECT_EQ(audio_layout_nb_channels(AUDIO_LAYOUT_MONO), 1u);
  EXPECT_EQ(audio_layout_nb_channels(AUDIO_LAYOUT_STEREO), 2u);
  EXPECT_EQ(audio_layout_nb_channels(AUDIO_LAYOUT_5_1), 6u);
  EXPECT_EQ(audio_layout_nb_channels(AUDIO_LAYOUT_DUAL_STEREO), 4u);
  EXPECT_EQ(audio_layout_nb_channels(AUDIO_LAYOUT_7_1), 8u);
  // 5 is no known layout, and its count is 0 rather than an error; setup is the call that throws
  // for it.
  EXPECT_EQ(audio_layout_nb_channels(5), 0u);
}

TEST(AudioMonitor, SetupRefusesUnsupportedLayouts) {
  struct Case {
    AudioLayout in, out;
    const char* text;
  };
  // In the second row both layouts are refused and the input text is expected, so the input has to
  // be checked first. Layout 3, Dual Stereo, is refused only as an output; kRoutes uses it as an
  // input.
  const Case cases[] = {
      {5, 1, "Unsupported audio layout in"},
      {5, 3, "Unsupported audio layout in"},
      {1, 3, "Unsupported audio layout out"},
      {1, 5, "Unsupported audio layout out"},
  };
  for (const auto& c : cases) {
    AudioMonitorParams p{};
    try {
      audio_monitor_params_setup(p, c.in, c.out, true);
      ADD_FAILURE() << c.in << " -> " << c.out << ": no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

TEST(AudioMonitor, GainKernelsFollowTheClampFlag) {
  AudioMonitorParams p{};
  const float in[3] = {1.5f, -0.5f, -2.0f};
  float out[3];
  audio_monitor_params_setup(p, AUDIO_LAYOUT_STEREO, AUDIO_LAYOUT_STEREO, true);
  // With the flag true the input counts as already clamped, so gain 1 copies it unchanged, even
  // 1.5, and the negative gain kernel does not limit either.
  p.dsp.p_no_gain(out, in, 3);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{1.5f, -0.5f, -2.0f}));
  p.dsp.p_neg_gain(out, in, 3, -1.0f);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{-1.5f, 0.5f, 2.0f}));
  // These products stay within -1..1, so limiting would not show here. The route "S2 positive gain
  // always clamps" covers it: 0.75 x 2 gives 1.0 with the flag true.
  p.dsp.p_pos_gain(out, in, 3, 0.5f);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{0.75f, -0.25f, -1.0f}));
  // A second setup on the same p has to replace the kernels: the same input now comes out limited,
  // 1.5 as 1.0 and -2.0 as -1.0.
  audio_monitor_params_setup(p, AUDIO_LAYOUT_STEREO, AUDIO_LAYOUT_STEREO, false);
  p.dsp.p_no_gain(out, in, 3);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{1.0f, -0.5f, -1.0f}));
  p.dsp.p_neg_gain(out, in, 3, -1.0f);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{-1.0f, 0.5f, 1.0f}));
}

// One routing: every input plane holds a constant, every output plane must hold `expected`.
struct RouteCase {
  const char* name;
  AudioLayout in, out;
  // True means the input is taken as already within -1..1, not that the output gets limited: at
  // gain 1 a single input of 1.5 then passes through as 1.5.
  bool clamp;
  // Bit i silences input channel i, so 0x21 on 5.1 input mutes channels 0 and 5. Bits past the
  // input's channel count have no effect.
  uint64_t mute;
  float gain;
  std::vector<float> values;    // per input channel
  std::vector<float> expected;  // per output channel
};

// L R C Lfe Ls Rs and L R C Lfe Lss Rss Lrs Rrs test values: distinct, small, exact in float.
const std::vector<float> v51 = {0.125f, 0.25f, 0.0625f, 0.5f, 0.03125f, 0.015625f};
// The values are multiples of 1/64, so their plain sums are exact, such as 0.03125 + 0.375 =
// 0.40625 for Ls plus Lrs. Rounding enters only through k3 and k6.
const std::vector<float> v71 = {0.125f, 0.25f, 0.0625f, 0.5f, 0.03125f, 0.015625f, 0.375f, 0.1875f};

// Expected sums are spelled out in the order the mixer adds, because another order can round
// differently. 5.1 to mono adds C once with k2 at gain 1, but twice with k3 under another gain. A
// muted channel can stay in the sum as zeros, as k6 * 0.0f in "E1 gain" shows. Gain applies after
// the sum: "D1 first pair muted" is (0.5 + 0.0625) x 0.5 = 0.28125. Limiting comes last: on the
// right of "F2 clamps", -1 + k3 - k6 is about -0.79 and stays.
const RouteCase kRoutes[] = {
    // Mono in.
    {"M1", 0, 0, true, 0, 1.0f, {0.5f}, {0.5f}},
    {"M1 gain", 0, 0, true, 0, 4.0f, {0.5f}, {1.0f}},
    {"M2", 0, 1, true, 0, 0.5f, {0.5f}, {0.25f, 0.25f}},
    {"M2 ignores mute bits past channel 0", 0, 1, true, ~uint64_t{1}, 1.0f, {0.5f}, {0.5f, 0.5f}},
    {"M to 5.1", 0, 2, true, 0, 1.0f, {-0.5f}, {-0.5f, -0.5f, 0, 0, 0, 0}},
    {"M to 7.1", 0, 4, true, 0, 1.0f, {0.5f}, {0.5f, 0.5f, 0, 0, 0, 0, 0, 0}},
    // Stereo in.
    {"S1 clamps the sum", 1, 0, true, 0, 1.0f, {0.8f, 0.8f}, {1.0f}},
    {"S1 gain", 1, 0, true, 0, 0.5f, {0.5f, 0.25f}, {0.375f}},
    {"S1 L muted", 1, 0, true, 1, 1.0f, {0.5f, 0.25f}, {0.25f}},
    {"S1 R muted", 1, 0, true, 2, 1.0f, {0.5f, 0.25f}, {0.5f}},
    {"S1 one muted, clamped input passes", 1, 0, true, 2, 1.0f, {1.5f, 0.25f}, {1.5f}},
    {"S2", 1, 1, true, 0, 1.0f, {0.5f, -0.25f}, {0.5f, -0.25f}},
    {"S2 clamped input above 1 passes at gain 1", 1, 1, true, 0, 1.0f, {1.5f, -3.0f}, {1.5f, -3.0f}},
    {"S2 unclamped input is clamped at gain 1", 1, 1, false, 0, 1.0f, {1.5f, -3.0f}, {1.0f, -1.0f}},
    {"S2 positive gain always clamps", 1, 1, true, 0, 2.0f, {0.75f, -0.25f}, {1.0f, -0.5f}},
    {"S2 R muted", 1, 1, true, 2, 1.0f, {0.5f, 0.25f}, {0.5f, 0.0f}},
    {"S2 L muted", 1, 1, true, 1, 1.0f, {0.5f, 0.25f}, {0.0f, 0.25f}},
    {"S to 5.1", 1, 2, true, 0, 1.0f, {0.5f, 0.25f}, {0.5f, 0.25f, 0, 0, 0, 0}},
    {"S to 7.1", 1, 4, true, 1, 1.0f, {0.5f, 0.25f}, {0, 0.25f, 0, 0, 0, 0, 0, 0}},
    // Dual Stereo in (L1 R1 L2 R2).
    {"D1", 3, 0, true, 0, 1.0f, {0.125f, 0.25f, 0.5f, 0.0625f}, {0.9375f}},
    {"D1 clamps", 3, 0, true, 0, 1.0f, {0.5f, 0.5f, 0.5f, 0.5f}, {1.0f}},
    {"D1 first pair muted", 3, 0, true, 3, 0.5f, {0.125f, 0.25f, 0.5f, 0.0625f}, {0.28125f}},
    {"D1 second pair muted", 3, 0, true, 12, 1.0f, {0.125f, 0.25f, 0.5f, 0.0625f}, {0.375f}},
    {"D1 L1 muted", 3, 0, true, 1, 1.0f, {0.125f, 0.25f, 0.5f, 0.0625f}, {0.8125f}},
    {"D2", 3, 1, true, 0, 1.0f, {0.125f, 0.25f, 0.5f, 0.0625f}, {0.625f, 0.3125f}},
    {"D2 clamps", 3, 1, true, 0, 1.0f, {0.75f, -0.75f, 0.5f, -0.5f}, {1.0f, -1.0f}},
    {"D2 first pair muted", 3, 1, true, 3, 1.0f, {0.125f, 0.25f, 0.5f, 0.0625f}, {0.5f, 0.0625f}},
    {"D2 second pair muted", 3, 1, true, 12, 1.0f, {0.125f, 0.25f, 0.5f, 0.0625f}, {0.125f, 0.25f}},
    {"D2 R2 muted", 3, 1, true, 8, 1.0f, {0.125f, 0.25f, 0.5f, 0.0625f}, {0.625f, 0.25f}},
    {"D to 5.1: second pair never plays", 3, 2, true, 0, 1.0f, {0.125f, 0.25f, 0.5f, 0.0625f},
     {0.125f, 0.25f, 0, 0, 0, 0}},
    {"D to 7.1", 3, 4, true, 2, 1.0f, {0.125f, 0.25f, 0.5f, 0.0625f}, {0.125f, 0, 0, 0, 0, 0, 0, 0}},
    {"D to 5.1 first pair muted plays nothing", 3, 2, true, 3, 1.0f,
     {0.125f, 0.25f, 0.5f, 0.0625f}, {0, 0, 0, 0, 0, 0}},
    // 5.1 in.
    {"F1 C alone", 2, 0, true, 0, 1.0f, {0, 0, 0.5f, 0, 0, 0}, {0.70794576f}},
    {"F1 C alone with gain", 2, 0, true, 0, 0.5f, {0, 0, 0.5f, 0, 0, 0}, {0.35397288f}},
    {"F1", 2, 0, true, 0, 1.0f, v51, {0.125f + 0.25f + k2 * 0.0625f + k6 * 0.03125f + k6 * 0.015625f}},
    {"F1 gain sums in its own order", 2, 0, true, 0, 0.75f, v51,
     {(0.125f + k3 * 0.0625f + k6 * 0.03125f + 0.25f + k3 * 0.0625f + k6 * 0.015625f) * 0.75f}},
    {"F1 Lfe only plays nothing", 2, 0, true, 0, 1.0f, {0, 0, 0, 1.0f, 0, 0}, {0.0f}},
    {"F2 C alone", 2, 1, true, 0, 1.0f, {0, 0, 1.0f, 0, 0, 0}, {0.70794576f, 0.70794576f}},
    {"F2", 2, 1, true, 0, 1.0f, v51, {0.125f + k3 * 0.0625f + k6 * 0.03125f, 0.25f + k3 * 0.0625f + k6 * 0.015625f}},
    {"F2 muted C", 2, 1, true, 4, 2.0f, v51, {(0.125f + k6 * 0.03125f) * 2.0f, (0.25f + k6 * 0.015625f) * 2.0f}},
    {"F2 clamps", 2, 1, true, 0, 1.0f, {1, -1, 1, 0, 1, -1}, {1.0f, -1.0f + k3 - k6}},
    {"5.1 to 5.1", 2, 2, true, 0x21, 1.0f, v51, {0, 0.25f, 0.0625f, 0.5f, 0.03125f, 0}},
    {"5.1 to 7.1", 2, 4, true, 0x8, 2.0f, v51, {0.25f, 0.5f, 0.125f, 0, 0.0625f, 0.03125f, 0, 0}},
    // 7.1 in.
    {"E1", 4, 0, true, 0, 1.0f, v71,
     {0.125f + 0.25f + k2 * 0.0625f + k6 * 0.03125f + k6 * 0.015625f + k6 * 0.375f + k6 * 0.1875f}},
    {"E1 gain", 4, 0, true, 0x40, 0.5f, v71,
     {(0.125f + 0.25f + k2 * 0.0625f + k6 * 0.03125f + k6 * 0.015625f + k6 * 0.0f + k6 * 0.1875f) * 0.5f}},
    {"E2", 4, 1, true, 0, 1.0f, v71,
     {0.125f + k3 * 0.0625f + k6 * 0.03125f + k6 * 0.375f, 0.25f + k3 * 0.0625f + k6 * 0.015625f + k6 * 0.1875f}},
    {"E5 keeps Lfe", 4, 2, true, 0, 1.0f, v71,
     {0.125f, 0.25f, 0.0625f, 0.5f, 0.03125f + 0.375f, 0.015625f + 0.1875f}},
    {"E5 Lrs muted", 4, 2, true, 0x40, 1.0f, v71,
     {0.125f, 0.25f, 0.0625f, 0.5f, 0.03125f, 0.015625f + 0.1875f}},
    {"E5 Lss muted, unclamped", 4, 2, false, 0x10, 1.0f, {0, 0, 0, 0, 0, 0, 1.5f, 0}, {0, 0, 0, 0, 1.0f, 0}},
    {"E5 a side pair muted", 4, 2, true, 0x22, 1.0f, v71,
     {0.125f, 0, 0.0625f, 0.5f, 0.03125f + 0.375f, 0.1875f}},
    {"E5 sum clamps", 4, 2, true, 0, 1.0f, {0, 0, 0, 0, 0.75f, 0, 0.5f, 0}, {0, 0, 0, 0, 1.0f, 0}},
    {"E5 sum with gain", 4, 2, true, 0, 0.5f, v71,
     {0.0625f, 0.125f, 0.03125f, 0.25f, (0.03125f + 0.375f) * 0.5f, (0.015625f + 0.1875f) * 0.5f}},
    {"7.1 to 7.1", 4, 4, true, 0x81, 1.0f, v71,
     {0, 0.25f, 0.0625f, 0.5f, 0.03125f, 0.015625f, 0.375f, 0}},
    // Step 1: gain 0, everything muted.
    {"gain 0", 4, 2, true, 0, 0.0f, v71, {0, 0, 0, 0, 0, 0}},
    {"gain 0 stereo", 1, 4, false, 0, 0.0f, {1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"all muted", 2, 1, true, 0x3F, 1.0f, v51, {0, 0}},
    {"all muted mono", 0, 1, true, 1, 1.0f, {0.5f}, {0, 0}},
    {"all muted dual", 3, 0, true, 0xF, 1.0f, {0.5f, 0.5f, 0.5f, 0.5f}, {0}},
};

TEST(AudioMonitor, EveryRoutingGivesTheExpectedPlanes) {
  constexpr uint32_t n = 7;
  const std::vector<float> zero(n, 0.0f);
  for (const auto& c : kRoutes) {
    SCOPED_TRACE(c.name);
    AudioMonitorParams p{};
    audio_monitor_params_setup(p, c.in, c.out, c.clamp);
    // The planes are built from the row, while process works from the layouts. A row of the wrong
    // length has to stop here, before process could index past the pointer arrays.
    ASSERT_EQ(p.nb_channel_in, c.values.size());
    ASSERT_EQ(p.nb_channel_out, c.expected.size());
    std::vector<std::vector<float>> in, out;
    for (float v : c.values) in.emplace_back(n, v);
    // NaN compares unequal to everything, so a sample that process leaves unwritten fails the
    // check, even where 0 is expected.
    for (size_t i = 0; i < c.expected.size(); ++i)
      out.emplace_back(n, std::numeric_limits<float>::quiet_NaN());
    std::vector<const float*> in_p;
    for (auto& v : in) in_p.push_back(v.data());
    std::vector<float*> out_p;
    for (auto& v : out) out_p.push_back(v.data());
    audio_monitor_process(p, out_p.data(), in_p.data(), n, c.mute, zero.data(), c.gain);
    for (size_t ch = 0; ch < out.size(); ++ch)
      for (uint32_t i = 0; i < n; ++i)
        ASSERT_EQ(out[ch][i], c.expected[ch]) << "channel " << ch << " sample " << i;
  }
}

TEST(AudioMonitor, SamplesStayInTheirPositions) {
  AudioMonitorParams p{};
  audio_monitor_params_setup(p, AUDIO_LAYOUT_5_1, AUDIO_LAYOUT_STEREO, true);
  constexpr uint32_t n = 37;  // not a multiple of a vector width
  // The other four channels stay zero, so their weighted terms add nothing and each output equals
  // its front input exactly.
  std::vector<std::vector<float>> in(6, std::vector<float>(n, 0.0f));
  // Each sample differs from its neighbours, so a shifted or repeated one shows. The largest, 36 /
  // 64 = 0.5625, stays clear of the limit, and opposite signs tell left from right.
  for (uint32_t i = 0; i < n; ++i) {
    in[0][i] = float(i) / 64.0f;
    in[1][i] = -float(i) / 64.0f;
  }
  std::vector<float> l(n), r(n), zero(n, 0.0f);
  std::vector<const float*> in_p;
  for (auto& v : in) in_p.push_back(v.data());
  float* out_p[2] = {l.data(), r.data()};
  audio_monitor_process(p, out_p, in_p.data(), n, 0, zero.data(), 1.0f);
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(l[i], float(i) / 64.0f);
    // At i = 0 the expected value is -0.0, which compares equal to 0.0, so the sign of zero does
    // not matter.
    EXPECT_EQ(r[i], -float(i) / 64.0f);
  }
}

}  // namespace
