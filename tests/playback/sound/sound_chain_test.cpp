// The whole sound chain on the dummy device: a WAV source, the mixing buffer and its
// worker, the output mixer and its worker, the device thread. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "platform/base/main_queue.h"
#include "playback/sound/audio_monitor_output.h"
#include "playback/sound/audio_src_buffer.h"
#include "playback/sound/sound_context.h"

namespace {

using namespace std::chrono_literals;
using namespace pelmo::testing;

TEST(AudioSoundChain, PlaysPausesSeeksAndRebuilds) {
  TempDir dir;
  WavFmt fmt;  // stereo 44.1 kHz, a constant level, 3 seconds
  fmt.rate = 44100;
  std::vector<uint8_t> pcm(44100 * 3 * 4);
  for (size_t i = 0; i < pcm.size(); i += 2) {
    pcm[i] = 0x00;
    pcm[i + 1] = 0x20;  // 8192
  }
  write_bytes(dir.file("level.wav"), wav_build_simple(fmt, pcm));

  SoundIo* ctx = sound_context_create();
  ASSERT_NE(ctx, nullptr);
  {
    const SoundIoBackend dummy[] = {SoundIoBackendDummy};
    auto mon = AudioMonitor::init_with_soundio(ctx, dummy, 1);
    mon->create_audio_out_stream();
    ASSERT_TRUE(mon->have_valid_audio_stream());
    auto buf = AudioSrcBuffer::init_with_soundio(ctx);
    AudioMonitor* m = mon.get();
    buf->set_ring_reader_stop([m] { m->stop_bg_thread_audio_process(); });
    int seek_ends = 0;
    mon->set_seek_end_handler([&] { ++seek_ends; });

    AllAudioSrcTracks all;
    all.add_track(AudioSrcTrack::init_with_wav_filepath(dir.file("level.wav")));
    all.set_start_range(0, 3);
    buf->set_loop_mode(true);
    buf->rebuild_audio_buffer_from_audio_tracks(all);
    ASSERT_TRUE(buf->have_audio_buffering());
    mon->set_src_ring_buffer(buf->dst_buffer_ring_buffer(), buf->dst_layout(), buf->is_dst_clamp());

    auto& cb = mon->callback_data();
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(buf->update_audio_buffering_for_coeff_read(round == 1 ? -2 : 1));
      ASSERT_TRUE(buf->start_cache_from_time(1.0, false));
      cb.first_audible_ns = 0;
      cb.want_first_audible = true;
      mon->start_bg_thread_play();
      mon->start_audio_out_stream();
      std::this_thread::sleep_for(250ms);
      EXPECT_NE(cb.first_audible_ns.load(), 0) << round;
      // Pause: mixing worker, stream, mixer worker.
      buf->stop_bg_audio_cache_thread();
      mon->pause_audio_out_stream();
      mon->stop_bg_thread_audio_process();
    }
    // Peaks of the level (0.25) reached the meters.
    void* p[2];
    uint32_t n = 0;
    audio_planar_ring_buffer_read_ptrs(mon->dst_peak_ring_buffer(), &n, p);
    ASSERT_GT(n, 0u);
    EXPECT_FLOAT_EQ(static_cast<float*>(p[0])[n - 1], 0.25f);

    // A seek preview while the last one may still run: the start stops it first.
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(buf->start_cache_from_time(0.5 + i, true));
      mon->start_bg_thread_seek(1.0f / 25.0f);
      mon->start_audio_out_stream();
    }
    for (int i = 0; i < 400 && seek_ends == 0; ++i) {
      std::this_thread::sleep_for(5ms);
      pelmo::drain_main_queue();
    }
    mon->pause_audio_out_stream();
    EXPECT_EQ(seek_ends, 1);

    // A rebuild while playing stops both workers before the ring goes.
    ASSERT_TRUE(buf->start_cache_from_time(0.0, false));
    mon->start_bg_thread_play();
    mon->start_audio_out_stream();
    std::this_thread::sleep_for(50ms);
    buf->rebuild_audio_buffer_from_audio_tracks(all);
    EXPECT_FALSE(mon->is_bg_process_running());
    mon->set_src_ring_buffer(buf->dst_buffer_ring_buffer(), buf->dst_layout(), buf->is_dst_clamp());
    mon->pause_audio_out_stream();
    buf.reset();
    mon.reset();
  }
  pelmo::drain_main_queue();
  sound_context_destroy(ctx);
}

}  // namespace
