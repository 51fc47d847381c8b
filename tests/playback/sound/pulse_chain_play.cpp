#include "pulse_chain_play.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/base/main_queue.h"
#include "playback/sound/audio_monitor_output.h"
#include "playback/sound/audio_src_buffer.h"
#include "playback/sound/sound_context.h"

namespace pelmo::testing {

using namespace std::chrono_literals;

void play_wav_through_pulse(PulseNullSink& server, const std::string& wav, const std::string& raw_path,
                            const PulseChainPlay& play, PulseChainRecording* out) {
  SoundIo* ctx = sound_context_create();
  ASSERT_NE(ctx, nullptr);
  // The context goes last, after the monitor and the buffer, even when the test fails.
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
  out->device_channels = mon->nb_channels_out();
  auto buf = AudioSrcBuffer::init_with_soundio(ctx);
  AudioMonitor* m = mon.get();
  buf->set_ring_reader_stop([m] { m->stop_bg_thread_audio_process(); });

  AllAudioSrcTracks all;
  all.add_track(AudioSrcTrack::init_with_wav_filepath(wav));
  all.set_start_range(0, play.wav_seconds);
  all.guess_layout();
  out->source_layout = all.get_out_layout();
  buf->set_loop_mode(false);
  buf->rebuild_audio_buffer_from_audio_tracks(all);
  ASSERT_TRUE(buf->have_audio_buffering());
  mon->set_src_ring_buffer(buf->dst_buffer_ring_buffer(), buf->dst_layout(), buf->is_dst_clamp());

  ASSERT_TRUE(server.start_recording(raw_path));
  ASSERT_TRUE(buf->update_audio_buffering_for_coeff_read(play.step));
  ASSERT_TRUE(buf->start_cache_from_time(play.from, false));
  mon->start_bg_thread_play();
  mon->start_audio_out_stream();
  for (int i = 0; i < play.play_ms / 10; ++i) {  // flushing the library's events as the main loop does
    std::this_thread::sleep_for(10ms);
    pelmo::drain_main_queue();
    if (play.while_playing) play.while_playing(*mon);
  }
  EXPECT_FALSE(mon->error());
  out->underflows = mon->callback_data().underflows.load();
  out->short_callbacks = mon->callback_data().short_callbacks.load();
  out->min_request_frames = mon->callback_data().min_request_frames.load();
  buf->stop_bg_audio_cache_thread();
  mon->pause_audio_out_stream();
  mon->stop_bg_thread_audio_process();
  // What the device was given plays out: a period of the largest quantum and more.
  std::this_thread::sleep_for(600ms);
  out->samples = server.stop_recording();
  buf.reset();
  mon.reset();
}

std::string PulseChainRecording::output_account() const {
  return "; the output reported " + std::to_string(underflows) + " underflow(s) and " +
         std::to_string(short_callbacks) + " short callback(s)";
}

}  // namespace pelmo::testing
