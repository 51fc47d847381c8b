/*
 * Checks the conversion of planar float channels to PCM bytes, first against exact expected bytes
 * and then by reading the bytes back through the opposite converter. In each test a descriptor
 * configures the parameter block, which then drives the conversion of caller-owned buffers. The
 * byte tables pin down scale, rounding, limits and byte order, which a round trip alone could miss
 * if both directions shared the same mistake. The round trips cover whole signals and extreme
 * values in several channels.
 */
#include "processing/audio/audio_conv_from_planar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/audio/audio_track_data.h"
#include "processing/audio/audio_conv_to_planar.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rate is fixed because the expected bytes do not depend on it; setup only refuses a rate of
// zero.
AudioTrackDescriptor descriptor(AudioPcmDescriptor id, uint32_t channels, bool planar) {
  AudioTrackDescriptor d{};
  audio_track_descriptor_set(d, id, channels, 48000, planar ? 1 : 0);
  return d;
}

// Writes `in` as one planar channel.
Bytes write_mono(AudioPcmDescriptor id, const std::vector<float>& in) {
  AudioProcessFromPlanarParams w{};
  audio_conv_from_planar_setup(w, descriptor(id, 1, false));
  // The extra last byte is a guard: it must still be 0xEE after the conversion, and is then
  // dropped so that callers compare sample bytes only.
  Bytes out(in.size() * audio_pcm_descriptor_bytes_per_sample(id) + 1, 0xEE);
  uint8_t* o[1] = {out.data()};
  const float* i[1] = {in.data()};
  audio_conv_from_planar_process(w, o, i, in.size());
  EXPECT_EQ(out.back(), 0xEE) << "wrote past the block";
  out.pop_back();
  return out;
}

// One input sample and its encoding, with the bytes in the order they lie in memory.
struct WriteCase {
  AudioPcmDescriptor id;
  float value;
  Bytes expected;
};

// The expected values fix a scale for each format. U8 is v * 127 + 127, so 0 gives 127, 1 gives
// 254, and 2 would give 381 and is limited to 255. S16 multiplies by 32767, so -1 gives -32767
// (0x8001), and only input below that, such as -1.5, reaches -32768 (0x8000). S24 follows the same
// pattern with 8388607. S32 differs: -1 already gives the lowest integer, and 1 is limited to the
// highest.
TEST(AudioConvFromPlanar, EveryFormatWritesTheExpectedBytes) {
  const WriteCase cases[] = {
      {AUDIO_PCM_U8, -1.0f, {0x00}},
      {AUDIO_PCM_U8, 0.0f, {0x7F}},
      {AUDIO_PCM_U8, 1.0f, {0xFE}},
      {AUDIO_PCM_U8, 2.0f, {0xFF}},
      {AUDIO_PCM_U8, 0.5f, {0xBF}},  // 190.5 rounds away from zero
      {AUDIO_PCM_U8, -5.0f, {0x00}},
      {AUDIO_PCM_S16_LE, 1.0f, {0xFF, 0x7F}},
      {AUDIO_PCM_S16_LE, -1.0f, {0x01, 0x80}},
      {AUDIO_PCM_S16_LE, -1.5f, {0x00, 0x80}},
      {AUDIO_PCM_S16_LE, 0.5f, {0x00, 0x40}},    // 16383.5 -> 16384
      {AUDIO_PCM_S16_LE, -0.5f, {0x00, 0xC0}},   // -16383.5 -> -16384
      {AUDIO_PCM_S16_LE, 1.0f / 32767.0f * 0.49f, {0x00, 0x00}},
      {AUDIO_PCM_S16_BE, 1.0f, {0x7F, 0xFF}},
      {AUDIO_PCM_S16_BE, -1.0f, {0x80, 0x01}},
      {AUDIO_PCM_S16_BE, -1.5f, {0x80, 0x00}},
      {AUDIO_PCM_S24_LE, 1.0f, {0xFF, 0xFF, 0x7F}},
      {AUDIO_PCM_S24_LE, -1.0f, {0x01, 0x00, 0x80}},
      {AUDIO_PCM_S24_LE, -3.0f, {0x00, 0x00, 0x80}},
      {AUDIO_PCM_S24_BE, 1.0f, {0x7F, 0xFF, 0xFF}},
      {AUDIO_PCM_S24_BE, -1.0f, {0x80, 0x00, 0x01}},
      {AUDIO_PCM_S24_BE, 0.25f, {0x20, 0x00, 0x00}},  // 2097151.75 -> 2097152
      {AUDIO_PCM_S32_LE, 1.0f, {0xFF, 0xFF, 0xFF, 0x7F}},
      {AUDIO_PCM_S32_LE, -1.0f, {0x00, 0x00, 0x00, 0x80}},
      {AUDIO_PCM_S32_LE, -5.0f, {0x00, 0x00, 0x00, 0x80}},
      {AUDIO_PCM_S32_LE, 0.5f, {0x00, 0x00, 0x00, 0x40}},
      {AUDIO_PCM_S32_BE, 1.0f, {0x7F, 0xFF, 0xFF, 0xFF}},
      {AUDIO_PCM_S32_BE, -1.0f, {0x80, 0x00, 0x00, 0x00}},
      {AUDIO_PCM_S32_BE, -0.25f, {0xE0, 0x00, 0x00, 0x00}},
      {AUDIO_PCM_F32_LE, 1.5f, {0x00, 0x00, 0xC0, 0x3F}},
      {AUDIO_PCM_F32_BE, 1.5f, {0x3F, 0xC0, 0x00, 0x00}},
      {AUDIO_PCM_F32_BE, -2.0f, {0xC0, 0x00, 0x00, 0x00}},
      {AUDIO_PCM_F64_LE, 1.0f, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {AUDIO_PCM_F64_BE, 1.0f, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {AUDIO_PCM_F64_BE, -0.5f, {0xBF, 0xE0, 0, 0, 0, 0, 0, 0}},
      // Values no integer holds: limited, never undefined.
      {AUDIO_PCM_U8, kInf, {0xFF}},
      {AUDIO_PCM_U8, -kInf, {0x00}},
      {AUDIO_PCM_S16_LE, 1e30f, {0xFF, 0x7F}},
      {AUDIO_PCM_S16_BE, -kInf, {0x80, 0x00}},
      {AUDIO_PCM_S24_LE, kInf, {0xFF, 0xFF, 0x7F}},
      {AUDIO_PCM_S24_BE, -1e30f, {0x80, 0x00, 0x00}},
      {AUDIO_PCM_S32_LE, kInf, {0xFF, 0xFF, 0xFF, 0x7F}},
      {AUDIO_PCM_S32_LE, 1e30f, {0xFF, 0xFF, 0xFF, 0x7F}},
      {AUDIO_PCM_S32_BE, -kInf, {0x80, 0x00, 0x00, 0x00}},
      {AUDIO_PCM_F32_LE, kInf, {0x00, 0x00, 0x80, 0x7F}},  // float outputs are not limited
      // NaN writes the zero level in every format.
      {AUDIO_PCM_U8, kNaN, {0x7F}},
      {AUDIO_PCM_S16_LE, kNaN, {0x00, 0x00}},
      {AUDIO_PCM_S16_BE, kNaN, {0x00, 0x00}},
      {AUDIO_PCM_S16_BE, -kNaN, {0x00, 0x00}},
      {AUDIO_PCM_S24_LE, kNaN, {0x00, 0x00, 0x00}},
      {AUDIO_PCM_S24_BE, kNaN, {0x00, 0x00, 0x00}},
      {AUDIO_PCM_S32_LE, kNaN, {0x00, 0x00, 0x00, 0x00}},
      {AUDIO_PCM_S32_BE, kNaN, {0x00, 0x00, 0x00, 0x00}},
      {AUDIO_PCM_F32_LE, kNaN, {0x00, 0x00, 0x00, 0x00}},
      {AUDIO_PCM_F64_BE, kNaN, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(audio_pcm_descriptor_name(c.id)) + " of " + std::to_string(c.value));
    EXPECT_EQ(write_mono(c.id, {c.value}), c.expected);
  }
}

// Every channel carries different samples, so a swapped channel or a wrong stride changes the
// bytes. The same parameter block is set up three times, so each setup must fully replace the
// layout chosen before it.
TEST(AudioConvFromPlanar, InterleavedOutputTakesChannelsInTurn) {
  const std::vector<float> l = {0.5f, -0.5f}, r = {0.25f, 1.0f}, c = {-1.0f, 0.0f};
  AudioProcessFromPlanarParams w{};
  audio_conv_from_planar_setup(w, descriptor(AUDIO_PCM_S16_BE, 2, false));
  EXPECT_EQ(w.is_planar, 0);
  Bytes out(8);
  uint8_t* o[1] = {out.data()};
  const float* in2[2] = {l.data(), r.data()};
  audio_conv_from_planar_process(w, o, in2, 2);
  EXPECT_EQ(out, (Bytes{0x40, 0x00, 0x20, 0x00, 0xC0, 0x00, 0x7F, 0xFF}));  // L0 R0 L1 R1

  // Worked in U8 for the first frame: 0.5 gives 190.5, rounded to 191; 0.25 gives 158.75, rounded
  // to 159; -1 gives 0. The second frame gives 64, 254 and 127 in the same way.
  audio_conv_from_planar_setup(w, descriptor(AUDIO_PCM_U8, 3, false));
  Bytes out3(6);
  o[0] = out3.data();
  const float* in3[3] = {l.data(), r.data(), c.data()};
  audio_conv_from_planar_process(w, o, in3, 2);
  EXPECT_EQ(out3, (Bytes{191, 159, 0, 64, 254, 127}));

  // Planar output takes one destination pointer per channel instead of a single one, and each
  // block holds only its own channel: 0.5 and -0.5 in the first, 0.25 and 1 in the second.
  audio_conv_from_planar_setup(w, descriptor(AUDIO_PCM_S16_LE, 2, true));
  Bytes p0(4), p1(4);
  uint8_t* op[2] = {p0.data(), p1.data()};
  audio_conv_from_planar_process(w, op, in2, 2);
  EXPECT_EQ(p0, (Bytes{0x00, 0x40, 0x00, 0xC0}));
  EXPECT_EQ(p1, (Bytes{0x00, 0x20, 0xFF, 0x7F}));
}

// A zero channel count or rate is refused even with a supported format. The cases with id 11 have
// valid counts and rates, so they get as far as the choice of a writer, where the message depends
// on the layout: mono, stereo and planar end in "p", six interleaved channels in "gen".
TEST(AudioConvFromPlanar, SetupRefusesBadParameters) {
  struct Case {
    AudioPcmDescriptor id;
    uint32_t channels;
    uint32_t rate;
    uint8_t planar;
    const char* text;
  };
  const Case cases[] = {
      {AUDIO_PCM_S16_LE, 0, 48000, 0, "invalid dest audio params"},
      {AUDIO_PCM_S16_LE, 2, 0, 0, "invalid dest audio params"},
      {11, 1, 48000, 0, "Unsupported pcm codec p"},
      {11, 4, 48000, 1, "Unsupported pcm codec p"},
      {11, 2, 48000, 0, "Unsupported pcm codec p"},
      {11, 6, 48000, 0, "Unsupported pcm codec gen"},
  };
  for (const auto& c : cases) {
    // Filled in directly rather than through descriptor(), so the bad values reach setup exactly
    // as listed.
    AudioTrackDescriptor d{c.id, c.planar, c.channels, c.rate, 2, 2 * c.rate};
    AudioProcessFromPlanarParams w{};
    try {
      audio_conv_from_planar_setup(w, d);
      // Reached only when setup accepts the parameters, which is the failure being looked for.
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

// Float -> PCM -> float for every format, through stereo interleaved output and input:
// back within one step of the format (exact for float formats).
TEST(AudioConvFromPlanar, EveryFormatRoundTrips) {
  constexpr uint32_t n = 403;
  std::vector<float> l(n), r(n);
  // The left ramp includes both ends, -1 at i = 0 and 1 at i = 402, and passes through 0 at i =
  // 201. The right channel is an unrelated sine, so mixed-up channels cannot pass.
  for (uint32_t i = 0; i < n; ++i) {
    l[i] = -1.0f + 2.0f * float(i) / float(n - 1);
    r[i] = std::sin(float(i) * 0.37f) * 0.999f;
  }
  // Largest allowed error for a format, in float units. For U8 the writer centres on 127 and the
  // reader on 128: 1.0 is written as 254 and read as 126 / 128, already 2 / 128 off, and rounding
  // adds up to half a step, hence 2.5 / 128. Float formats must come back exactly.
  struct Step {
    AudioPcmDescriptor id;
    double step;
  };
  const Step steps[] = {
      {AUDIO_PCM_U8, 2.5 / 128},         {AUDIO_PCM_S16_LE, 1.5 / 32768},
      {AUDIO_PCM_S16_BE, 1.5 / 32768},   {AUDIO_PCM_S24_LE, 1.5 / 8388608},
      {AUDIO_PCM_S24_BE, 1.5 / 8388608}, {AUDIO_PCM_S32_LE, 1.0 / 16777216},
      {AUDIO_PCM_S32_BE, 1.0 / 16777216}, {AUDIO_PCM_F32_LE, 0},
      {AUDIO_PCM_F32_BE, 0},             {AUDIO_PCM_F64_LE, 0},
      {AUDIO_PCM_F64_BE, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(audio_pcm_descriptor_name(s.id));
    AudioProcessFromPlanarParams w{};
    audio_conv_from_planar_setup(w, descriptor(s.id, 2, false));
    Bytes pcm(size_t{n} * 2 * audio_pcm_descriptor_bytes_per_sample(s.id));
    uint8_t* o[1] = {pcm.data()};
    const float* in[2] = {l.data(), r.data()};
    audio_conv_from_planar_process(w, o, in, n);

    AudioProcessToPlanarParams c;
    audio_conv_to_planar_init(c);
    AudioTrackDescriptor d{};
    // The rate is set to n, so the one second read back below is exactly the n samples written.
    audio_track_descriptor_set(d, s.id, 2, n, 0);
    audio_conv_to_planar_setup(c, d, 0, n, 1, 1);
    std::vector<float> bl(n), br(n);
    float* back[2] = {bl.data(), br.data()};
    const uint8_t* pin[1] = {pcm.data()};
    audio_conv_to_planar_process_seconds(&c, back, pin, 1);
    audio_conv_to_planar_free(c);
    // A failed ASSERT leaves the whole test, so one broken format reports a single sample instead
    // of hundreds, and the formats after it are not tried.
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_NEAR(bl[i], l[i], s.step) << i;
      ASSERT_NEAR(br[i], r[i], s.step) << i;
    }
  }
}

}  // namespace

namespace {

// Values no integer format holds, through every writer and back: limited, NaN as silence,
// and no undefined conversion on the way (the sanitizer build runs this too).
TEST(AudioConvFromPlanar, ExtremeValuesAreLimitedInEveryFormat) {
  const std::vector<float> v = {kNaN, -kNaN, kInf, -kInf, 1e30f, -1e30f, 1.0000001f, -1.0000001f};
  // Float outputs are written without limiting, so for them the reader has to bring infinity and
  // 1e30 back to 1. NaN is already replaced by the zero level when written.
  const std::vector<float> want = {0, 0, 1, -1, 1, -1, 1, -1};
  const uint32_t n = uint32_t(v.size());
  for (AudioPcmDescriptor id = 0; id <= AUDIO_PCM_LAST; ++id) {
    SCOPED_TRACE(audio_pcm_descriptor_name(id));
    // Relies on the ids of the float formats following those of all integer formats.
    const bool is_float = id >= AUDIO_PCM_F32_LE;
    AudioProcessFromPlanarParams w{};
    audio_conv_from_planar_setup(w, descriptor(id, 3, false));
    Bytes pcm(size_t{n} * 3 * audio_pcm_descriptor_bytes_per_sample(id));
    uint8_t* o[1] = {pcm.data()};
    const float* in[3] = {v.data(), v.data(), v.data()};
    audio_conv_from_planar_process(w, o, in, n);

    AudioProcessToPlanarParams c;
    audio_conv_to_planar_init(c);
    AudioTrackDescriptor d{};
    audio_track_descriptor_set(d, id, 3, n, 0);
    audio_conv_to_planar_setup(c, d, 0, n, 1, 1);
    std::vector<std::vector<float>> back(3, std::vector<float>(n));
    float* b[3] = {back[0].data(), back[1].data(), back[2].data()};
    const uint8_t* pin[1] = {pcm.data()};
    audio_conv_to_planar_process_seconds(&c, b, pin, 1);
    audio_conv_to_planar_free(c);
    // The U8 tolerance is just enough for 1.0000001, which is written as 254 and reads back as 126
    // / 128, 1 / 64 below the wanted 1.
    for (uint32_t i = 0; i < n; ++i) {
      // U8 has no exact zero level (127 reads as -1/128); integers read back within a step.
      const double tol = id == AUDIO_PCM_U8 ? 1.0 / 64 : is_float ? 0 : 1e-4;
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(back[ch][i], want[i], tol) << "value " << i;
    }
  }
}

}  // namespace
