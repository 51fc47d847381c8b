#include "playback/sound/sound_context.h"

#include <gtest/gtest.h>

#include <thread>

#include "fixtures/temp_dir.h"
#include "platform/base/main_queue.h"
#include "playback/sound/audio_monitor_output.h"
#include "silent_pulse_server.h"

namespace {

constexpr SoundIoBackend kDummy[] = {SoundIoBackendDummy};

// Device events come in on a library thread, which only wakes the main thread; the flush
// and the handlers run on the main queue.
TEST(SoundContext, EventsAreFlushedOnTheMainQueue) {
  SoundIo* ctx = sound_context_create();
  ASSERT_NE(ctx, nullptr);
  int changes = 0;
  sound_context_hooks(ctx).on_devices_change = [&] { ++changes; };
  bool fallback = true;
  ASSERT_EQ(sound_context_connect(ctx, kDummy, 1, &fallback), 0);
  EXPECT_FALSE(fallback);
  EXPECT_STREQ(sound_context_backend_name(ctx), "Dummy");
  std::thread([ctx] { ctx->on_events_signal(ctx); }).join();
  EXPECT_EQ(changes, 0);
  pelmo::drain_main_queue();
  EXPECT_EQ(changes, 1);  // the first flush reports the devices
  // A flush posted before the context went away does nothing afterwards.
  std::thread([ctx] { ctx->on_events_signal(ctx); }).join();
  sound_context_destroy(ctx);
  EXPECT_EQ(pelmo::drain_main_queue(), 1u);
}

TEST(SoundContext, AnOnlyBackendThatFailsIsReported) {
  SoundIo* ctx = sound_context_create();
  const SoundIoBackend none[] = {SoundIoBackendCoreAudio};  // never built on Linux
  bool fallback = true;
  std::string tried;
  EXPECT_NE(sound_context_connect(ctx, none, 1, &fallback, &tried), 0);
  EXPECT_FALSE(fallback);
  sound_context_destroy(ctx);
}

// A PulseAudio server that takes the connection and never answers keeps the main thread
// waiting for the first question only: it is not asked again, and the library, which would
// wait half a minute on it, is not sent to it.
TEST(SoundContext, SilentPulseServerIsAskedOnce) {
  pelmo::testing::TempDir dir;
  pelmo::testing::SilentPulseServer server(dir.file("pulse"));
  ASSERT_TRUE(server.listening());
  SoundIo* ctx = sound_context_create();
  ASSERT_NE(ctx, nullptr);
  const SoundIoBackend pulse[] = {SoundIoBackendPulseAudio};
  std::string tried;
  EXPECT_EQ(sound_context_connect(ctx, pulse, 1, nullptr, &tried), SoundIoErrorInitAudioBackend);
  EXPECT_EQ(tried, "PulseAudio");
  EXPECT_EQ(server.connections(), 1);

  EXPECT_EQ(sound_context_connect(ctx, pulse, 1, nullptr), SoundIoErrorInitAudioBackend);
  const SoundIoBackend pulse_then_dummy[] = {SoundIoBackendPulseAudio, SoundIoBackendDummy};
  bool fallback = false;
  tried.clear();
  EXPECT_EQ(sound_context_connect(ctx, pulse_then_dummy, 2, &fallback, &tried), 0);
  EXPECT_TRUE(fallback);
  EXPECT_EQ(tried, "PulseAudio");
  EXPECT_STREQ(sound_context_backend_name(ctx), "Dummy");
  EXPECT_EQ(server.connections(), 1);
  pelmo::drain_main_queue();
  sound_context_destroy(ctx);
}

// A lost sound server makes the output invalid with an error to show, instead of the
// library's default handler, which aborts.
TEST(SoundContext, LostServerInvalidatesTheOutput) {
  SoundIo* ctx = sound_context_create();
  {
    auto mon = AudioMonitor::init_with_soundio(ctx, kDummy, 1);
    mon->create_audio_out_stream();
    ASSERT_TRUE(mon->have_valid_audio_stream());
    int told = 0;
    sound_context_hooks(ctx).on_backend_disconnect = [&](int) { ++told; };
    ctx->on_backend_disconnect(ctx, SoundIoErrorBackendDisconnected);
    EXPECT_FALSE(mon->have_valid_audio_stream());
    EXPECT_EQ(told, 1);
    ASSERT_TRUE(mon->error());
    EXPECT_EQ(*mon->error(),
              std::string("Connection to Dummy lost (") + soundio_strerror(SoundIoErrorBackendDisconnected) + ")");
    mon->start_bg_thread_play();
    EXPECT_FALSE(mon->is_bg_process_running());
    mon->start_audio_out_stream();
  }
  pelmo::drain_main_queue();
  sound_context_destroy(ctx);
}

}  // namespace
