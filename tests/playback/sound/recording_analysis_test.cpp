// The analysis the sound-server tests rely on, on recordings made here: clean tones pass,
// and each fault a sound chain can make (silence from a starved device, lost, repeated or
// corrupted samples, swapped channels, a wrong speed) is seen for what it is.
#include "recording_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pelmo::testing {
namespace {

constexpr double kRate = 48000;
constexpr double kLeftHz = 1000, kLeftAmp = 0.5, kRightHz = 440, kRightAmp = 0.25;

// Two seconds of the two tones, with `edit` applied to the interleaved samples.
StereoRecording tones(const std::function<void(std::vector<float>&)>& edit = {}) {
  std::vector<float> x;
  for (int i = 0; i < 2 * 48000; ++i) {
    x.push_back(float(kLeftAmp * std::sin(2 * M_PI * kLeftHz * i / kRate)));
    x.push_back(float(kRightAmp * std::sin(2 * M_PI * kRightHz * i / kRate + 1.0)));
  }
  if (edit) edit(x);
  return deinterleave_stereo(x);
}

ContinuityReport check(const StereoRecording& rec) {
  return check_continuity(rec, {1000, rec.size() - 1000}, kLeftHz, kRightHz, {});
}

TEST(RecordingAnalysis, CleanTonesHaveTheirFrequencyLevelAndNoBreak) {
  const StereoRecording rec = tones();
  const SampleRange all{0, rec.size()};
  EXPECT_NEAR(tone_power(rec.left, all, kLeftHz, kRate), kLeftAmp * kLeftAmp / 4, 1e-3);
  EXPECT_NEAR(tone_power(rec.right, all, kRightHz, kRate), kRightAmp * kRightAmp / 4, 1e-3);
  EXPECT_LT(tone_power(rec.left, all, kRightHz, kRate), 1e-6);
  // A tone 1 % off (a wrong resampling ratio) is far from its expected power.
  EXPECT_LT(tone_power(rec.left, all, kLeftHz * 1.01, kRate), 0.01 * kLeftAmp * kLeftAmp / 4);
  EXPECT_NEAR(sine_amplitude(rec.left, all), kLeftAmp, 1e-3);
  EXPECT_NEAR(sine_amplitude(rec.right, all), kRightAmp, 1e-3);
  const ContinuityReport r = check(rec);
  EXPECT_TRUE(r.breaks.empty()) << r.describe(kRate);
  EXPECT_TRUE(r.gaps.empty());
  EXPECT_LE(r.left_largest_step, tone_max_step(kLeftHz, kLeftAmp, kRate) * 1.0001);
  EXPECT_LE(r.right_largest_step, tone_max_step(kRightHz, kRightAmp, kRate) * 1.0001);
  EXPECT_EQ(audible_range(rec).begin, 0u);
}

TEST(RecordingAnalysis, SilenceFromAStarvedDeviceIsAGapNotALoss) {
  // 30 ms of silence inserted at 1 s; the tones then go on where they were.
  const StereoRecording rec = tones([](std::vector<float>& x) { x.insert(x.begin() + 96000, 2 * 1440, 0.0f); });
  const ContinuityReport r = check(rec);
  ASSERT_EQ(r.gaps.size(), 1u) << r.describe(kRate);
  EXPECT_NEAR(double(r.gaps[0].begin), 48000, 2);
  EXPECT_NEAR(double(r.longest_gap()), 1440, 2);
  EXPECT_FALSE(r.breaks.empty());
  EXPECT_EQ(r.breaks_without_silence(), 0u) << r.describe(kRate);
}

struct Fault {
  const char* name;
  std::function<void(std::vector<float>&)> edit;
};

class RecordingAnalysisFault : public ::testing::TestWithParam<Fault> {};

TEST_P(RecordingAnalysisFault, IsABreakWithoutSilence) {
  const ContinuityReport r = check(tones(GetParam().edit));
  EXPECT_TRUE(r.gaps.empty()) << r.describe(kRate);
  EXPECT_GE(r.breaks_without_silence(), 1u) << r.describe(kRate);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RecordingAnalysisFault,
    ::testing::Values(
        // One stereo sample lost near the left tone's peak, where its raw step is smallest.
        Fault{"OneSampleLost", [](std::vector<float>& x) { x.erase(x.begin() + 2 * 48012, x.begin() + 2 * 48013); }},
        Fault{"PeriodLost", [](std::vector<float>& x) { x.erase(x.begin() + 96000, x.begin() + 96000 + 2 * 480); }},
        Fault{"BlockRepeated",
              [](std::vector<float>& x) {
                std::vector<float> block(x.begin() + 96000, x.begin() + 96000 + 2 * 333);
                x.insert(x.begin() + 96000 + 2 * 333, block.begin(), block.end());
              }},
        Fault{"OneSampleCorrupted", [](std::vector<float>& x) { x[2 * 50000 + 1] += 0.05f; }},
        Fault{"ChannelsSwappedFromHere",
              [](std::vector<float>& x) {
                for (size_t i = 96000; i + 1 < x.size(); i += 2) std::swap(x[i], x[i + 1]);
              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingAnalysis, BeepOnsetIsFoundToTheSampleAndALoneClickIsNot) {
  constexpr size_t kBeepAt = 60000, kBeepLength = 1920;
  const StereoRecording rec = tones([](std::vector<float>& x) {
    x[2 * 30000] += 0.3f;  // a click before the beep
    for (size_t i = 0; i < kBeepLength; ++i) {
      const float b = float(0.2 * std::sin(2 * M_PI * 6000 * double(i) / kRate));
      x[2 * (kBeepAt + i)] += b;
      x[2 * (kBeepAt + i) + 1] += b;
    }
  });
  for (auto [channel, hz] : {std::pair{&rec.left, kLeftHz}, std::pair{&rec.right, kRightHz}}) {
    const size_t onset = beep_onset(tone_residual(*channel, hz, kRate), {0, rec.size()}, 0.02f, kBeepLength / 2);
    ASSERT_NE(onset, std::string::npos);
    EXPECT_NEAR(double(onset), double(kBeepAt), 2);
  }
  // The beep's own samples are left out of the continuity check by the caller.
  const ContinuityReport r = check_continuity(rec, {1000, rec.size() - 1000}, kLeftHz, kRightHz,
                                              {{kBeepAt - 48, kBeepAt + kBeepLength + 48}});
  ASSERT_EQ(r.breaks.size(), 1u) << r.describe(kRate);
  EXPECT_NEAR(double(r.breaks[0].at), 30000, 2);
}

}  // namespace
}  // namespace pelmo::testing
