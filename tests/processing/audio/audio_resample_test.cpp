// Resampling through the converter: exact block lengths, output at the input's own time,
// block edges as clean as the inside of a block, and agreement with one long conversion of the
// whole signal.
#include <soxr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "processing/audio/audio_conv_to_planar.h"
#include "processing/audio/audio_resampler.h"

namespace {

constexpr double kPi = std::numbers::pi;

std::vector<float> sine(uint32_t rate, uint64_t n, double freq, double amp) {
  std::vector<float> v(n);
  for (uint64_t i = 0; i < n; ++i) v[i] = float(amp * std::sin(2 * kPi * freq * double(i) / rate));
  return v;
}

struct Converter {
  AudioProcessToPlanarParams p;
  Converter(uint32_t fin, uint32_t fout, uint32_t channels = 1, uint64_t skip = 0) {
    audio_conv_to_planar_init(p);
    AudioTrackDescriptor d{};
    audio_track_descriptor_set(d, AUDIO_PCM_F32_LE, channels, fin, 1);
    audio_conv_to_planar_setup(p, d, skip, fout, 1, 1);
  }
  ~Converter() { audio_conv_to_planar_free(p); }

  // Converts `seconds` of one plane starting at input sample `first`; checks that exactly
  // seconds x fout samples were written.
  std::vector<float> block(const std::vector<float>& in, uint64_t first, uint32_t seconds) {
    const uint64_t b = uint64_t{seconds} * p.frequence_out;
    std::vector<float> out(b + 1, 12345.0f);
    const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(in.data() + first)};
    float* o[1] = {out.data()};
    audio_conv_to_planar_process_seconds(&p, o, planes, seconds);
    EXPECT_EQ(out.back(), 12345.0f) << "wrote past the block";
    out.pop_back();
    return out;
  }

  // A run from input sample 0: the converter's lead, then `blocks` one-second blocks (the
  // input holds the lead beyond them).
  std::vector<float> stream(const std::vector<float>& in, uint32_t blocks) {
    const uint8_t* lead[1] = {reinterpret_cast<const uint8_t*>(in.data())};
    audio_conv_to_planar_start_run(p, lead);
    const uint64_t l = audio_conv_to_planar_lead(p);
    EXPECT_GE(in.size(), l + uint64_t{blocks} * p.frequence_in) << "the input holds the lead";
    std::vector<float> all;
    for (uint32_t k = 0; k < blocks; ++k) {
      const auto o = block(in, l + uint64_t{k} * p.frequence_in, 1);
      all.insert(all.end(), o.begin(), o.end());
    }
    return all;
  }
};

// One conversion of the whole signal at once, the way a file converter would do it (very
// high quality, flat passband, the library's own block sizes), time-aligned and flushed.
std::vector<float> reference(const std::vector<float>& in, uint32_t fin, uint32_t fout) {
  std::vector<float> out(size_t(double(in.size()) * fout / fin) + 64);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, SOXR_ROLLOFF_NONE);
  size_t done = 0;
  EXPECT_EQ(soxr_oneshot(fin, fout, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &done,
                         &io, &q, nullptr),
            nullptr);
  out.resize(done);
  return out;
}

TEST(AudioResample, LeadCoversWhatTheConverterHoldsBack) {
  EXPECT_EQ(audio_resampler_lead(44100, 48000), 640u);
  EXPECT_EQ(audio_resampler_lead(8000, 48000), 640u);
  EXPECT_EQ(audio_resampler_lead(48000, 44100), 906u);
  EXPECT_EQ(audio_resampler_lead(192000, 48000), 3328u);
  Converter c(44100, 48000);
  EXPECT_EQ(audio_conv_to_planar_lead(c.p), 640u);
  Converter same(48000, 48000);
  EXPECT_EQ(audio_conv_to_planar_lead(same.p), 0u);
}

// The lead covers all the output the converter holds back, for every usual pair of rates
// and the smallest blocks that keep exact lengths: no block ever comes out short, and the
// stream is the one that whole-second blocks give.
TEST(AudioResample, SmallBlocksNeverRunShort) {
  const uint32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
  for (uint32_t fout : {44100u, 48000u, 96000u})
    for (uint32_t fin : rates) {
      if (fin == fout) continue;
      SCOPED_TRACE(std::to_string(fin) + " -> " + std::to_string(fout));
      const uint32_t g = std::gcd(fin, fout);
      const uint64_t step_in = fin / g, step_out = fout / g;
      const auto in = sine(fin, uint64_t{fin} * 3, 440, 0.5);
      AudioResampler rs;
      audio_resampler_init(rs);
      audio_resampler_setup(rs, 1, fin, fout, 0);
      const uint64_t lead = rs.lead;
      std::vector<float> small(size_t{fout} * 2);
      testing::internal::CaptureStdout();
      audio_resampler_feed(rs, 0, in.data(), lead);
      for (uint64_t k = 0; k < uint64_t{fin} * 2 / step_in; ++k)
        audio_resampler_process(rs, 0, in.data() + lead + k * step_in, step_in, small.data() + k * step_out,
                                step_out);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      audio_resampler_reset(rs);
      std::vector<float> whole(size_t{fout} * 2);
      audio_resampler_feed(rs, 0, in.data(), lead);
      audio_resampler_process(rs, 0, in.data() + lead, fin, whole.data(), fout);
      audio_resampler_process(rs, 0, in.data() + lead + fin, fin, whole.data() + fout, fout);
      audio_resampler_free(rs);
      double worst = 0;
      for (size_t m = 0; m < whole.size(); ++m) worst = std::max(worst, double(std::abs(whole[m] - small[m])));
      EXPECT_LT(worst, 1e-6);
    }
}

// A click lands at its own time at every usual rate: output sample m is the input at
// m / ratio from the run's first sample, whatever the block sizes.
TEST(AudioResample, ClickLandsAtItsOwnTime) {
  const uint32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 88200, 96000, 176400, 192000};
  for (uint32_t fin : rates) {
    SCOPED_TRACE(fin);
    constexpr uint32_t fout = 48000;
    std::vector<float> in(size_t{fin} * 3, 0.0f);
    const uint64_t click = uint64_t{fin} * 7 / 10;  // 0.7 s
    in[click] = 0.9f;
    Converter conv(fin, fout);
    const auto out = conv.stream(in, 2);
    size_t peak = 0;
    for (size_t m = 0; m < out.size(); ++m)
      if (std::abs(out[m]) > std::abs(out[peak])) peak = m;
    EXPECT_NEAR(double(peak), double(click) * fout / fin, 1.0);
  }
}

struct SineCase {
  uint32_t fin;
  double freq;
};

// Per-case: exact lengths, agreement with the long conversion, and edge errors.
TEST(AudioResample, SineStreamsCleanlyAcrossBlockEdges) {
  const SineCase cases[] = {{44100, 1000}, {44100, 15000}, {96000, 1000}, {96000, 15000},
                            {22050, 5000}, {8000, 1000}};
  constexpr uint32_t fout = 48000;
  constexpr uint32_t blocks = 3;
  constexpr double amp = 0.5;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fin) + " Hz, sine " + std::to_string(c.freq));
    const auto in = sine(c.fin, uint64_t{c.fin} * (blocks + 1), c.freq, amp);
    Converter conv(c.fin, fout);
    const auto out = conv.stream(in, blocks);
    ASSERT_EQ(out.size(), size_t{fout} * blocks);

    // Against one long conversion of the same signal, sample for sample.
    const auto ref = reference(in, c.fin, fout);
    double sig = 0, noise = 0;
    for (uint64_t m = 0; m < out.size(); ++m) {
      const double r = ref[m];
      sig += r * r;
      noise += (out[m] - r) * (out[m] - r);
    }
    const double snr = noise == 0 ? 999 : 10 * std::log10(sig / noise);
    EXPECT_GE(snr, 80.0);

    // Against the ideal sine: level, frequency and time preserved, and the error next to
    // a block edge no larger than anywhere inside the blocks.
    const uint64_t settle = 2000;  // the filter's start from silence
    double edge = 0, inside = 0;
    for (uint64_t m = settle; m < out.size(); ++m) {
      const double ideal = amp * std::sin(2 * kPi * c.freq * double(m) / fout);
      const double e = std::abs(out[m] - ideal);
      const uint64_t pos = m % fout;
      const bool near_edge = pos < 200 || pos >= fout - 200;
      (near_edge ? edge : inside) = std::max(near_edge ? edge : inside, e);
    }
    EXPECT_LT(inside, 1e-6);  // float rounding noise: about 6e-8 measured
    EXPECT_LE(edge, inside);
  }
}

TEST(AudioResample, StartingARunForgetsTheLastOne) {
  const auto in = sine(44100, 44100 * 3, 440, 0.5);
  Converter fresh(44100, 48000);
  const auto first = fresh.stream(in, 1);
  Converter conv(44100, 48000);
  conv.stream(in, 2);
  EXPECT_EQ(conv.stream(in, 1), first);
}

TEST(AudioResample, BlocksOfSeveralSecondsContinueTheRun) {
  const auto in = sine(44100, 44100 * 4, 3000, 0.5);
  Converter one(44100, 48000), mixed(44100, 48000);
  const auto a = one.stream(in, 3);
  const uint8_t* lead[1] = {reinterpret_cast<const uint8_t*>(in.data())};
  audio_conv_to_planar_start_run(mixed.p, lead);
  const uint64_t l = audio_conv_to_planar_lead(mixed.p);
  auto b = mixed.block(in, l, 2);
  const auto b2 = mixed.block(in, l + 88200, 1);
  b.insert(b.end(), b2.begin(), b2.end());
  ASSERT_EQ(b.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6) << i;
}

TEST(AudioResample, SkippedChannelIsNotResampled) {
  Converter conv(44100, 48000, 2, 0x2);
  EXPECT_NE(conv.p.resampler.states[0], nullptr);
  EXPECT_EQ(conv.p.resampler.states[1], nullptr);
  const auto in0 = sine(44100, 44100 * 2, 1000, 0.5), in1 = sine(44100, 44100 * 2, 2000, 0.5);
  std::vector<float> o0(48000, 7.0f), o1(48000, 7.0f);
  const uint8_t* planes[2] = {reinterpret_cast<const uint8_t*>(in0.data()),
                              reinterpret_cast<const uint8_t*>(in1.data())};
  audio_conv_to_planar_start_run(conv.p, planes);
  const uint64_t l = audio_conv_to_planar_lead(conv.p);
  const uint8_t* after_lead[2] = {planes[0] + l * sizeof(float), planes[1] + l * sizeof(float)};
  float* out[2] = {o0.data(), o1.data()};
  audio_conv_to_planar_process_seconds(&conv.p, out, after_lead, 1);
  EXPECT_EQ(o1, std::vector<float>(48000, 7.0f));
  EXPECT_NEAR(o0[12], 0.5 * std::sin(2 * kPi * 1000 * 12 / 48000), 1e-3);
  EXPECT_NE(o0[20000], 7.0f);
}

TEST(AudioResample, DoubleSpeedReadsTwoSecondsPerBlock) {
  // Interleaved stereo S16 at 44.1 kHz read with coefficient 2: each 1-second block of
  // output takes 88200 frames; a 500 Hz sine comes out at 1000 Hz.
  constexpr uint32_t fin = 44100;
  constexpr double f = 500, amp = 0.5;
  std::vector<uint8_t> pcm(size_t{fin} * 3 * 2 * 2);
  for (uint32_t i = 0; i < 3 * fin; ++i) {
    const auto v = int16_t(std::lround(amp * 32768 * std::sin(2 * kPi * f * i / fin)));
    for (int ch = 0; ch < 2; ++ch) {
      pcm[(size_t{i} * 2 + ch) * 2] = uint8_t(v);
      pcm[(size_t{i} * 2 + ch) * 2 + 1] = uint8_t(uint16_t(v) >> 8);
    }
  }
  AudioProcessToPlanarParams p;
  audio_conv_to_planar_init(p);
  AudioTrackDescriptor d{};
  audio_track_descriptor_set(d, AUDIO_PCM_S16_LE, 2, fin, 0);
  audio_conv_to_planar_setup(p, d, 0, 48000, 2, 1);
  std::vector<float> l(48000), r(48000);
  float* out[2] = {l.data(), r.data()};
  const uint8_t* lead[1] = {pcm.data()};
  audio_conv_to_planar_start_run(p, lead);  // lead x 2 frames
  const uint8_t* in[1] = {pcm.data() + audio_conv_to_planar_lead(p) * 2 * 4};
  audio_conv_to_planar_process_seconds(&p, out, in, 1);
  audio_conv_to_planar_free(p);
  // Averaging frames 2k and 2k + 1 scales by cos(pi f / fin) and shifts by half a frame.
  const double level = amp * std::cos(kPi * f / fin);
  double worst = 0;
  for (uint32_t m = 2000; m < 48000 - 1000; ++m) {
    const double t = (2.0 * m * fin / 48000 + 0.5) / fin;  // seconds of source
    worst = std::max(worst, std::abs(l[m] - level * std::sin(2 * kPi * f * t)));
    ASSERT_EQ(l[m], r[m]);
  }
  EXPECT_LT(worst, 2e-4);
}

TEST(AudioResample, RatioBeyond256IsRefused) {
  for (const auto& [fin, fout] : {std::pair{100u, 48000u}, std::pair{48000u, 150u}}) {
    AudioProcessToPlanarParams p;
    audio_conv_to_planar_init(p);
    AudioTrackDescriptor d{};
    audio_track_descriptor_set(d, AUDIO_PCM_F32_LE, 1, fin, 1);
    testing::internal::CaptureStdout();
    try {
      audio_conv_to_planar_setup(p, d, 0, fout, 1, 1);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Frequency conversion error");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sample rate error : ratio outside [1/256, 256]\n");
    EXPECT_EQ(p.resampler.states, nullptr);
    audio_conv_to_planar_free(p);
  }
}

}  // namespace
