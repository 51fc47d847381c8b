/*
 * Checks the conversion of packed or planar PCM bytes to float planes, mostly by exact comparison
 * with values worked out by hand. The byte helpers build samples, descriptor() describes them, and
 * Converter holds the parameters from init to free. convert() joins these into one run at equal
 * rates for the tests on sample values, channel order and frame averaging. The other tests call
 * setup, process and the buffer functions directly, because they look at state, error texts or
 * planar input.
 */
#include "processing/audio/audio_conv_to_planar.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/audio/audio_track_data.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Shifts work on the value, not on memory, so the low byte comes first on a host of either byte
// order. 1.5f has the bits 0x3FC00000, and f32le gives 00 00 C0 3F.
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes f32le(float v) { return le32(std::bit_cast<uint32_t>(v)); }
Bytes f32be(float v) { return be32(std::bit_cast<uint32_t>(v)); }
// Joins two le32 results, low word first. f64be has to swap the halves as well as use be32, or the
// sign and exponent would land in the second half.
Bytes f64le(double v) {
  const uint64_t u = std::bit_cast<uint64_t>(v);
  Bytes b = le32(uint32_t(u)), hi = le32(uint32_t(u >> 32));
  b.insert(b.end(), hi.begin(), hi.end());
  return b;
}
Bytes f64be(double v) {
  const uint64_t u = std::bit_cast<uint64_t>(v);
  Bytes b = be32(uint32_t(u >> 32)), lo = be32(uint32_t(u));
  b.insert(b.end(), lo.begin(), lo.end());
  return b;
}

AudioTrackDescriptor descriptor(AudioPcmDescriptor id, uint32_t channels, uint32_t rate,
                                bool planar) {
  AudioTrackDescriptor d{};
  audio_track_descriptor_set(d, id, channels, rate, planar ? 1 : 0);
  return d;
}

// Ties init and free to a scope, so the buffers are released even when an exception leaves the
// test. Do not copy it: p holds raw pointers that both destructors would free. Free also has to
// accept parameters whose setup threw.
struct Converter {
  AudioProcessToPlanarParams p;
  Converter() { audio_conv_to_planar_init(p); }
  ~Converter() { audio_conv_to_planar_free(p); }
};

// Reads interleaved (or one-channel) samples `in` of `channels` channels through a converter
// at equal rates: n output samples per channel, one "second" of n samples.
std::vector<std::vector<float>> convert(AudioPcmDescriptor id, uint32_t channels, uint32_t n,
                                        const Bytes& in, int32_t coeff = 1) {
  Converter c;
  // Passing n as both input and output rate makes the ratio 1, so no resampler alters the values
  // and one second is n output samples. With coeff 2, `in` must hold 2 x n frames, because two
  // frames make one output sample.
  audio_conv_to_planar_setup(c.p, descriptor(id, channels, n, false), 0, n, coeff, 1);
  // Each plane has one float more than the block. -7 is far outside the range of about -1 to 1
  // expected here, so a write past sample n - 1 shows.
  std::vector<std::vector<float>> out(channels, std::vector<float>(n + 1, -7.0f));
  std::vector<float*> out_p;
  for (auto& v : out) out_p.push_back(v.data());
  const uint8_t* in_p[1] = {in.data()};
  audio_conv_to_planar_process_seconds(&c.p, out_p.data(), in_p, 1);
  for (auto& v : out) {
    EXPECT_EQ(v.back(), -7.0f) << "wrote past the block";
    v.pop_back();
  }
  return out;
}

struct ReadCase {
  AudioPcmDescriptor id;
  Bytes bytes;  // one sample
  float expected;
};

TEST(AudioConvToPlanar, EveryFormatReadsTheExpectedValues) {
  // U8 reads as (byte - 128) / 128, so 0xFF gives 127 / 128 = 0.9921875, and S16 divides by 32768.
  // S24 divides by 8388607: its maximum is exactly 1, while 0x800000 gives -8388608 / 8388607,
  // just below -1, and is not clamped. S32 divides by 2^31, so 0x100 gives 2^-23 and the maximum
  // rounds up to 1.0f. Float formats are clamped to -1..1, and NaN becomes 0.
  const ReadCase cases[] = {
      {AUDIO_PCM_U8, {0x00}, -1.0f},
      {AUDIO_PCM_U8, {0x80}, 0.0f},
      {AUDIO_PCM_U8, {0xFF}, 0.9921875f},
      {AUDIO_PCM_U8, {0x81}, 0.0078125f},
      {AUDIO_PCM_S16_LE, {0x00, 0x80}, -1.0f},
      {AUDIO_PCM_S16_LE, {0xFF, 0x7F}, 0.999969482421875f},
      {AUDIO_PCM_S16_LE, {0x01, 0x00}, 3.0517578125e-05f},
      {AUDIO_PCM_S16_BE, {0x80, 0x00}, -1.0f},
      {AUDIO_PCM_S16_BE, {0x7F, 0xFF}, 0.999969482421875f},
      {AUDIO_PCM_S16_BE, {0xFF, 0xFF}, -3.0517578125e-05f},
      {AUDIO_PCM_S24_LE, {0x00, 0x00, 0x80}, -1.0000001192092896f},
      {AUDIO_PCM_S24_LE, {0xFF, 0xFF, 0x7F}, 1.0f},
      {AUDIO_PCM_S24_LE, {0x01, 0x00, 0x00}, 1.1920930376163597e-07f},
      {AUDIO_PCM_S24_LE, {0x00, 0x00, 0x40}, 0.50000006f},
      {AUDIO_PCM_S24_BE, {0x80, 0x00, 0x00}, -1.0000001192092896f},
      {AUDIO_PCM_S24_BE, {0x7F, 0xFF, 0xFF}, 1.0f},
      {AUDIO_PCM_S24_BE, {0x00, 0x00, 0x01}, 1.1920930376163597e-07f},
      {AUDIO_PCM_S32_LE, {0xFF, 0xFF, 0xFF, 0x7F}, 1.0f},
      {AUDIO_PCM_S32_LE, {0x00, 0x00, 0x00, 0x80}, -1.0f},
      {AUDIO_PCM_S32_LE, {0x00, 0x01, 0x00, 0x00}, 1.1920928955078125e-07f},
      {AUDIO_PCM_S32_BE, {0x7F, 0xFF, 0xFF, 0xFF}, 1.0f},
      {AUDIO_PCM_S32_BE, {0x80, 0x00, 0x00, 0x00}, -1.0f},
      {AUDIO_PCM_S32_BE, {0x00, 0x00, 0x01, 0x00}, 1.1920928955078125e-07f},
      {AUDIO_PCM_F32_LE, f32le(1.5f), 1.0f},
      {AUDIO_PCM_F32_LE, f32le(-2.0f), -1.0f},
      {AUDIO_PCM_F32_LE, f32le(-0.3f), -0.3f},
      {AUDIO_PCM_F32_LE, f32le(kNaN), 0.0f},
      {AUDIO_PCM_F32_LE, f32le(kInf), 1.0f},
      {AUDIO_PCM_F32_LE, f32le(-kInf), -1.0f},
      {AUDIO_PCM_F32_LE, f32le(1e30f), 1.0f},
      {AUDIO_PCM_F32_BE, f32be(1.5f), 1.0f},
      {AUDIO_PCM_F32_BE, f32be(0.3f), 0.3f},
      {AUDIO_PCM_F32_BE, f32be(-kNaN), 0.0f},
      {AUDIO_PCM_F64_LE, f64le(0.1), 0.1f},
      {AUDIO_PCM_F64_LE, f64le(-1.0000001), -1.0f},
      {AUDIO_PCM_F64_LE, f64le(1e300), 1.0f},
      {AUDIO_PCM_F64_LE, f64le(-1e30), -1.0f},
      {AUDIO_PCM_F64_LE, f64le(std::numeric_limits<double>::quiet_NaN()), 0.0f},
      {AUDIO_PCM_F64_LE, f64le(-std::numeric_limits<double>::infinity()), -1.0f},
      {AUDIO_PCM_F64_BE, f64be(-0.75), -0.75f},
      {AUDIO_PCM_F64_BE, f64be(2.0), 1.0f},
      {AUDIO_PCM_F64_BE, f64be(std::numeric_limits<double>::infinity()), 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(audio_pcm_descriptor_name(c.id)) + " expecting " +
                 std::to_string(c.expected));
    // The same sample read by the one-plane, the stereo and the multi-channel kernels.
    Bytes mono = c.bytes, stereo, multi;
    // Repeating the sample in each channel lets one expected value serve all of them, but cannot
    // reveal swapped channels; InterleavedChannelsLandInTheirPlanes does that.
    for (int i = 0; i < 2; ++i) stereo.insert(stereo.end(), c.bytes.begin(), c.bytes.end());
    for (int i = 0; i < 3; ++i) multi.insert(multi.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(convert(c.id, 1, 1, mono)[0][0], c.expected);
    for (const auto& ch : convert(c.id, 2, 1, stereo)) EXPECT_EQ(ch[0], c.expected);
    for (const auto& ch : convert(c.id, 3, 1, multi)) EXPECT_EQ(ch[0], c.expected);
  }
}

TEST(AudioConvToPlanar, InterleavedChannelsLandInTheirPlanes) {
  // S16 LE, 3 frames of 3 channels: value = 256 x (10 x frame + channel).
  Bytes in;
  for (int f = 0; f < 3; ++f)
    for (int c = 0; c < 3; ++c) {
      // Each pair of frame and channel has its own value, so a swap shows. Frame 2, channel 1 is
      // 256 x 21 = 5376 = 0x1500, stored as 00 15 and expected as 5376 / 32768 = 0.1640625.
      const uint16_t v = uint16_t(256 * (10 * f + c));
      in.push_back(uint8_t(v));
      in.push_back(uint8_t(v >> 8));
    }
  const auto out = convert(AUDIO_PCM_S16_LE, 3, 3, in);
  for (int c = 0; c < 3; ++c)
    for (int f = 0; f < 3; ++f) EXPECT_EQ(out[c][f], float(256 * (10 * f + c)) / 32768.0f);

  Bytes st = {0x00, 0x40, 0x00, 0xC0, 0x00, 0x20, 0x00, 0xE0};  // L R L R
  const auto s = convert(AUDIO_PCM_S16_LE, 2, 2, st);
  EXPECT_EQ(s[0], (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(s[1], (std::vector<float>{-0.5f, -0.25f}));
}

TEST(AudioConvToPlanar, PlanarInputConvertsEachPlane) {
  Converter c;
  audio_conv_to_planar_setup(c.p, descriptor(AUDIO_PCM_S24_BE, 2, 2, true), 0, 2, 1, 1);
  const Bytes p0 = {0x40, 0x00, 0x00, 0xC0, 0x00, 0x00}, p1 = {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00};
  const uint8_t* in[2] = {p0.data(), p1.data()};
  float o0[2], o1[2];
  float* out[2] = {o0, o1};
  audio_conv_to_planar_process_seconds(&c.p, out, in, 1);
  // 0x400000 is 4194304, and 4194304 / 8388607 lies a little above one half, so plain 0.5f would
  // not match.
  EXPECT_EQ(o0[0], 0.50000006f);
  EXPECT_EQ(o0[1], -0.50000006f);
  EXPECT_EQ(o1[0], 1.0f);
  EXPECT_EQ(o1[1], -1.0000001192092896f);
}

TEST(AudioConvToPlanar, CoefficientTwoAveragesPairsOfFrames) {
  // Stereo S16 LE: L0 R0 L1 R1 L2 R2 L3 R3 gives L (L0 + L1) / 2, (L2 + L3) / 2.
  const Bytes st = {0x00, 0x40, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30,
                    0x00, 0x80, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x7F};
  const auto s = convert(AUDIO_PCM_S16_LE, 2, 2, st, 2);
  EXPECT_EQ(s[0], (std::vector<float>{(0.5f + 0.25f) * 0.5f, (-1.0f + -0.5f) * 0.5f}));
  EXPECT_EQ(s[1], (std::vector<float>{(0.125f + 0.375f) * 0.5f, (0.0f + 0.9921875f) * 0.5f}));

  // 6-channel U8: channel c of output k averages channel c of frames 2k and 2k + 1.
  Bytes six;
  // The f % 2 term makes the steps uneven: frames 0 to 3 add 0, 3, 4 and 7, so averaging other
  // pairs gives other results. The largest value, 128 + 80 + 7 = 215, still fits in a byte.
  for (int f = 0; f < 4; ++f)
    for (int c = 0; c < 6; ++c) six.push_back(uint8_t(128 + 16 * c + 2 * f + (f % 2)));
  const auto m = convert(AUDIO_PCM_U8, 6, 2, six, 2);
  for (int c = 0; c < 6; ++c)
    for (int k = 0; k < 2; ++k) {
      // a is frame 2k and b is frame 2k + 1, which carries the extra 1. For channel 1, sample 0:
      // 16 / 128 = 0.125 and 19 / 128 = 0.1484375, with mean 0.13671875.
      const float a = float(16 * c + 2 * (2 * k)) * 0.0078125f;
      const float b = float(16 * c + 2 * (2 * k + 1) + 1) * 0.0078125f;
      EXPECT_EQ(m[c][k], (a + b) * 0.5f) << "channel " << c << " sample " << k;
    }

  // One channel, F32 (clamped before averaging).
  Bytes f;
  for (float v : {1.5f, 0.5f, -0.25f, -0.75f}) {
    const Bytes b = f32le(v);
    f.insert(f.end(), b.begin(), b.end());
  }
  // 1.5 becomes 1 before the mean with 0.5 is taken, giving 0.75; averaging first would give 1.0.
  EXPECT_EQ(convert(AUDIO_PCM_F32_LE, 1, 2, f, 2)[0], (std::vector<float>{0.75f, -0.5f}));
}

TEST(AudioConvToPlanar, CoefficientOtherThanOneOrTwoIsRefused) {
  Converter c;
  audio_conv_to_planar_setup(c.p, descriptor(AUDIO_PCM_S16_LE, 2, 48000, false), 0, 48000, 1, 1);
  for (int32_t k : {3, -1, -2}) {
    try {
      audio_conv_to_planar_set_coeff_read(c.p, k);
      ADD_FAILURE() << k;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Coeff read not supported");
    }
  }
  // A refused value must leave the earlier coefficient in place, so the check has to come before
  // the store.
  EXPECT_EQ(c.p.coeff_read, 1);
  audio_conv_to_planar_set_coeff_read(c.p, 2);
  EXPECT_EQ(c.p.coeff_read, 2);
}

TEST(AudioConvToPlanar, InitAndEqualRates) {
  Converter c;
  EXPECT_EQ(c.p.channels, 1u);
  EXPECT_EQ(c.p.ratio, 1.0);
  EXPECT_EQ(c.p.coeff_read, 1);
  EXPECT_EQ(c.p.buffers, nullptr);
  EXPECT_EQ(c.p.process, nullptr);

  // The last argument is the number of seconds the buffers are sized for: 48000 x 2 = 96000
  // samples.
  audio_conv_to_planar_setup(c.p, descriptor(AUDIO_PCM_S16_LE, 1, 48000, false), 0, 48000, 1, 2);
  EXPECT_EQ(c.p.ratio, 1.0);
  EXPECT_FALSE(c.p.need_resample);
  EXPECT_EQ(c.p.is_planar, 1);  // one channel is always planar
  EXPECT_EQ(c.p.buffers_nb_samples, 96000u);
  EXPECT_EQ(c.p.resampler.states, nullptr);  // no resampler exists to be called
  EXPECT_EQ(audio_conv_to_planar_lead(c.p), 0u);

  // A second setup on the same converter replaces the results of the first. The ratio is output
  // rate over input rate, while the buffers follow the input rate, 44100 x 1, although the setup
  // before had reached 96000.
  audio_conv_to_planar_setup(c.p, descriptor(AUDIO_PCM_S16_LE, 2, 44100, false), 0, 48000, 1, 1);
  EXPECT_TRUE(c.p.need_resample);
  EXPECT_EQ(c.p.ratio, 48000.0 / 44100.0);
  EXPECT_EQ(c.p.buffers_nb_samples, 44100u);
}

TEST(AudioConvToPlanar, SetupRefusesZeroValues) {
  Converter c;
  testing::internal::CaptureStdout();
  try {
    audio_conv_to_planar_setup(c.p, descriptor(AUDIO_PCM_S16_LE, 2, 44100, false), 0, 48000, 1, 0);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Zero value audio process p f");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERR : Channels : 2 ; Freq : 44100 ; Freq Out ; 48000 ; Coeff Read : 1, Initial sec intern : 0\n");
  EXPECT_THROW(
      audio_conv_to_planar_setup(c.p, descriptor(AUDIO_PCM_S16_LE, 2, 44100, false), 0, 0, 1, 1),
      std::runtime_error);
  testing::internal::CaptureStdout();
  EXPECT_THROW(
      audio_conv_to_planar_setup(c.p, descriptor(AUDIO_PCM_S16_LE, 2, 44100, false), 0, 48000, 0, 1),
      std::runtime_error);
  // googletest holds one stdout capture at a time, and this call ends it. The text is dropped
  // because the first case already compares the logged line.
  testing::internal::GetCapturedStdout();
}

TEST(AudioConvToPlanar, UnknownDescriptorIsRefusedPerLayout) {
  struct Case {
    uint32_t channels;
    uint8_t planar;
    const char* text;
  };
  // Planar tracks are converted one plane at a time, so four planar channels report the mono text,
  // as a single channel does.
  const Case cases[] = {
      {1, 0, "Unsupported pcm codec mono"},
      {4, 1, "Unsupported pcm codec mono"},
      {2, 0, "Unsupported pcm codec stereo"},
      {3, 0, "Unsupported pcm codec multi channels"},
  };
  for (const auto& k : cases) {
    Converter c;
    AudioTrackDescriptor d = descriptor(AUDIO_PCM_S16_LE, k.channels, 48000, k.planar);
    // The id is overwritten after descriptor() has run with a known one, so setup is the only call
    // that meets 11.
    d.descriptor = 11;
    try {
      audio_conv_to_planar_setup(c.p, d, 0, 48000, 1, 1);
      ADD_FAILURE() << k.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), k.text);
    }
  }
}

TEST(AudioConvToPlanar, ProcessChecksItsArguments) {
  Converter c;
  AudioTrackData track{};
  audio_track_data_init(track);
  audio_track_data_set_descriptor(track, AUDIO_PCM_S16_LE, 1, 4, 1);
  audio_track_data_alloc(track, 4);
  const uint8_t s[8] = {0x00, 0x40, 0x00, 0xC0, 0x00, 0x00, 0xFF, 0x7F};
  std::memcpy(track.buffer, s, 8);
  audio_conv_to_planar_setup_from_track(c.p, track, 0, 4, 1, 1);
  float o[4];
  float* out[1] = {o};
  audio_conv_to_planar_process(&c.p, out, &track, 1);
  EXPECT_EQ(std::vector<float>(o, o + 4), (std::vector<float>{0.5f, -0.5f, 0.0f, 0.999969482421875f}));

  // Turns a call into its exception text. "no error" matches none of the expected texts, so a call
  // that returns normally fails its check. Only std::runtime_error is caught.
  const auto text_of = [&](auto fn) {
    try {
      fn();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(text_of([&] { audio_conv_to_planar_process(&c.p, out, &track, 0); }),
            "Invalid sec duration audio process");
  EXPECT_EQ(text_of([&] { audio_conv_to_planar_process(nullptr, out, &track, 1); }), "Invalid params\n");
  EXPECT_EQ(text_of([&] { audio_conv_to_planar_process(&c.p, out, nullptr, 1); }), "Invalid track_in\n");
  EXPECT_EQ(text_of([&] { audio_conv_to_planar_process_seconds(&c.p, out, track.planes, 0); }),
            "Invalid sec duration audio process");
  EXPECT_EQ(text_of([&] { audio_conv_to_planar_process_seconds(nullptr, out, track.planes, 1); }),
            "Invalid params\n");
  audio_track_data_free(track);
}

TEST(AudioConvToPlanar, BuffersOnlyGrow) {
  Converter c;
  audio_conv_to_planar_setup(c.p, descriptor(AUDIO_PCM_S16_LE, 2, 100, true), 0, 200, 1, 1);
  EXPECT_EQ(c.p.buffers_nb_samples, 100u);
  float* first = c.p.buffers[1];
  // A smaller request must keep both the size and the memory, so pointers already taken from
  // buffers stay valid.
  audio_conv_to_planar_alloc_buffers(c.p, 50);
  EXPECT_EQ(c.p.buffers_nb_samples, 100u);
  EXPECT_EQ(c.p.buffers[1], first);
  audio_conv_to_planar_alloc_buffers(c.p, 300);
  EXPECT_EQ(c.p.buffers_nb_samples, 300u);
  audio_conv_to_planar_free(c.p);
  EXPECT_EQ(c.p.buffers, nullptr);
  EXPECT_EQ(c.p.buffers_nb_samples, 0u);
  // Free runs here on a converter already freed, and once more in the destructor, so it has to
  // reset what it releases.
  audio_conv_to_planar_free(c.p);
}

TEST(AudioConvToPlanar, CopyReversedReversesWholeElements) {
  // The order of the three bytes inside an element must survive; a plain byte reversal would start
  // with 3, c, C.
  const Bytes src = {'A', 'a', '1', 'B', 'b', '2', 'C', 'c', '3'};
  Bytes dst(9, 0);
  audio_conv_copy_reversed(dst.data(), src.data(), 3, 3);
  EXPECT_EQ(dst, (Bytes{'C', 'c', '3', 'B', 'b', '2', 'A', 'a', '1'}));
  audio_conv_copy_reversed(dst.data(), src.data(), 0, 3);  // nothing to copy
}

TEST(AudioConvToPlanar, FillSilenceWritesTheSilenceOfTheFormat) {
  Bytes b(16, 0x55);
  // U8 silence is 0x80, the byte that reads as 0.0. 5 x 3 samples of one byte fill 15 bytes, and
  // the 16th keeps 0x55 to show where the fill stopped.
  audio_conv_fill_silence(b.data(), AUDIO_PCM_U8, 5, 3);
  EXPECT_EQ(b, (Bytes{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                      0x80, 0x80, 0x80, 0x55}));
  b.assign(16, 0x55);
  audio_conv_fill_silence(b.data(), AUDIO_PCM_S24_BE, 2, 2);
  EXPECT_EQ(b, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x55, 0x55, 0x55, 0x55}));
  try {
    audio_conv_fill_silence(b.data(), 11, 1, 1);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unknown audio descriptor");
  }
}

}  // namespace
