#include "playback/sound/audio_monitor_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "fixtures/alloc/failing_new.h"
#include "playback/sound/audio_monitor_device.h"
#include "platform/base/main_queue.h"
#include "playback/sound/sound_context.h"
#include "sound_test_util.h"

namespace {

using namespace std::chrono_literals;
using pelmo::testing::TestRing;

constexpr SoundIoBackend kDummy[] = {SoundIoBackendDummy};

struct DummyOutput {
  SoundIo* ctx = sound_context_create();
  std::unique_ptr<AudioMonitor> mon;
  DummyOutput() {
    mon = AudioMonitor::init_with_soundio(ctx, kDummy, 1);
    mon->create_audio_out_stream();
  }
  ~DummyOutput() {
    mon.reset();
    pelmo::drain_main_queue();
    sound_context_destroy(ctx);
  }
};

// Keeps the mixing ring topped up with a counter, as the mixing buffer's worker would.
struct Feeder {
  TestRing& ring;
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> next{0};
  std::thread t;
  explicit Feeder(TestRing& r) : ring(r) {
    t = std::thread([this] {
      while (!stop.load()) {
        const uint64_t base = next.load();
        const uint32_t w = ring.writable();
        ring.push(w, [base](uint32_t, uint32_t i) { return float((base + i) % 1000 + 1) / 2048.0f; });
        next.store(base + w);
        std::this_thread::sleep_for(2ms);
      }
    });
  }
  ~Feeder() {
    stop = true;
    t.join();
  }
};

// The dummy output with a stereo mixing ring that a feeder keeps full.
struct FedOutput {
  DummyOutput out;
  AudioMonitor& m = *out.mon;
  TestRing src{2, 240000};
  std::unique_ptr<Feeder> feed;
  FedOutput() {
    m.set_src_ring_buffer(&src.rb, AUDIO_LAYOUT_STEREO, true);
    feed = std::make_unique<Feeder>(src);
  }
};

TEST(AudioMonitorOutput, OpensTheDummyDeviceWithAShortLatency) {
  DummyOutput out;
  AudioMonitor& m = *out.mon;
  ASSERT_FALSE(m.error()) << *m.error();
  ASSERT_TRUE(m.have_valid_audio_stream());
  EXPECT_FALSE(m.is_fallback_output());  // the dummy backend was asked for
  EXPECT_EQ(m.nb_channels_out(), 2u);
  EXPECT_EQ(m.layout_out(), AUDIO_LAYOUT_STEREO);
  EXPECT_GT(m.software_latency(), 0.0);
  EXPECT_LE(m.software_latency(), 0.15);
  // The output ring has room to read two of the largest device period ahead, and more on a
  // busy machine.
  EXPECT_GE(m.out_ring_buffer()->nb_samples, 2 * kAudioMonitorLargestPeriod + kAudioMonitorBusyReadAhead);
  EXPECT_NE(m.get_out_device_name(), "Undefined");
  EXPECT_EQ(m.description().rfind("Audio Monitor :\nOutput device :\nId : ", 0), 0u) << m.description();
  EXPECT_NE(m.get_output_device_info().find("\nFormats\n"), std::string::npos);
}

TEST(AudioMonitorOutput, LayoutOfTheDeviceChannelCount) {
  const int want[] = {-1, 0, 1, -1, -1, -1, 2, -1, 4, -1};
  for (int c = 0; c < 10; ++c) EXPECT_EQ(audio_monitor_layout_for_channels(c), want[c]) << c;
}

TEST(AudioMonitorOutput, WithoutContext) {
  auto m = AudioMonitor::init_with_soundio(nullptr);
  EXPECT_EQ(m->error(), "Invalid soundio");
  m->create_audio_out_stream();
  EXPECT_FALSE(m->have_valid_audio_stream());
  m->start_audio_out_stream();
  m->pause_audio_out_stream();
  m->start_bg_thread_play();
  EXPECT_FALSE(m->is_bg_process_running());
  EXPECT_EQ(m->get_out_device_name(), "Undefined");
}

// Each record the monitor allocates at creation: without memory for it the monitor says
// which in its error and never makes a stream; nothing escapes.
TEST(AudioMonitorOutput, RecordsThatCannotBeAllocatedStopTheCreation) {
  const struct {
    std::size_t size;
    int after;  // allocations of that size that still succeed
    const char* error;
  } cases[] = {
      {sizeof(AudioMonitorCallbackData), 0, "Can't allocate output audio data (OOM)"},
      {sizeof(AudioPlanarRingBuffer), 0, "Can't allocate output audio data buffer (OOM)"},
      {sizeof(AudioPlanarRingBuffer), 1, "Can't allocate peak buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    SoundIo* ctx = sound_context_create();
    std::unique_ptr<AudioMonitor> m;
    {
      pelmo::testing::FailAllocationsOfSize no_record(c.size, c.after);
      EXPECT_NO_THROW(m = AudioMonitor::init_with_soundio(ctx, kDummy, 1));
      EXPECT_EQ(no_record.failures(), 1);
    }
    ASSERT_TRUE(m);
    EXPECT_EQ(m->error(), c.error);
    m->create_audio_out_stream();
    EXPECT_FALSE(m->have_valid_audio_stream());
    m->start_bg_thread_play();
    EXPECT_FALSE(m->is_bg_process_running());
    m.reset();
    pelmo::drain_main_queue();
    sound_context_destroy(ctx);
  }
}

// Without memory for the peak ring the sound still flows and the meters get nothing.
TEST(AudioMonitorOutput, APeakRingThatCannotBeAllocatedLeavesTheSoundPlaying) {
  DummyOutput out;
  AudioMonitor& m = *out.mon;
  ASSERT_TRUE(m.have_valid_audio_stream());
  TestRing src(8, 48000);
  src.push(4800, [](uint32_t, uint32_t i) { return float(i % 100) / 200.0f; });
  {
    // Its table of eight plane pointers.
    pelmo::testing::FailAllocationsOfSize no_planes(8 * sizeof(SoundIoRingBuffer*));
    EXPECT_NO_THROW(m.set_src_ring_buffer(&src.rb, AUDIO_LAYOUT_7_1, true));
    EXPECT_EQ(no_planes.failures(), 1);
  }
  EXPECT_EQ(m.error(), "Can't allocate peak buffer");
  EXPECT_EQ(m.act_bg_thread_audio_process(), AudioMonitorStep::moved);
  EXPECT_LT(src.readable(), 4800u);
  EXPECT_EQ(TestRing::readable_of(m.dst_peak_ring_buffer()), 0u);
}

// Once the sound flows, the device always finds the samples it asks for: no silence is written
// for lack of samples. Wall-clock rates, and callbacks that could have taken more than the
// ring held (a device thread woken late asks for its whole buffer), are left to bench/: a
// loaded machine changes them. Run under ThreadSanitizer too.
TEST(AudioMonitorDevice, PlaysTheMixingRingWithoutGaps) {
  FedOutput fed;
  AudioMonitor& m = fed.m;
  ASSERT_TRUE(m.have_valid_audio_stream());
  std::this_thread::sleep_for(20ms);
  m.start_bg_thread_play();
  m.start_audio_out_stream();
  auto& cb = m.callback_data();
  std::this_thread::sleep_for(300ms);
  const uint64_t f0 = cb.frames_from_ring.load(), s0 = cb.frames_silent.load();
  std::this_thread::sleep_for(1500ms);
  EXPECT_GT(cb.frames_from_ring.load(), f0);
  EXPECT_EQ(cb.frames_silent.load(), s0);
  m.pause_audio_out_stream();
  m.stop_bg_thread_audio_process();
  // Peaks were measured on the way.
  EXPECT_GT(TestRing::readable_of(m.dst_peak_ring_buffer()), 0u);
}

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Where the sound is heard: nowhere without a run; at once after the silence ahead at the
// least (the device plays no faster than real time), before and after the device has
// reported its latency, in the first run of the stream and in the next one.
TEST(AudioMonitorDevice, PlacesItsSoundAfterTheSilenceAhead) {
  FedOutput fed;
  AudioMonitor& m = fed.m;
  ASSERT_TRUE(m.have_valid_audio_stream());
  const double ahead = m.software_latency();
  ASSERT_GT(ahead, 0.0);
  EXPECT_FALSE(m.sound_heard_at());
  for (int run = 0; run < 2; ++run) {
    const double started = steady_seconds();
    m.start_bg_thread_play();
    ASSERT_TRUE(m.sound_heard_at()) << run;
    EXPECT_GE(*m.sound_heard_at(), started + ahead) << run;
    // A report from before the run's start (one taken across a flush) places it no earlier.
    m.callback_data().run_sound_heard_ns.store(int64_t(started * 1e9) - 200'000'000);
    EXPECT_GE(*m.sound_heard_at(), started + ahead) << run << ": placed by a stale report";
    m.callback_data().run_sound_heard_ns.store(0);
    m.start_audio_out_stream();
    for (int i = 0; i < 500 && m.callback_data().run_sound_heard_ns.load() == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_NE(m.callback_data().run_sound_heard_ns.load(), 0) << run << ": the device never placed the sound";
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(m.sound_heard_at()) << run;
    EXPECT_GE(*m.sound_heard_at(), started + ahead - 0.001) << run;
    m.pause_audio_out_stream();
    m.stop_bg_thread_audio_process();
    EXPECT_FALSE(m.sound_heard_at()) << run;
  }
}

// While the device asks for sound, the sound it was given runs out ahead of now, by no more
// than its queue; the placement of the run's sound was made by one of its requests.
// Nothing is said while no mixer runs.
TEST(AudioMonitorDevice, SaysUntilWhenTheSoundGivenLasts) {
  FedOutput fed;
  AudioMonitor& m = fed.m;
  ASSERT_TRUE(m.have_valid_audio_stream());
  EXPECT_FALSE(m.sound_given_until());
  m.start_bg_thread_play();
  const double started = steady_seconds();
  m.start_audio_out_stream();
  for (int i = 0; i < 500 && !m.sound_placed_at(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(m.sound_placed_at()) << "the device never placed the sound";
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(13ms);
    const double now = steady_seconds();
    ASSERT_TRUE(m.sound_given_until());
    // A request may be a little late on a loaded machine: the bound is generous.
    EXPECT_GT(*m.sound_given_until(), now - 0.05) << i;
    EXPECT_LT(*m.sound_given_until(), now + m.software_latency() + 0.05) << i;
    EXPECT_GE(*m.sound_placed_at(), started) << i;
    EXPECT_LE(*m.sound_placed_at(), now) << i;
  }
  m.pause_audio_out_stream();
  m.stop_bg_thread_audio_process();
  EXPECT_FALSE(m.sound_given_until());
  EXPECT_FALSE(m.sound_placed_at());
}

// The silence ahead of play is what its owner asks, between the few milliseconds a flushed
// stream drops and the device's latency; a preview and a run taking up after the last keep
// theirs (the latency, none).
TEST(AudioMonitorDevice, PutsTheAskedSilenceAheadOfPlay) {
  FedOutput fed;
  AudioMonitor& m = fed.m;
  ASSERT_TRUE(m.have_valid_audio_stream());
  const double latency = m.software_latency();
  ASSERT_GT(latency, 0.02);
  const struct {
    double lead;
    int how;  // 0 play, 1 take up after the last run, 2 preview
    double ahead;
  } cases[] = {{-1, 0, latency}, {0, 0, 0.008}, {0.02, 0, 0.02}, {1.0, 0, latency},
               {0.02, 1, 0}, {0.02, 2, latency}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "lead " << c.lead << " how " << c.how);
    m.set_play_lead(c.lead);
    if (c.how == 2)
      m.start_bg_thread_seek(0.04f);
    else
      m.start_bg_thread_play(c.how == 1);
    EXPECT_NEAR(double(m.callback_data().run_silence_ahead.load()), c.ahead * 48000, 1.0);
    m.stop_bg_thread_audio_process();
  }
}

// The run's sound is placed where two callbacks in a row agree, so the picture that follows
// it neither jumps to a stale report after a flush nor to one report off on its own, nor
// follows reports that stay stale for long.
TEST(AudioMonitorDevice, PlacesTheRunOnlyWhereTwoCallbacksAgree) {
  struct Case {
    const char* name;
    std::vector<double> placed_ms;  // each callback's own placement
    std::vector<double> heard_ms;   // the run's placement after it, NAN none
    std::vector<double> at_ms = {};  // when each callback ran; empty: every 10 ms
  };
  const std::vector<Case> cases = {
      // After a flush: reports from a stale read position, growing by each 10 ms write.
      {"stale after a flush", {902.1, 912.1, 922.1, 932.1, 942.1, 943.8, 943.9},
       {NAN, NAN, NAN, NAN, NAN, 943.8, 943.9}},
      {"one report off", {1000.0, 1000.2, 971.0, 1000.1, 1000.0}, {NAN, 1000.2, 1000.2, 1000.2, 1000.0}},
      // The server played silence for a late write: the run is heard later from then on.
      {"a lasting move", {1000.0, 1000.1, 1030.0, 1030.1}, {NAN, 1000.1, 1000.1, 1030.1}},
      // A device that places its position in 5 ms steps: after eight callbacks unsettled,
      // each is taken.
      {"never agreeing", {1000, 1005, 1000, 1005, 1000, 1005, 1000, 1005, 1000, 1005, 1000.5},
       {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, 1000, 1005, 1000.5}},
      // A new stream whose server has not yet told where it reads: each report places the
      // run later by the time since the last, for longer than eight callbacks.
      {"stale for long", {900, 910, 920, 930, 940, 950, 960, 970, 980, 990, 1000, 1010},
       {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN}},
      // The same in bursts of two callbacks a millisecond apart: their placements are as
      // close, and still stale.
      {"stale in bursts", {900, 901, 910, 911, 920, 921, 930, 931},
       {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN},
       {0, 1, 10, 11, 20, 21, 30, 31}},
      {"agreeing in bursts", {1000, 1000.5, 1000.2, 1000.1}, {NAN, NAN, 1000.2, 1000.2}, {0, 1, 10, 11}},
  };
  for (const Case& c : cases) {
    AudioMonitorCallbackData d{};
    for (size_t i = 0; i < c.placed_ms.size(); ++i) {
      const double at_ms = c.at_ms.empty() ? 10.0 * double(i) : c.at_ms[i];
      audio_monitor_place_run_sound(&d, std::llround(c.placed_ms[i] * 1e6), std::llround((1e6 + at_ms) * 1e6));
      const int64_t heard = d.run_sound_heard_ns.load();
      if (std::isnan(c.heard_ms[i]))
        EXPECT_EQ(heard, 0) << c.name << ", callback " << i;
      else
        EXPECT_NEAR(double(heard) * 1e-6, c.heard_ms[i], 1e-6) << c.name << ", callback " << i;
    }
  }
}

// From the server's own reports the run is placed by the latest placement among those of
// the last few seconds: PipeWire's reports place the sound up to a period of its graph early,
// never late, so the latest is the nearest and a lone early report does not move the picture;
// a sound that comes later (after a stall) is followed from its first report, one that comes
// earlier once the reports before it have aged out.
TEST(AudioMonitorDevice, PlacesTheRunByTheLatestOfItsRecentReports) {
  struct Case {
    const char* name;
    std::vector<double> taken_s;     // when each report was taken
    std::vector<double> placed_ms;   // where each placed the run's first sound
    std::vector<double> heard_ms;    // the run's placement after it
  };
  const std::vector<Case> cases = {
      {"a period's spread", {0.0, 0.1, 0.2, 0.3, 0.4}, {990, 1000, 982, 995, 979}, {990, 1000, 1000, 1000, 1000}},
      {"the same report again", {0.0, 0.0, 0.1}, {1000, 1000, 990}, {1000, 1000, 1000}},
      {"later after a stall", {0.0, 0.1, 1.5, 1.6}, {1000, 995, 2000, 1990}, {1000, 1000, 2000, 2000}},
      {"earlier, once the later ones aged out", {0.0, 3.0, 6.5, 7.0}, {1000, 970, 975, 972},
       {1000, 1000, 975, 975}},
  };
  for (const Case& c : cases) {
    AudioMonitorCallbackData d{};
    for (size_t i = 0; i < c.placed_ms.size(); ++i) {
      const int64_t placed = audio_monitor_place_by_reports(&d, std::llround((1e3 + c.taken_s[i]) * 1e9),
                                                            std::llround(c.placed_ms[i] * 1e6));
      EXPECT_NEAR(double(placed) * 1e-6, c.heard_ms[i], 1e-6) << c.name << ", report " << i;
    }
  }
  // Reports come ten times a second: the span's worth is kept however many there are.
  AudioMonitorCallbackData d{};
  audio_monitor_place_by_reports(&d, 1'000'000'000'000, 1'000'000'000);
  int64_t placed = 0;
  for (int i = 1; i < 55; ++i) placed = audio_monitor_place_by_reports(&d, 1'000'000'000'000 + i * 100'000'000LL, 990'000'000);
  EXPECT_EQ(placed, 1'000'000'000);
}

TEST(AudioMonitorDevice, FiftyStartPauseCycles) {
  FedOutput fed;
  AudioMonitor& m = fed.m;
  ASSERT_TRUE(m.have_valid_audio_stream());
  for (int i = 0; i < 50; ++i) {
    m.start_bg_thread_play();
    m.start_audio_out_stream();
    std::this_thread::sleep_for(2ms);
    m.pause_audio_out_stream();
    m.stop_bg_thread_audio_process();
  }
  m.start_bg_thread_play();
  m.start_audio_out_stream();
  const uint64_t f0 = m.callback_data().frames_from_ring.load();
  std::this_thread::sleep_for(200ms);
  EXPECT_GT(m.callback_data().frames_from_ring.load(), f0 + 4800);
  EXPECT_EQ(m.callback_data().write_error.load(), 0);
  m.pause_audio_out_stream();
  m.stop_bg_thread_audio_process();
}

// The dummy output playing a counter for 100 ms, as after a press of play.
struct PlayingOutput : FedOutput {
  PlayingOutput() {
    m.start_bg_thread_play();
    m.start_audio_out_stream();
    std::this_thread::sleep_for(100ms);
  }
};

// A paused stream runs on in silence after it has played out its run, so that a play soon
// after starts on a running stream; a change of device meanwhile waits only for the play-out.
TEST(AudioMonitorDevice, APausedStreamRunsOnInSilence) {
  PlayingOutput play;
  AudioMonitor& m = play.m;
  ASSERT_TRUE(m.have_valid_audio_stream());
  m.pause_audio_out_stream();
  m.stop_bg_thread_audio_process();
  auto& cb = m.callback_data();
  const uint64_t played_out = 2 * std::max<uint64_t>(cb.queue_frames, 1);
  for (int i = 0; i < 500 && cb.quiet_frames.load() < played_out; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(cb.quiet_frames.load(), played_out);
  const uint64_t quiet = cb.quiet_frames.load(), sound = cb.frames_from_ring.load();
  for (int i = 0; i < 500 && cb.quiet_frames.load() < quiet + 4800; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_GE(cb.quiet_frames.load(), quiet + 4800) << "the paused stream stopped asking";
  EXPECT_EQ(cb.frames_from_ring.load(), sound);
  const auto before = std::chrono::steady_clock::now();
  m.update_out_default_device();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "the change waited for the whole pause";
  ASSERT_TRUE(m.have_valid_audio_stream());
}

TEST(AudioMonitorDevice, DeviceChangeDuringPlaySurvives) {
  PlayingOutput play;
  AudioMonitor& m = play.m;
  ASSERT_TRUE(m.have_valid_audio_stream());
  m.update_out_default_device();
  ASSERT_TRUE(m.have_valid_audio_stream());
  EXPECT_TRUE(m.is_bg_process_running());
  // The reopened stream goes on taking samples: 100 ms of them, waited for with room for a
  // loaded machine's late device thread.
  const uint64_t f0 = m.callback_data().frames_from_ring.load();
  for (int i = 0; i < 1000 && m.callback_data().frames_from_ring.load() <= f0 + 4800; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_GT(m.callback_data().frames_from_ring.load(), f0 + 4800);
  m.pause_audio_out_stream();
  m.stop_bg_thread_audio_process();
}

// A one-frame preview: 1920 samples reach the device, then the end is notified once.
TEST(AudioMonitorDevice, SeekPreviewEndsOnceAfterItsSamples) {
  DummyOutput out;
  AudioMonitor& m = *out.mon;
  ASSERT_TRUE(m.have_valid_audio_stream());
  TestRing src(2, 240000);
  src.push(48000, [](uint32_t, uint32_t) { return 0.5f; });
  m.set_src_ring_buffer(&src.rb, AUDIO_LAYOUT_STEREO, true);
  int ends = 0;
  m.set_seek_end_handler([&] { ++ends; });
  m.start_bg_thread_seek(1.0f / 25.0f);
  m.start_audio_out_stream();
  for (int i = 0; i < 300 && ends == 0; ++i) {
    std::this_thread::sleep_for(5ms);
    pelmo::drain_main_queue();
  }
  std::this_thread::sleep_for(50ms);
  pelmo::drain_main_queue();
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(m.is_bg_process_running());
  EXPECT_EQ(src.readable(), 48000u - 1920u);
  EXPECT_EQ(m.callback_data().frames_from_ring.load(),
            1920u + uint64_t(std::llround(m.software_latency() * 48000)));  // after the latency fill
  m.pause_audio_out_stream();
}

// A device change in the middle of a preview still ends it, once.
TEST(AudioMonitorDevice, DeviceChangeEndsAPreview) {
  DummyOutput out;
  AudioMonitor& m = *out.mon;
  ASSERT_TRUE(m.have_valid_audio_stream());
  TestRing src(2, 240000);
  src.push(48000, [](uint32_t, uint32_t) { return 0.5f; });
  m.set_src_ring_buffer(&src.rb, AUDIO_LAYOUT_STEREO, true);
  int ends = 0;
  m.set_seek_end_handler([&] { ++ends; });
  m.start_bg_thread_seek(0.5f);  // the stream stays paused: the preview cannot finish
  m.update_out_default_device();
  ASSERT_TRUE(m.have_valid_audio_stream());
  EXPECT_FALSE(m.is_bg_process_running());
  std::this_thread::sleep_for(20ms);
  pelmo::drain_main_queue();
  EXPECT_EQ(ends, 1);
}

}  // namespace
