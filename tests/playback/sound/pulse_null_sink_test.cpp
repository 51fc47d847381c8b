// The sound chain on a real sound server (PulseAudio, and PipeWire's pulse server with
// small and large periods): a WAV with a 1 kHz tone on the left and a 440 Hz tone on the
// right plays forwards, backwards and at double speed through the mixing buffer, the output
// mixer and the device, also with every core busy; the null sink's monitor records what
// arrived. A ramp played the same way shows the sound heard where the output places it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "fixtures/machine_watch.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "platform/base/main_queue.h"
#include "playback/sound/audio_monitor_output.h"
#include "playback/sound/audio_src_buffer.h"
#include "playback/sound/pulse_stream_timing.h"
#include "playback/sound/sound_context.h"
#include "pulse_chain_play.h"
#include "busy_cores.h"
#include "pulse_server.h"
#include "recording_analysis.h"
#include "timed_recorder.h"

namespace {

using namespace std::chrono_literals;
using namespace pelmo::testing;

constexpr double kRate = 48000.0;
constexpr double kLeftHz = 1000.0, kLeftAmp = 0.5;
constexpr double kRightHz = 440.0, kRightAmp = 0.25;
constexpr int kSeconds = 8;
// One period the server failed to render in time on a loaded machine (a 512-frame graph).
constexpr size_t kServerHiccup = 576;  // 12 ms

std::string write_tones(TempDir& dir) {
  WavFmt fmt;  // stereo, 48 kHz, 16 bits
  std::vector<uint8_t> pcm;
  for (int i = 0; i < kSeconds * 48000; ++i) {
    for (double v : {kLeftAmp * std::sin(2 * M_PI * kLeftHz * i / kRate),
                     kRightAmp * std::sin(2 * M_PI * kRightHz * i / kRate)}) {
      const auto s = static_cast<int16_t>(std::lround(v * 32767.0));
      pcm.push_back(static_cast<uint8_t>(s & 0xFF));
      pcm.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
  }
  const std::string path = dir.file("tones.wav");
  write_bytes(path, wav_build_simple(fmt, pcm));
  return path;
}

struct PlayCase {
  const char* name;
  int32_t step;
  SoundServerKind server;
  int quantum;  // PipeWire's period in frames; 0: the server's own
  bool busy;    // every core busy while the sound plays
};

void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

// Each case starts its own server (with the case's period), or is skipped without one.
class PulseServerCase : public ::testing::TestWithParam<PlayCase> {
 protected:
  void SetUp() override {
    const PlayCase& c = GetParam();
    server_ = std::make_unique<PulseNullSink>(dir_.path().string(), true, c.server);
    if (!server_->running()) GTEST_SKIP() << "no sound server for the sound test: " << server_->failure();
    if (c.quantum > 0) {
      ASSERT_TRUE(server_->force_quantum(c.quantum));
    }
  }
  TempDir dir_;
  std::unique_ptr<PulseNullSink> server_;
};

class PulseNullSinkTest : public PulseServerCase {};

// The tones reach the sink whole: each on its channel at its level, with no hole and no
// break from their first sample to their last, on any period the server plays in, and on a
// machine whose cores are all busy. Where the machine starved the server or the test (a
// watcher of the test's own woke late, or the recording stopped growing), a hole or a
// break is the machine's: the sound is judged over the stretches it served, and a play it
// starved throughout runs again.
TEST_P(PulseNullSinkTest, TonesArriveOnTheirChannelsWithoutGapOrClick) {
  const PlayCase c = GetParam();
  TempDir& dir = dir_;
  PulseNullSink& server = *server_;
  const std::string wav = write_tones(dir);
  // The recording grows every 50 ms on PulseAudio; PipeWire hands it whole periods of its
  // graph, up to two fragments or two periods apart. A server that was starved is back in
  // step two periods after.
  const bool pipewire = c.server == SoundServerKind::pipewire;
  const double period = (c.quantum > 0 ? c.quantum : pipewire ? 1024 : 0) / kRate;
  const double grows_every = pipewire ? std::max(0.1, 2 * period) : 0.05;
  // The holes are judged to the millisecond: any stall counts.
  const MachineWatch::Allowance allowance{0.1 + 2 * period, 0};

  MachineTries tries;
  while (tries.next()) {
    PulseChainRecording run;
    {
      BusyCores load(c.busy);
      ASSERT_NO_FATAL_FAILURE(play_wav_through_pulse(server, wav, dir.file("rec.raw"),
                                                     {kSeconds, c.step, c.step < 0 ? 7.9 : 0.1, 4000}, &run));
    }
    MachineWatch& watch = tries.watch();
    watch.stop();
    watch.note_deliveries(run.growth_times(), grows_every, "the sink's recording");
    watch.note_underflows(run.underflows);
    const std::vector<float>& rec = run.samples;

    const StereoRecording r = deinterleave_stereo(rec);
    const SampleRange sound = audible_range(r);
    // 4 s of play; the recorder may miss its first second on a busy machine.
    ASSERT_GT(sound.size(), size_t(2.5 * kRate)) << "only " << sound.size() / kRate << " s of sound reached the sink, from " << sound.begin / kRate << " s of " << r.size() / kRate;
    const double speed = std::abs(c.step);
    const double lhz = kLeftHz * speed, rhz = kRightHz * speed;
    // From the first sound to the last (the pause ends it wherever the tone was).
    const SampleRange whole{sound.begin + 480, sound.end - 480};
    const auto served = [&](SampleRange at) {
      return watch.served_throughout({run.sink_time_of(at.begin), run.sink_time_of(at.end)}, allowance);
    };
    const Stretch window{run.sink_time_of(whole.begin), run.sink_time_of(whole.end)};
    ASSERT_FALSE(std::isnan(window.from) || std::isnan(window.to)) << "the recording was not placed in time";
    if (!tries.judgeable(window, 0.25, allowance)) continue;

    // Where the machine served the play: no sample lost or corrupted on its way, and no hole
    // of the output's making. A hole left by a device starved for its queue, or a period it
    // did not get whole, lasts 15 ms and more; the test's own server and recorder may drop
    // one fragment.
    const ContinuityReport report = check_continuity(r, whole, lhz, rhz, {});
    size_t silent = 0, longest = 0, breaks = 0, left_out = 0;
    for (const SampleRange& g : report.gaps) {
      if (!served(g)) {
        ++left_out;
        continue;
      }
      silent += g.size();
      longest = std::max(longest, g.size());
    }
    for (const ToneBreak& b : report.breaks) {
      if (b.silence) continue;
      if (served({b.at, b.at + 1})) {
        ++breaks;
      } else {
        ++left_out;
      }
    }
    const double served_share = watch.served_share(window, allowance);
    const std::string account = report.describe(kRate) + run.output_account() + "; " + std::to_string(left_out) +
                                " where the machine starved left out; the machine: " + watch.measures();
    EXPECT_EQ(breaks, 0u) << account;
    EXPECT_LE(longest, kServerHiccup) << account;
    EXPECT_LT(double(silent), served_share * double(whole.size()) / 100) << account;
    // Level and channels over 1 s from 0.1 s after the first sound, when the machine served it.
    const SampleRange second{sound.begin + 4800, sound.begin + 52800};
    if (served(second)) {
      EXPECT_GT(tone_power(r.left, second, lhz, kRate), 100 * tone_power(r.left, second, rhz, kRate));
      EXPECT_GT(tone_power(r.right, second, rhz, kRate), 100 * tone_power(r.right, second, lhz, kRate));
      EXPECT_NEAR(sine_amplitude(r.left, second), kLeftAmp, 0.02 * kLeftAmp);
      EXPECT_NEAR(sine_amplitude(r.right, second), kRightAmp, 0.02 * kRightAmp);
    }

    // PulseAudio asks for the stream's sound every 5 ms, so a play's first sound waits no
    // longer for a request; PipeWire keeps its own, as it would run its whole graph at that.
    // PulseAudio also keeps a prebuffer for the stream: run dry, it waits for the next sound
    // rather than dropping it.
    std::printf("  least request: %u frames; waits when dry: %d\n", run.min_request_frames, run.waits_when_dry);
    if (c.server == SoundServerKind::pulseaudio) {
      EXPECT_EQ(run.min_request_frames, uint32_t(kSmallRequestSeconds * kRate));
      EXPECT_TRUE(run.waits_when_dry);
    } else {
      EXPECT_GT(run.min_request_frames, uint32_t(kSmallRequestSeconds * kRate));
    }
    return;
  }
  GTEST_SKIP() << tries.too_busy();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PulseNullSinkTest,
    ::testing::Values(PlayCase{"Forwards", 1, SoundServerKind::pulseaudio, 0, false},
                      PlayCase{"Backwards", -1, SoundServerKind::pulseaudio, 0, false},
                      PlayCase{"DoubleSpeed", 2, SoundServerKind::pulseaudio, 0, false},
                      PlayCase{"ForwardsOnBusyCores", 1, SoundServerKind::pulseaudio, 0, true},
                      PlayCase{"PipeWire", 1, SoundServerKind::pipewire, 0, false},
                      PlayCase{"PipeWireSmallPeriod", 1, SoundServerKind::pipewire, 256, false},
                      PlayCase{"PipeWireLargestPeriod", 1, SoundServerKind::pipewire, 8192, false},
                      PlayCase{"PipeWireLargestPeriodOnBusyCores", 1, SoundServerKind::pipewire, 8192, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A ramp of the file's own time on the left, a steady level that gives the gain on the
// right, as 32-bit float.
constexpr double kRampSeconds = 12.0, kRampLow = -0.9, kRampSpan = 1.8, kRampLevel = 0.5;

std::string write_ramp(TempDir& dir) {
  WavFmt fmt;
  fmt.tag = 3;
  fmt.bits = 32;
  const size_t n = size_t(kRampSeconds * kRate);
  std::vector<uint8_t> pcm(n * 8);
  for (size_t i = 0; i < n; ++i) {
    const float l = float(kRampLow + kRampSpan * (double(i) / kRate) / kRampSeconds), r = float(kRampLevel);
    std::memcpy(&pcm[i * 8], &l, 4);
    std::memcpy(&pcm[i * 8 + 4], &r, 4);
  }
  const std::string path = dir.file("ramp.wav");
  write_bytes(path, wav_build_simple(fmt, pcm));
  return path;
}

double steady_now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

class PulseNullSinkPlacementTest : public PulseServerCase {};

// The picture follows where the output says its sound is heard: from a second into play on,
// that is where the sink's monitor hears it, the median of the differences within 15 ms (on
// PipeWire with a large period, libpulse's interpolation of the server's reports ran 20 ms
// and more off). The monitor itself places what it hears within a few milliseconds (a block
// of the recorder or a period of the graph).
TEST_P(PulseNullSinkPlacementTest, SoundIsHeardWhereTheOutputPlacesIt) {
  const PlayCase c = GetParam();
  TempDir& dir = dir_;
  PulseNullSink& server = *server_;
  const std::string wav = write_ramp(dir);
  TimedRecorder rec;
  ASSERT_TRUE(rec.start(PulseNullSink::kMonitorSource));
  for (int i = 0; i < 500 && rec.frames_received() < 9600; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(rec.frames_received(), 9600u) << "the monitor was not recorded";

  struct Placement {
    double at, heard;  // when asked, and where the run's first sound is heard
  };
  std::vector<Placement> placements;
  constexpr double kFrom = 1.0;
  PulseChainPlay play{kRampSeconds, 1, kFrom, 5000};
  const double start = steady_now();
  play.while_playing = [&](AudioMonitor& mon) {
    const double now = steady_now();
    if (now - start < 1.0) return;
    if (const auto heard = mon.sound_heard_at()) placements.push_back({now, *heard});
  };
  PulseChainRecording run;
  {
    BusyCores load(c.busy);
    ASSERT_NO_FATAL_FAILURE(play_wav_through_pulse(server, wav, dir.file("rec.raw"), play, &run));
  }
  rec.stop();

  // Each moment of the ramp the sink heard: where the output placed it, less when it was heard.
  const std::vector<float>& s = rec.samples();
  std::vector<double> errors_ms;
  size_t p = 0;
  for (size_t i = 0; i + 1 < s.size() / 2 && p < placements.size(); i += 480) {
    const float l = s[2 * i], r = s[2 * i + 1];
    if (!(r > 0.05f)) continue;
    const double t = (double(l) * kRampLevel / double(r) - kRampLow) / kRampSpan * kRampSeconds;
    const double heard = rec.sink_time_of(i, 0.5);
    if (t < kFrom || t > kRampSeconds || std::isnan(heard)) continue;
    while (p + 1 < placements.size() && placements[p + 1].at <= heard) ++p;
    if (placements[p].at > heard) continue;
    errors_ms.push_back(1000.0 * (placements[p].heard + (t - kFrom) - heard));
  }
  ASSERT_GT(errors_ms.size(), 100u) << "the sink heard little of the sound";
  std::sort(errors_ms.begin(), errors_ms.end());
  const double median = errors_ms[errors_ms.size() / 2];
  std::printf("  placed minus heard: median %+.1f ms (p10 %+.1f, p90 %+.1f)\n", median,
              errors_ms[errors_ms.size() / 10], errors_ms[errors_ms.size() * 9 / 10]);
  EXPECT_LT(std::fabs(median), 15.0) << "placed " << median << " ms late";
}

INSTANTIATE_TEST_SUITE_P(
    Servers, PulseNullSinkPlacementTest,
    ::testing::Values(PlayCase{"PulseAudio", 1, SoundServerKind::pulseaudio, 0, false},
                      PlayCase{"PipeWire", 1, SoundServerKind::pipewire, 0, false},
                      PlayCase{"PipeWireLargePeriod", 1, SoundServerKind::pipewire, 2048, false},
                      PlayCase{"PipeWireLargePeriodOnBusyCores", 1, SoundServerKind::pipewire, 2048, true}),
    [](const auto& info) { return std::string(info.param.name); });

class PulseRestTest : public PulseServerCase {};

// The player's streams on the server, each "yes" when it is paused there, "no" when it plays.
std::vector<std::string> stream_corked_states() {
  std::vector<std::string> states;
  std::istringstream lines(run_tool({"pactl", "list", "sink-inputs"}).out);
  for (std::string line; std::getline(lines, line);)
    if (const auto at = line.find("Corked: "); at != std::string::npos) states.push_back(line.substr(at + 8, 3) == "yes" ? "yes" : "no");
  return states;
}

// A pause puts the stream to rest once it has played out, within seconds. A running stream,
// flushed by the start, and one the server paused both wait for the server's next request
// (tens of milliseconds, more on a busy machine), so the play after a rest writes its first
// sound within the call that starts it, as the first play does; and that sound is heard,
// play after play.
TEST_P(PulseRestTest, PlayAfterARestIsWrittenWithinItsStart) {
  const std::string wav = write_tones(dir_);
  PulseChainRecording run;
  PulseChain chain;
  ASSERT_NO_FATAL_FAILURE(chain.build(wav, kSeconds, &run));
  AudioMonitor& mon = chain.monitor();
  mon.set_play_lead(0.01);  // as the controller sets it: the picture's way to the screen
  AudioMonitorCallbackData& cb = mon.callback_data();
  ASSERT_TRUE(server_->start_recording(dir_.file("rec.raw")));
  constexpr int kPlays = 3, kPlayMs = 600;
  for (int play = 0; play < kPlays; ++play) {
    cb.first_audible_ns = 0;
    cb.want_first_audible = true;
    const int64_t before = audio_monitor_now_ns();
    ASSERT_NO_FATAL_FAILURE(chain.start(0.1 + 2.0 * play, 1));
    const int64_t after = audio_monitor_now_ns();
    EXPECT_GE(cb.first_audible_ns.load(), before) << "play " << play;
    EXPECT_LE(cb.first_audible_ns.load(), after) << "play " << play << " waited for the server's request";
    chain.run_for(kPlayMs);
    chain.pause();
    if (play + 1 == kPlays) break;
    // Played out, then at rest: the server holds only a paused stream of the player.
    const auto give_up = std::chrono::steady_clock::now() + 4s;
    while (std::chrono::steady_clock::now() < give_up && stream_corked_states() != std::vector<std::string>{"yes"})
      chain.run_for(10);
    ASSERT_EQ(stream_corked_states(), std::vector<std::string>{"yes"}) << "after play " << play;
  }
  chain.run_for(600);
  const std::vector<float> rec = server_->stop_recording();
  size_t sounding = 0;
  for (size_t i = 0; i + 1 < rec.size(); i += 2) sounding += std::fabs(rec[i]) > 0.1f;
  // The 1 kHz tone is above that level for two thirds of its samples.
  EXPECT_GT(double(sounding) / kRate, kPlays * 0.5 * kPlayMs / 1000.0) << run.output_account();
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseRestTest,
                         ::testing::Values(PlayCase{"PulseAudio", 1, SoundServerKind::pulseaudio, 0, false},
                                           PlayCase{"PipeWire", 1, SoundServerKind::pipewire, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The server going away while the sound plays: the output reports the lost connection,
// and the program goes on.
TEST(PulseNullSink, ServerGoingAwayIsReportedNotFatal) {
  TempDir dir;
  PulseNullSink server(dir.path().string());
  if (!server.running()) GTEST_SKIP() << "no PulseAudio server for the sound test: " << server.failure();
  const std::string wav = write_tones(dir);
  SoundIo* ctx = sound_context_create();
  ASSERT_NE(ctx, nullptr);
  {
    const SoundIoBackend pulse[] = {SoundIoBackendPulseAudio};
    auto mon = AudioMonitor::init_with_soundio(ctx, pulse, 1);
    mon->create_audio_out_stream();
    ASSERT_TRUE(mon->have_valid_audio_stream());
    auto buf = AudioSrcBuffer::init_with_soundio(ctx);
    AudioMonitor* m = mon.get();
    buf->set_ring_reader_stop([m] { m->stop_bg_thread_audio_process(); });
    AllAudioSrcTracks all;
    all.add_track(AudioSrcTrack::init_with_wav_filepath(wav));
    all.set_start_range(0, kSeconds);
    all.guess_layout();
    buf->rebuild_audio_buffer_from_audio_tracks(all);
    mon->set_src_ring_buffer(buf->dst_buffer_ring_buffer(), buf->dst_layout(), buf->is_dst_clamp());
    ASSERT_TRUE(buf->start_cache_from_time(0.0, false));
    mon->start_bg_thread_play();
    mon->start_audio_out_stream();
    std::this_thread::sleep_for(300ms);

    server.kill_server();
    for (int i = 0; i < 300 && !mon->error(); ++i) {
      std::this_thread::sleep_for(10ms);
      pelmo::drain_main_queue();
    }
    ASSERT_TRUE(mon->error());
    EXPECT_NE(mon->error()->find("lost"), std::string::npos) << *mon->error();
    EXPECT_FALSE(mon->have_valid_audio_stream());
    buf->stop_bg_audio_cache_thread();
    mon->pause_audio_out_stream();  // harmless without a stream
    mon->stop_bg_thread_audio_process();
  }
  pelmo::drain_main_queue();
  sound_context_destroy(ctx);
}

}  // namespace
