/*
 * Builds a playback chain from a WAV file and runs it against a test server while a recorder
 * writes what the sink plays to a raw file. The calls go in order: build, start, run_for, pause.
 * The calling thread sleeps in 10 ms rounds and drains the main queue, and between rounds it
 * samples the raw file's size. Those samples later turn a recorded frame number into a
 * steady-clock time.
 */
#include "pulse_chain_play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/base/main_queue.h"
#include "playback/sound/sound_context.h"

namespace pelmo::testing {

using namespace std::chrono_literals;

void PulseChain::build(const std::string& wav, double wav_seconds, PulseChainRecording* out) {
  ctx_ = sound_context_create();
  ASSERT_NE(ctx_, nullptr);
  const SoundIoBackend pulse[] = {SoundIoBackendPulseAudio};
  mon_ = AudioMonitor::init_with_soundio(ctx_, pulse, 1);
  ASSERT_FALSE(mon_->error()) << *mon_->error();
  mon_->create_audio_out_stream();
  ASSERT_TRUE(mon_->have_valid_audio_stream()) << mon_->error().value_or("");
  out->device_channels = mon_->nb_channels_out();
  buf_ = AudioSrcBuffer::init_with_soundio(ctx_);
  AudioMonitor* m = mon_.get();
  // The callback holds a bare pointer to the monitor, so the buffer must be gone before the
  // monitor is; the destructor resets them in that order.
  buf_->set_ring_reader_stop([m] { m->stop_bg_thread_audio_process(); });

  AllAudioSrcTracks all;
  all.add_track(AudioSrcTrack::init_with_wav_filepath(wav));
  all.set_start_range(0, wav_seconds);
  all.guess_layout();
  out->source_layout = all.get_out_layout();
  buf_->set_loop_mode(false);
  buf_->rebuild_audio_buffer_from_audio_tracks(all);
  ASSERT_TRUE(buf_->have_audio_buffering());
  mon_->set_src_ring_buffer(buf_->dst_buffer_ring_buffer(), buf_->dst_layout(), buf_->is_dst_clamp());
}

// Also runs after a build that stopped early: members not yet made are null, and without a context
// nothing is left to drain or destroy.
PulseChain::~PulseChain() {
  buf_.reset();
  mon_.reset();
  if (!ctx_) return;
  pelmo::drain_main_queue();
  sound_context_destroy(ctx_);
}

// The step is set before caching begins, and the stream starts last. A failed assertion returns
// before the mixer's worker or the stream is started.
void PulseChain::start(double from, int32_t step) {
  ASSERT_TRUE(buf_->update_audio_buffering_for_coeff_read(step));
  ASSERT_TRUE(buf_->start_cache_from_time(from, false));
  mon_->start_bg_thread_play();
  mon_->start_audio_out_stream();
}

void PulseChain::pause() {
  buf_->stop_bg_audio_cache_thread();
  mon_->pause_audio_out_stream();
  mon_->stop_bg_thread_audio_process();
}

void PulseChain::run_for(int ms, const std::function<void(AudioMonitor&)>& each) {
  // Whole rounds only: 4000 ms gives 400, 15 ms gives one, under 10 ms none. Time spent in the
  // queue and in `each` comes on top.
  for (int i = 0; i < ms / 10; ++i) {
    std::this_thread::sleep_for(10ms);
    pelmo::drain_main_queue();
    if (each) each(*mon_);
  }
}

void play_wav_through_pulse(PulseNullSink& server, const std::string& wav, const std::string& raw_path,
                            const PulseChainPlay& play, PulseChainRecording* out) {
  PulseChain chain;
  ASSERT_NO_FATAL_FAILURE(chain.build(wav, play.wav_seconds, out));
  // Recording begins before the chain starts, so the first sound is not missed.
  ASSERT_TRUE(server.start_recording(raw_path));
  ASSERT_NO_FATAL_FAILURE(chain.start(play.from, play.step));
  // At least one channel, so the division below never has a zero divisor. With two channels a
  // frame is 8 bytes, and 8004 bytes count as 1000 frames.
  const size_t frame_bytes = sizeof(float) * std::max<size_t>(1, out->device_channels);
  const auto note_growth = [&] {
    std::error_code ec;
    const size_t frames = size_t(std::filesystem::file_size(raw_path, ec)) / frame_bytes;
    // Keeps frame counts strictly rising, each with the time it was first seen.
    if (ec || (!out->growth.empty() && frames <= out->growth.back().frames)) return;
    out->growth.push_back({std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
                           frames});
  };
  chain.run_for(play.play_ms, [&](AudioMonitor& mon) {
    note_growth();
    if (play.while_playing) play.while_playing(mon);
  });
  AudioMonitor& mon = chain.monitor();
  EXPECT_FALSE(mon.error());
  // Read before the pause, so that stopping the stream adds nothing to these counts.
  out->underflows = mon.callback_data().underflows.load();
  out->short_callbacks = mon.callback_data().short_callbacks.load();
  out->min_request_frames = mon.callback_data().min_request_frames.load();
  out->waits_when_dry = mon.callback_data().waits_when_dry.load();
  chain.pause();
  // What the device was given plays out: a period of the largest quantum and more.
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_for(10ms);
    note_growth();
  }
  out->samples = server.stop_recording();
}

double PulseChainRecording::sink_time_of(size_t frame) const {
  return sink_time_from_reads(growth, 48000, frame, 2.0);
}

std::vector<double> PulseChainRecording::growth_times() const {
  std::vector<double> times;
  for (const RecorderRead& r : growth) times.push_back(r.time);
  return times;
}

std::string PulseChainRecording::output_account() const {
  return "; the output reported " + std::to_string(underflows) + " underflow(s) and " +
         std::to_string(short_callbacks) + " short callback(s)";
}

}  // namespace pelmo::testing
