#include "processing/audio/audio_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr float kBig = 16777216.0f;  // 2^24: adding 1 to it is lost, adding 2 is not

struct Mapper {
  AudioMappingProcessParams params;
  Mapper() { audio_mapping_params_init(params); }
  ~Mapper() { audio_mapping_params_free(params); }
};

std::vector<uint32_t> inputs_of(const MappingCh& ch) {
  return std::vector<uint32_t>(ch.inputs, ch.inputs + ch.count);
}

TEST(AudioMapping, RoutingTableListsInputsInAscendingOrder) {
  Mapper m;
  // Input 1 feeds outputs 0 and 2; input 2 shares bit 2 with input 1; bit 64 + k wraps to k.
  const uint64_t masks[] = {0x1, 0x5, 0x4, 0x1};
  audio_mapping_params_setup(m.params, 4, 4, masks);
  EXPECT_EQ(m.params.nb_tracks_in, 4u);
  EXPECT_EQ(m.params.nb_tracks_out, 4u);
  EXPECT_EQ(inputs_of(m.params.channel_map[0]), (std::vector<uint32_t>{0, 1, 3}));
  EXPECT_EQ(inputs_of(m.params.channel_map[1]), (std::vector<uint32_t>{}));
  EXPECT_EQ(inputs_of(m.params.channel_map[2]), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(inputs_of(m.params.channel_map[3]), (std::vector<uint32_t>{}));
  // Unused entries stay 0.
  EXPECT_EQ(m.params.channel_map[2].inputs[2], 0u);
  EXPECT_EQ(m.params.channel_map[2].inputs[3], 0u);
}

TEST(AudioMapping, OutputBitsAreTakenModulo64) {
  Mapper m;
  const uint64_t masks[] = {0x2, 0x1};
  audio_mapping_params_setup(m.params, 2, 66, masks);
  EXPECT_EQ(inputs_of(m.params.channel_map[64]), (std::vector<uint32_t>{1}));
  EXPECT_EQ(inputs_of(m.params.channel_map[65]), (std::vector<uint32_t>{0}));
}

TEST(AudioMapping, SetupRefusesZeroCountsAndAllocatesNothing) {
  Mapper m;
  const uint64_t masks[] = {1};
  for (auto [in, out] : {std::pair{1u, 0u}, std::pair{0u, 1u}}) {
    try {
      audio_mapping_params_setup(m.params, in, out, masks);
      FAIL() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Invalid tracks count In,out (0)");
    }
    EXPECT_EQ(m.params.channel_map, nullptr);
  }
  MappingCh ch{};
  EXPECT_THROW(
      {
        try {
          mapping_ch_alloc(ch, 0);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Invalid track in (0)");
          throw;
        }
      },
      std::runtime_error);
  mapping_ch_alloc(ch, 3);
  EXPECT_EQ(ch.count, 3u);
  EXPECT_EQ(ch.inputs[0] | ch.inputs[1] | ch.inputs[2], 0u);
  delete[] ch.inputs;
}

TEST(AudioMapping, FreeTwiceIsHarmless) {
  Mapper m;
  const uint64_t masks[] = {1, 1};
  audio_mapping_params_setup(m.params, 2, 1, masks);
  audio_mapping_params_free(m.params);
  EXPECT_EQ(m.params.channel_map, nullptr);
  audio_mapping_params_free(m.params);
}

// Runs the mixer over `in` (one vector per input plane) and returns the output planes,
// which start filled with NaN so an unwritten sample shows.
std::vector<std::vector<float>> run(const std::vector<uint64_t>& masks, uint32_t nb_out,
                                    const std::vector<std::vector<float>>& in) {
  Mapper m;
  audio_mapping_params_setup(m.params, uint32_t(masks.size()), nb_out, masks.data());
  const size_t n = in[0].size();
  std::vector<std::vector<float>> out(nb_out,
                                      std::vector<float>(n, std::numeric_limits<float>::quiet_NaN()));
  std::vector<const float*> in_p;
  for (const auto& p : in) in_p.push_back(p.data());
  std::vector<float*> out_p;
  for (auto& p : out) out_p.push_back(p.data());
  audio_mapping_process(m.params, out_p.data(), in_p.data(), n);
  return out;
}

// Per sample, the input values (by input index) and the sum expected in output 0.
struct SumCase {
  const char* name;
  std::vector<float> values;
  float expected;
};

TEST(AudioMapping, SumsRunLeftToRightInAscendingInputOrder) {
  const SumCase cases[] = {
      // 5 inputs: one 4-input sum, then one 2-input sum.
      {"5: big first", {kBig, 1, 1, 1, 1}, kBig},
      {"5: big last", {1, 1, 1, 1, kBig}, kBig + 4},
      {"5: big second", {1, kBig, 1, 1, 1}, kBig},
      {"5: cancel then add", {kBig, -kBig, 1, 1, 1}, 3},
      // 7 inputs: one 4-input sum, then a 4-input sum of the output and the last three.
      {"7: big first", {kBig, 1, 1, 1, 1, 1, 1}, kBig},
      {"7: big last", {1, 1, 1, 1, 1, 1, kBig}, kBig + 6},
      {"7: big fifth", {1, 1, 1, 1, kBig, 1, 1}, kBig + 4},
      {"6 inputs", {1, 1, 1, 1, 1, kBig}, kBig + 4},
      {"3 inputs", {kBig, 1, 1}, kBig},
      {"2 inputs", {0.1f, 0.2f}, 0.1f + 0.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<float>> in;
    for (float v : c.values) in.push_back(std::vector<float>(3, v));
    std::vector<uint64_t> masks(c.values.size(), 1);
    const auto out = run(masks, 1, in);
    for (float v : out[0]) EXPECT_EQ(v, c.expected);
  }
}

TEST(AudioMapping, InputsInterleavedWithOthersKeepTheirOrder) {
  // Output 1 takes inputs 1, 3, 4, 6, 7 (in that order); output 0 takes 0 and 2.
  std::vector<std::vector<float>> in = {{10}, {1}, {20}, {1}, {1}, {99}, {1}, {kBig}};
  const std::vector<uint64_t> masks = {1, 2, 1, 2, 2, 0, 2, 2};
  const auto out = run(masks, 3, in);
  EXPECT_EQ(out[0][0], 30.0f);
  EXPECT_EQ(out[1][0], kBig + 4);
  EXPECT_EQ(out[2][0], 0.0f);  // fed by nothing: zeros, not left untouched
}

TEST(AudioMapping, OneInputIsCopiedAndSumsAreNotClamped) {
  std::vector<std::vector<float>> in = {{0.75f, -3.0f, 1e30f}, {0.75f, -3.0f, 1e30f}};
  const auto out = run({3, 1}, 2, in);
  EXPECT_EQ(out[0], (std::vector<float>{1.5f, -6.0f, 2e30f}));
  EXPECT_EQ(out[1], (std::vector<float>{0.75f, -3.0f, 1e30f}));
}

}  // namespace
