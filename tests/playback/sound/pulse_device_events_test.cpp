// Device events on a real PulseAudio server: the server announces every change of its sinks
// and sources (a stream starting, a recorder connecting), and the sound library rescans its
// devices after each; only a change of the output devices or of the default output reaches
// the player as a device change.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "platform/base/main_queue.h"
#include "playback/sound/audio_monitor_output.h"
#include "playback/sound/sound_context.h"
#include "pulse_server.h"
#include "timed_recorder.h"

namespace {

using namespace std::chrono_literals;
using namespace pelmo::testing;

// Flushes the library's events as the main loop does, for `seconds` or until `done`.
template <class Done>
bool pump(double seconds, Done done) {
  for (int i = 0; i < int(seconds * 100); ++i) {
    pelmo::drain_main_queue();
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  pelmo::drain_main_queue();
  return done();
}

TEST(PulseNullSinkDevices, OnlyAChangeOfOutputDevicesIsReported) {
  TempDir dir;
  PulseNullSink server(dir.path().string());
  if (!server.running()) GTEST_SKIP() << "no PulseAudio server for the sound test: " << server.failure();
  SoundIo* ctx = sound_context_create();
  ASSERT_NE(ctx, nullptr);
  int changes = 0;
  sound_context_hooks(ctx).on_devices_change = [&] { ++changes; };
  {
    const SoundIoBackend pulse[] = {SoundIoBackendPulseAudio};
    auto mon = AudioMonitor::init_with_soundio(ctx, pulse, 1);
    ASSERT_FALSE(mon->error()) << *mon->error();
    EXPECT_TRUE(pump(3, [&] { return changes >= 1; }));
    EXPECT_EQ(changes, 1);  // the first scan

    // A recorder on the monitor and the player's own stream starting: events of the server,
    // no change of devices.
    TimedRecorder recorder;
    ASSERT_TRUE(recorder.start(PulseNullSink::kMonitorSource));
    mon->create_audio_out_stream();
    ASSERT_TRUE(mon->have_valid_audio_stream());
    mon->start_audio_out_stream();
    pump(1.5, [] { return false; });
    EXPECT_EQ(changes, 1);
    mon->pause_audio_out_stream();
    recorder.stop();
    pump(0.5, [] { return false; });
    EXPECT_EQ(changes, 1);

    // A new sound card, then it becoming the default output.
    ASSERT_EQ(run_tool({"pactl", "load-module", "module-null-sink", "sink_name=pelmo_second"}).exit_code, 0);
    EXPECT_TRUE(pump(3, [&] { return changes >= 2; }));
    ASSERT_EQ(run_tool({"pactl", "set-default-sink", "pelmo_second"}).exit_code, 0);
    EXPECT_TRUE(pump(3, [&] { return changes >= 3; }));
    pump(0.3, [] { return false; });
    EXPECT_EQ(changes, 3);
  }
  pelmo::drain_main_queue();
  sound_context_destroy(ctx);
}

// A server with no sink at all (the sound library crashes on one): the context does not
// connect, then connects and reports the devices once a sink comes.
TEST(PulseNullSinkDevices, ServerWithoutSinkIsJoinedOnceASinkComes) {
  TempDir dir;
  PulseNullSink server(dir.path().string(), false);
  if (!server.running()) GTEST_SKIP() << "no PulseAudio server for the sound test: " << server.failure();
  const SoundIoBackend pulse[] = {SoundIoBackendPulseAudio, SoundIoBackendDummy};

  // A context that goes while it waits.
  SoundIo* gone = sound_context_create();
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(sound_context_connect(gone, pulse, 2, nullptr), SoundIoErrorNoSuchDevice);
  sound_context_destroy(gone);
  pelmo::drain_main_queue();

  SoundIo* ctx = sound_context_create();
  ASSERT_NE(ctx, nullptr);
  int changes = 0;
  sound_context_hooks(ctx).on_devices_change = [&] { ++changes; };
  std::string tried;
  bool fallback = true;
  // The server is the system's sound: no other backend takes its place.
  EXPECT_EQ(sound_context_connect(ctx, pulse, 2, &fallback, &tried), SoundIoErrorNoSuchDevice);
  EXPECT_EQ(tried, "PulseAudio");
  EXPECT_FALSE(fallback);
  pump(0.5, [] { return false; });
  EXPECT_EQ(ctx->current_backend, SoundIoBackendNone);
  EXPECT_EQ(changes, 0);

  ASSERT_TRUE(server.add_sink());
  EXPECT_TRUE(pump(20, [&] { return changes >= 1; }));
  EXPECT_EQ(ctx->current_backend, SoundIoBackendPulseAudio);
  EXPECT_GE(soundio_default_output_device_index(ctx), 0);
  const SoundIoBackend again[] = {SoundIoBackendPulseAudio};
  EXPECT_EQ(sound_context_connect(ctx, again, 1, nullptr), 0);
  pelmo::drain_main_queue();
  sound_context_destroy(ctx);
}

}  // namespace
