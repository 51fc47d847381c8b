// Where the sound output says its sound is heard, against where the sink's monitor heard it,
// on PulseAudio and on PipeWire's pulse server with its own period and a large one (where
// libpulse's interpolation of the server's reports ran 20 ms and more off), also with every
// core busy. The picture follows this placement, so its error is the picture's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "platform/base/main_queue.h"
#include "playback/sound/audio_monitor_output.h"
#include "playback/sound/audio_src_buffer.h"
#include "playback/sound/sound_context.h"
#include "busy_cores.h"
#include "pulse_server.h"
#include "timed_recorder.h"

namespace {

using namespace std::chrono_literals;
using namespace pelmo::testing;

constexpr double kSeconds = 12.0;
constexpr double kRampLow = -0.9, kRampSpan = 1.8, kLevelRight = 0.5;

// Left: a ramp of the file's own time; right: a steady level that gives the gain.
std::string write_ramp(TempDir& dir) {
  WavFmt fmt;
  fmt.tag = 3;
  fmt.bits = 32;
  const size_t n = size_t(kSeconds * 48000);
  std::vector<uint8_t> pcm(n * 8);
  for (size_t i = 0; i < n; ++i) {
    const float l = float(kRampLow + kRampSpan * (double(i) / 48000.0) / kSeconds), r = float(kLevelRight);
    std::memcpy(&pcm[i * 8], &l, 4);
    std::memcpy(&pcm[i * 8 + 4], &r, 4);
  }
  const std::string path = dir.file("ramp.wav");
  write_bytes(path, wav_build_simple(fmt, pcm));
  return path;
}

double steady_now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct PlacementCase {
  const char* name;
  SoundServerKind server;
  int quantum;  // PipeWire's period in frames; 0: the server's own
  bool busy;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class PulseSoundPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// From a second into play on, the sound is heard where the output places it: the median of
// the differences, over a few seconds, within 15 ms. The sink's monitor itself places what
// it hears within a few milliseconds (a block of the recorder or a period of the graph).
TEST_P(PulseSoundPlacementTest, SoundIsHeardWhereTheOutputPlacesIt) {
  const PlacementCase c = GetParam();
  TempDir dir;
  PulseNullSink server(dir.path().string(), true, c.server);
  if (!server.running()) GTEST_SKIP() << "no sound server for the sound test: " << server.failure();
  if (c.quantum > 0) {
    ASSERT_TRUE(server.force_quantum(c.quantum));
  }
  const std::string wav = write_ramp(dir);
  SoundIo* ctx = sound_context_create();
  ASSERT_NE(ctx, nullptr);
  struct ContextEnd {
    SoundIo* ctx;
    ~ContextEnd() {
      pelmo::drain_main_queue();
      sound_context_destroy(ctx);
    }
  } context_end{ctx};
  const SoundIoBackend pulse[] = {SoundIoBackendPulseAudio};
  auto mon = AudioMonitor::init_with_soundio(ctx, pulse, 1);
  ASSERT_FALSE(mon->error()) << *mon->error();
  mon->create_audio_out_stream();
  ASSERT_TRUE(mon->have_valid_audio_stream()) << mon->error().value_or("");
  auto buf = AudioSrcBuffer::init_with_soundio(ctx);
  AudioMonitor* m = mon.get();
  buf->set_ring_reader_stop([m] { m->stop_bg_thread_audio_process(); });
  AllAudioSrcTracks all;
  all.add_track(AudioSrcTrack::init_with_wav_filepath(wav));
  all.set_start_range(0, kSeconds);
  all.guess_layout();
  buf->rebuild_audio_buffer_from_audio_tracks(all);
  mon->set_src_ring_buffer(buf->dst_buffer_ring_buffer(), buf->dst_layout(), buf->is_dst_clamp());

  TimedRecorder rec;
  ASSERT_TRUE(rec.start(PulseNullSink::kMonitorSource));
  for (int i = 0; i < 500 && rec.frames_received() < 9600; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(rec.frames_received(), 9600u) << "the monitor was not recorded";

  constexpr double kFrom = 1.0;
  struct Placement {
    double at, heard;  // when asked, and where the run's first sound is heard
  };
  std::vector<Placement> placements;
  {
    BusyCores load(c.busy);
    ASSERT_TRUE(buf->update_audio_buffering_for_coeff_read(1));
    ASSERT_TRUE(buf->start_cache_from_time(kFrom, false));
    mon->start_bg_thread_play();
    mon->start_audio_out_stream();
    const double start = steady_now();
    while (steady_now() - start < 5.0) {
      std::this_thread::sleep_for(20ms);
      pelmo::drain_main_queue();
      const double now = steady_now();
      if (now - start < 1.0) continue;
      if (const auto heard = mon->sound_heard_at()) placements.push_back({now, *heard});
    }
    buf->stop_bg_audio_cache_thread();
    mon->pause_audio_out_stream();
    mon->stop_bg_thread_audio_process();
  }
  std::this_thread::sleep_for(400ms);
  rec.stop();

  // Each recorded moment of the movie's sound: what the output placement said, less when it was heard.
  const std::vector<float>& s = rec.samples();
  std::vector<double> errors_ms;
  size_t p = 0;
  for (size_t i = 0; i + 1 < s.size() / 2 && p < placements.size(); i += 480) {
    const float l = s[2 * i], r = s[2 * i + 1];
    if (!(r > 0.05f)) continue;
    const double t = (double(l) * kLevelRight / double(r) - kRampLow) / kRampSpan * kSeconds;
    if (t < kFrom || t > kSeconds) continue;
    const double heard = rec.sink_time_of(i, 0.5);
    if (std::isnan(heard)) continue;
    while (p + 1 < placements.size() && placements[p + 1].at <= heard) ++p;
    if (placements[p].at > heard) continue;
    errors_ms.push_back(1000.0 * (placements[p].heard + (t - kFrom) - heard));
  }
  ASSERT_GT(errors_ms.size(), 100u) << "the sink heard little of the sound";
  std::sort(errors_ms.begin(), errors_ms.end());
  const double median = errors_ms[errors_ms.size() / 2];
  std::printf("  placed minus heard: median %+.1f ms (p10 %+.1f, p90 %+.1f)\n", median,
              errors_ms[errors_ms.size() / 10], errors_ms[errors_ms.size() * 9 / 10]);
  EXPECT_LT(std::fabs(median), 15.0) << "placed " << median << " ms late (p10 " << errors_ms[errors_ms.size() / 10]
                                     << ", p90 " << errors_ms[errors_ms.size() * 9 / 10] << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Servers, PulseSoundPlacementTest,
    ::testing::Values(PlacementCase{"PulseAudio", SoundServerKind::pulseaudio, 0, false},
                      PlacementCase{"PipeWire", SoundServerKind::pipewire, 0, false},
                      PlacementCase{"PipeWireLargePeriod", SoundServerKind::pipewire, 2048, false},
                      PlacementCase{"PipeWireLargePeriodOnBusyCores", SoundServerKind::pipewire, 2048, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
