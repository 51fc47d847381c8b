#include "playback/sound/audio_src_buffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "sound_test_util.h"

namespace {

using namespace pelmo::testing;

// S16 LE interleaved: channel c of frame i from fn(c, i).
template <class Fn>
std::vector<uint8_t> s16_frames(uint32_t channels, uint32_t n, Fn fn) {
  std::vector<uint8_t> v(size_t{n} * channels * 2);
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t c = 0; c < channels; ++c) {
      const auto x = static_cast<uint16_t>(static_cast<int16_t>(fn(c, i)));
      v[(size_t{i} * channels + c) * 2] = static_cast<uint8_t>(x);
      v[(size_t{i} * channels + c) * 2 + 1] = static_cast<uint8_t>(x >> 8);
    }
  return v;
}

// Zero crossings per second of a plane, far from its edges.
double frequency_of(const std::vector<float>& x, uint32_t rate) {
  int crossings = 0;
  const size_t a = x.size() / 4, b = x.size() * 3 / 4;
  for (size_t i = a + 1; i < b; ++i) crossings += (x[i - 1] < 0) != (x[i] < 0);
  return crossings / 2.0 / (double(b - a) / rate);
}

class AudioSrcBufferTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    WavFmt st;  // stereo 48 kHz: left i, right -i (3 seconds)
    write_bytes(dir->file("stereo.wav"), wav_build_simple(st, s16_frames(2, 144000, [](uint32_t c, uint32_t i) {
                                                            return c ? -int(i % 30000) : int(i % 30000);
                                                          })));
    write_bytes(dir->file("other.wav"),
                wav_build_simple(st, s16_frames(2, 96000, [](uint32_t, uint32_t) { return 1000; })));
    WavFmt mono;
    mono.channels = 1;
    write_bytes(dir->file("mono.wav"),
                wav_build_simple(mono, s16_frames(1, 96000, [](uint32_t, uint32_t i) { return int(i % 20000); })));
    WavFmt f441;  // 1 kHz sine at 44.1 kHz, 6 seconds
    f441.channels = 1;
    f441.rate = 44100;
    write_bytes(
        dir->file("sine441.wav"),
        wav_build_simple(f441, s16_frames(1, 44100 * 6, [](uint32_t, uint32_t i) {
                           return int(std::lround(16000 * std::sin(2 * std::numbers::pi * 1000.0 * i / 44100.0)));
                         })));
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override { buf = AudioSrcBuffer::init_with_soundio(ring_context()); }

  AllAudioSrcTracks::Track wav(const std::string& name) {
    auto t = AudioSrcTrack::init_with_wav_filepath(dir->file(name));
    EXPECT_FALSE(t->error()) << *t->error();
    return t;
  }
  std::vector<std::vector<float>> take(uint32_t n) {
    // A start on a busy machine may return before its worker read the first second.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (buf->first_step_pending() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    void* p[8];
    uint32_t a = 0;
    AudioPlanarRingBuffer* r = buf->dst_buffer_ring_buffer();
    audio_planar_ring_buffer_read_ptrs(r, &a, p);
    if (n > a) n = a;
    std::vector<std::vector<float>> out(r->nb_planes);
    for (uint32_t c = 0; c < r->nb_planes; ++c) out[c].assign(static_cast<float*>(p[c]), static_cast<float*>(p[c]) + n);
    audio_planar_ring_buffer_advance_read(r, n);
    return out;
  }
  uint32_t readable() { return TestRing::readable_of(buf->dst_buffer_ring_buffer()); }
  // A mono WAV file at `rate` of n samples from fn(i).
  template <class Fn>
  static void write_mono(const std::string& name, uint32_t rate, uint32_t n, Fn fn) {
    WavFmt fmt;
    fmt.channels = 1;
    fmt.rate = rate;
    write_bytes(dir->file(name), wav_build_simple(fmt, s16_frames(1, n, [&](uint32_t, uint32_t i) { return fn(i); })));
  }
  // The buffer built for one mono file played on a mono layout.
  void build_mono(const std::string& name) {
    AllAudioSrcTracks all;
    all.set_out_layout(AUDIO_LAYOUT_MONO);
    auto t = wav(name);
    t->set_user_audio_mapping(1, 0);
    all.add_track(t);
    all.set_start_range(0, 10);
    buf->rebuild_audio_buffer_from_audio_tracks(all);
  }

  static TempDir* dir;
  std::unique_ptr<AudioSrcBuffer> buf;
};
TempDir* AudioSrcBufferTest::dir = nullptr;

TEST_F(AudioSrcBufferTest, NullContext) { EXPECT_EQ(AudioSrcBuffer::init_with_soundio(nullptr), nullptr); }

TEST_F(AudioSrcBufferTest, StereoSourceLandsStraightInTheRing) {
  AllAudioSrcTracks all;
  all.add_track(wav("stereo.wav"));
  all.set_start_range(0, 10);
  buf->rebuild_audio_buffer_from_audio_tracks(all);
  ASSERT_TRUE(buf->have_audio_buffering());
  EXPECT_TRUE(buf->have_simple_mapping());
  EXPECT_TRUE(buf->is_dst_clamp());
  EXPECT_EQ(buf->dst_buffer_ring_buffer()->nb_planes, 2u);
  ASSERT_TRUE(buf->start_cache_from_time(0.5, true));  // seek: one step, no worker
  EXPECT_FALSE(buf->is_bg_process_running());
  ASSERT_EQ(readable(), 48000u);
  auto o = take(48000);
  for (uint32_t i = 0; i < 48000; i += 997) {
    const int v = int((24000 + i) % 30000);
    ASSERT_EQ(o[0][i], float(v) / 32768.0f) << i;
    ASSERT_EQ(o[1][i], float(-v) / 32768.0f) << i;
  }
}

TEST_F(AudioSrcBufferTest, MonoToBothPlanesAndSums) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::vector<uint64_t>> masks;  // per track, per channel
    bool simple;
    float want_l, want_r;  // at sample 100 from the start
  };
  const float m100 = 100.0f / 32768.0f, k = 1000.0f / 32768.0f;
  const Case cases[] = {
      {{"mono.wav"}, {{3}}, false, m100, m100},
      {{"stereo.wav", "other.wav"}, {{1, 2}, {1, 2}}, false, m100 + k, -m100 + k},
      {{"mono.wav"}, {{2}}, true, 0.0f, m100},  // left plane fed by nothing stays silent
  };
  for (const Case& c : cases) {
    AllAudioSrcTracks all;
    for (size_t t = 0; t < c.files.size(); ++t) {
      auto tr = wav(c.files[t]);
      for (uint32_t ch = 0; ch < c.masks[t].size(); ++ch) tr->set_user_audio_mapping(c.masks[t][ch], ch);
      all.add_track(tr);
    }
    all.set_start_range(0, 10);
    buf->rebuild_audio_buffer_from_audio_tracks(all);
    ASSERT_TRUE(buf->have_audio_buffering());
    EXPECT_EQ(buf->have_simple_mapping(), c.simple);
    EXPECT_EQ(buf->is_dst_clamp(), c.simple);
    ASSERT_TRUE(buf->start_cache_from_time(0.0, true));
    auto o = take(48000);
    EXPECT_FLOAT_EQ(o[0][100], c.want_l);
    EXPECT_FLOAT_EQ(o[1][100], c.want_r);
  }
}

TEST_F(AudioSrcBufferTest, ReverseReadsBackwards) {
  AllAudioSrcTracks all;
  all.add_track(wav("stereo.wav"));
  all.set_start_range(0, 10);
  buf->rebuild_audio_buffer_from_audio_tracks(all);
  // Going back from sample 96000 (value 6000, read first): values fall by the speed per output sample
  // (at speed 2 each output is the mean of two source samples), wrapping at 0 to 29999.
  const struct {
    int step;
    float first, fall;
  } cases[] = {{-1, 6000.0f, 1.0f}, {-2, 5999.5f, 2.0f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(buf->update_audio_buffering_for_coeff_read(c.step));
    EXPECT_TRUE(buf->is_reverse_read());
    ASSERT_TRUE(buf->start_cache_from_time(2.0, true));
    auto o = take(48000);
    EXPECT_EQ(o[0][0] * 32768.0f, c.first) << c.step;
    EXPECT_EQ(o[1][0] * 32768.0f, -c.first) << c.step;
    int falls = 0;
    for (uint32_t i = 1; i < 48000; ++i) falls += (o[0][i - 1] - o[0][i]) * 32768.0f == c.fall;
    EXPECT_GE(falls, 48000 - 10) << c.step;  // the wraps at 90000, 60000 and 30000
  }
}

// A 44.1 kHz source: speed 1 reads 44100 source samples per step, speed 2 reads 88200, and
// every step still writes 48000 samples, at 1 kHz and 2 kHz.
TEST_F(AudioSrcBufferTest, ResampledSourceAtSpeedOneAndTwo) {
  build_mono("sine441.wav");
  ASSERT_TRUE(buf->have_audio_buffering());
  for (int speed : {1, 2}) {
    ASSERT_TRUE(buf->update_audio_buffering_for_coeff_read(speed));
    EXPECT_EQ(buf->src_samples_per_step(0), 44100u * speed);
    ASSERT_TRUE(buf->start_cache_from_time(1.0, true));
    ASSERT_EQ(readable(), 48000u);
    auto o = take(48000);
    EXPECT_NEAR(frequency_of(o[0], 48000), 1000.0 * speed, 5.0) << speed;
    float peak = 0;
    for (size_t i = 24000; i < 48000; ++i) peak = std::max(peak, std::fabs(o[0][i]));
    EXPECT_NEAR(peak, 16000.0f / 32768.0f, 0.02f);
  }
}

// A source at any rate reaches the ring at its own time, at every start of a run: a click
// in a WAV file lands where its time says, forwards and backwards, at speed 1 and 2.
TEST_F(AudioSrcBufferTest, ClickLandsAtItsOwnTimeAtEveryRateAndSpeed) {
  const uint32_t rates[] = {200, 8000, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 192000};
  for (uint32_t rate : rates) {
    for (int speed : {1, -1, 2, -2}) {
      // At speed 2 a pair of frames is averaged into one at their middle, half a source
      // frame off: 60 output samples at 200 Hz (where the run's lead is longer than a step).
      if (rate < 8000 && std::abs(speed) == 2) continue;
      SCOPED_TRACE(std::to_string(rate) + " Hz, speed " + std::to_string(speed));
      // The run starts at 1 s forwards, 3 s backwards; the click is 0.3 s of play later.
      const double t0 = speed > 0 ? 1.0 : 3.0;
      const auto click = static_cast<uint32_t>(std::lround((t0 + 0.3 * speed) * rate));
      const std::string name = "click" + std::to_string(rate) + ".wav";
      write_mono(name, rate, rate * 4, [&](uint32_t i) { return i == click ? 30000 : 0; });
      build_mono(name);
      ASSERT_TRUE(buf->update_audio_buffering_for_coeff_read(speed));
      ASSERT_TRUE(buf->start_cache_from_time(t0, true));
      // Where the click lands is asked here, not how soon: a slow build (the thread
      // sanitizer's) may take longer than a start waits to read a second backwards.
      for (int i = 0; i < 1000 && readable() < 48000u; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const auto o = take(48000)[0];
      ASSERT_EQ(o.size(), 48000u);
      size_t peak = 1;
      for (size_t m = 1; m + 1 < o.size(); ++m)
        if (std::fabs(o[m]) > std::fabs(o[peak])) peak = m;
      // Between samples: the vertex of the parabola through the peak and its neighbours.
      const double l = o[peak - 1], c = o[peak], r = o[peak + 1];
      const double den = l - 2 * c + r;
      const double at = double(peak) + (den != 0 ? 0.5 * (l - r) / den : 0.0);
      const double want = std::fabs(double(click) / rate - t0) / std::abs(speed) * 48000.0;
      // At speed 2, half a source frame off: 1.5 output samples at 8 kHz.
      EXPECT_NEAR(at, want, 2.0);
    }
  }
}

// A one-frame preview of a 16 kHz source holds its sound from its first sample.
TEST_F(AudioSrcBufferTest, PreviewOfALowRateSourceSoundsFromItsFirstSample) {
  write_mono("sine16k.wav", 16000, 16000 * 3, [](uint32_t i) {
    return int(std::lround(16000 * std::sin(2 * std::numbers::pi * 1000.0 * i / 16000.0)));
  });
  build_mono("sine16k.wav");
  ASSERT_TRUE(buf->start_cache_from_time(1.0, true));
  const auto o = take(48000)[0];
  // Every millisecond of the frame's 40 holds a crest of the 1 kHz tone.
  for (size_t w = 0; w < 40; ++w) {
    float peak = 0;
    for (size_t m = w * 48; m < (w + 1) * 48; ++m) peak = std::max(peak, std::fabs(o[m]));
    EXPECT_GT(peak, 0.8f * 16000.0f / 32768.0f) << "millisecond " << w;
  }
}

TEST_F(AudioSrcBufferTest, StepsOutOfRangeAreRefused) {
  AllAudioSrcTracks all;
  all.add_track(wav("stereo.wav"));
  EXPECT_FALSE(buf->update_audio_buffering_for_coeff_read(1));  // nothing built yet
  all.set_start_range(0, 10);
  buf->rebuild_audio_buffer_from_audio_tracks(all);
  ASSERT_TRUE(buf->update_audio_buffering_for_coeff_read(-2));
  for (int s : {3, -3, 100}) EXPECT_FALSE(buf->update_audio_buffering_for_coeff_read(s));
  EXPECT_TRUE(buf->is_reverse_read());
  EXPECT_EQ(buf->src_samples_per_step(0), 96000u);
  ASSERT_TRUE(buf->update_audio_buffering_for_coeff_read(0));  // taken as 1
  EXPECT_FALSE(buf->is_reverse_read());
  EXPECT_EQ(buf->src_samples_per_step(0), 48000u);
}

// A start waits for one second only; the worker fills the other four at once, then keeps
// the ring full.
TEST_F(AudioSrcBufferTest, StartFillsOneSecondThenTheWorkerFillsFiveAndKeepsThemFull) {
  AllAudioSrcTracks all;
  all.add_track(wav("stereo.wav"));
  buf->set_loop_mode(true);
  all.set_start_range(0, 10);
  buf->rebuild_audio_buffer_from_audio_tracks(all);
  int reader_stops = 0;
  buf->set_ring_reader_stop([&] { ++reader_stops; });
  ASSERT_TRUE(buf->start_cache_from_time(0.0, false));
  EXPECT_EQ(reader_stops, 1);
  EXPECT_TRUE(buf->is_bg_process_running());
  EXPECT_GE(readable(), 48000u);
  for (int i = 0; i < 500 && readable() < 240000u; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(readable(), 240000u);
  buf->stop_bg_audio_cache_thread();
  EXPECT_FALSE(buf->act_cache_audio());  // no room for a second: nothing written
  EXPECT_EQ(readable(), 240000u);
  buf->start_bg_audio_cache_thread();
  take(48000 + 10);
  for (int i = 0; i < 500 && readable() < 240000u - 10; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(readable(), 240000u - 10);
  buf->stop_bg_audio_cache_thread();
  EXPECT_FALSE(buf->is_bg_process_running());
  // A rebuild discards the ring, stopping its reader first.
  all.set_start_range(0, 10);
  buf->rebuild_audio_buffer_from_audio_tracks(all);
  EXPECT_GE(reader_stops, 2);
}

TEST_F(AudioSrcBufferTest, NothingToPlay) {
  AllAudioSrcTracks all;
  all.set_start_range(0, 10);
  buf->rebuild_audio_buffer_from_audio_tracks(all);
  EXPECT_FALSE(buf->have_audio_buffering());
  EXPECT_FALSE(buf->start_cache_from_time(0.0, false));
  auto t = wav("stereo.wav");
  t->mute_track();
  all.add_track(t);
  all.set_start_range(0, 10);
  buf->rebuild_audio_buffer_from_audio_tracks(all);
  EXPECT_FALSE(buf->have_audio_buffering());
  EXPECT_EQ(buf->dst_buffer_ring_buffer()->rings, nullptr);
}

}  // namespace
