// The sound chain: one mixing step (stereo straight into the ring, and 8 channels at 44.1 kHz
// through the mapping mixer), the rate at which the dummy device consumes 10 s of play, the
// processor time of a paused player with its stream open, and the time from "play" to the
// first non-silent sample handed to the device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "platform/base/main_queue.h"
#include "playback/sound/audio_monitor_output.h"
#include "playback/sound/audio_src_buffer.h"
#include "playback/sound/sound_context.h"

namespace {

using namespace std::chrono_literals;

// The clock sums the processor time of all threads of the process, so the sound threads are
// counted while the calling thread sleeps.
double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Paths filled in by main before any benchmark runs. The device benchmarks read g_stereo48
// directly.
std::string g_stereo48, g_multi441;

void write_wav(const std::string& path, uint16_t channels, uint32_t rate, uint32_t seconds) {
  pelmo::testing::WavFmt fmt;
  fmt.channels = channels;
  fmt.rate = rate;
  // 16-bit samples take two bytes each: stereo at 48 kHz for 10 s needs 1,920,000 bytes.
  // size_t{rate} makes the whole product size_t wide.
  std::vector<uint8_t> pcm(size_t{rate} * seconds * channels * 2);
  for (size_t i = 0; i < pcm.size() / 2; ++i) {
    // The phase follows the interleaved sample index, so neighbouring channels are slightly
    // shifted against each other. In stereo each channel advances 0.02 per frame, a tone of about
    // 153 Hz.
    const auto v = static_cast<int16_t>(8000 * std::sin(double(i) * 0.01));
    pcm[2 * i] = static_cast<uint8_t>(v);
    // Going through uint16_t keeps the bit pattern of negative samples for the shift: -2 is 0xFFFE
    // and is stored as FE, FF.
    pcm[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  }
  pelmo::testing::write_bytes(path, pelmo::testing::wav_build_simple(fmt, pcm));
}

// The source buffer and, if asked for, a monitor on the dummy device, joined by the buffer's ring.
// Call load before play, and play and pause only on a chain built with a device, since mon is null
// otherwise.
struct Chain {
  SoundIo* ctx = sound_context_create();
  std::unique_ptr<AudioMonitor> mon;
  std::unique_ptr<AudioSrcBuffer> buf;
  AllAudioSrcTracks all;
  explicit Chain(bool with_device) {
    buf = AudioSrcBuffer::init_with_soundio(ctx);
    if (with_device) {
      const SoundIoBackend dummy[] = {SoundIoBackendDummy};
      mon = AudioMonitor::init_with_soundio(ctx, dummy, 1);
      mon->create_audio_out_stream();
      AudioMonitor* m = mon.get();
      // The callback keeps a bare pointer to the monitor, so the buffer must be destroyed before
      // the monitor.
      buf->set_ring_reader_stop([m] { m->stop_bg_thread_audio_process(); });
    }
  }
  void load(const std::string& path, AudioLayout layout, bool mapped) {
    auto t = AudioSrcTrack::init_with_wav_filepath(path);
    // Each channel gets a mask of two neighbouring bits, wrapping at 8: channel 0 gets bits 0 and
    // 1, channel 7 gets bits 7 and 0.
    if (mapped)
      for (uint32_t c = 0; c < t->channels(); ++c) t->set_user_audio_mapping((1ull << c) | (1ull << ((c + 1) % 8)), c);
    all.set_out_layout(layout);
    all.add_track(t);
    all.set_start_range(0, 1000);
    buf->set_loop_mode(true);
    buf->rebuild_audio_buffer_from_audio_tracks(all);
    // The ring, layout and clamp flag are read only after the rebuild, so the monitor is given the
    // values that belong to the tracks just loaded.
    if (mon) mon->set_src_ring_buffer(buf->dst_buffer_ring_buffer(), buf->dst_layout(), buf->is_dst_clamp());
  }
  void play() {
    buf->update_audio_buffering_for_coeff_read(1);
    // Caching begins before the monitor's thread and the stream, so the ring can start to fill
    // before the device asks for sound.
    buf->start_cache_from_time(0.0, false);
    mon->start_bg_thread_play();
    mon->start_audio_out_stream();
  }
  void pause() {
    // The writer of the ring stops first, then the stream, and the monitor's thread last.
    buf->stop_bg_audio_cache_thread();
    mon->pause_audio_out_stream();
    mon->stop_bg_thread_audio_process();
  }
  ~Chain() {
    // The buffer goes before the monitor its callback points to. The main queue is drained while
    // the context still exists, and the context goes last.
    buf.reset();
    mon.reset();
    pelmo::drain_main_queue();
    sound_context_destroy(ctx);
  }
};

void bm_mixing_step(benchmark::State& state, const std::string* path, AudioLayout layout, bool mapped) {
  Chain c(false);
  c.load(*path, layout, mapped);
  c.buf->start_cache_from_time(0.0, true);
  AudioPlanarRingBuffer* ring = c.buf->dst_buffer_ring_buffer();
  for (auto _ : state) {
    state.PauseTiming();
    // No device reads the ring here, so it is emptied before each step to make room. The clearing
    // is kept out of the measured time.
    audio_planar_ring_buffer_clear(ring);
    state.ResumeTiming();
    if (!c.buf->act_cache_audio()) state.SkipWithError("no step");
  }
  state.counters["simple_mapping"] = c.buf->have_simple_mapping();
  // The rate divides the number of steps by the measured time: 500 steps in 2 s give 250.
  state.counters["realtime_x"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);  // seconds of sound per second
}

void bm_play_rate(benchmark::State& state) {
  Chain c(true);
  if (!c.mon->have_valid_audio_stream()) return state.SkipWithError("no dummy stream");
  c.load(g_stereo48, AUDIO_LAYOUT_STEREO, false);
  for (auto _ : state) {
    c.play();
    // Leaves the start-up out of the measurement.
    std::this_thread::sleep_for(300ms);
    auto& cb = c.mon->callback_data();
    // The counters run on from the start of play, so only their growth over the window is used.
    const uint64_t f0 = cb.frames_from_ring, u0 = cb.underflows, k0 = cb.short_callbacks;
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(10s);
    // The elapsed time is measured because a sleep may last longer than asked: 480,000 frames in
    // 10.0 s give 48,000.
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["samples_per_s"] = double(cb.frames_from_ring - f0) / secs;
    state.counters["underflows"] = double(cb.underflows - u0);
    state.counters["short_callbacks"] = double(cb.short_callbacks - k0);
    c.pause();
  }
}

void bm_idle_paused(benchmark::State& state) {
  Chain c(true);
  if (!c.mon->have_valid_audio_stream()) return state.SkipWithError("no dummy stream");
  c.load(g_stereo48, AUDIO_LAYOUT_STEREO, false);
  c.play();
  // Play runs briefly first, so that what is measured is a stream that was started and then
  // paused, not one that never ran.
  std::this_thread::sleep_for(200ms);
  c.pause();
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpu0 = process_cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu += process_cpu_seconds() - cpu0;
  }
  // 0.03 s of processor time over 3 s of wall time is 1%. Several busy threads together can exceed
  // 100%.
  state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
}

void bm_playing_cpu(benchmark::State& state) {
  Chain c(true);
  if (!c.mon->have_valid_audio_stream()) return state.SkipWithError("no dummy stream");
  c.load(g_stereo48, AUDIO_LAYOUT_STEREO, false);
  c.play();
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpu0 = process_cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu += process_cpu_seconds() - cpu0;
  }
  // Stopping comes after the loop, so its cost stays out of the figure.
  c.pause();
  state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
}

// From the controller's play sequence to the first non-silent sample given to the device.
void bm_play_to_first_sound(benchmark::State& state) {
  Chain c(true);
  if (!c.mon->have_valid_audio_stream()) return state.SkipWithError("no dummy stream");
  c.load(g_stereo48, AUDIO_LAYOUT_STEREO, false);
  double total_ms = 0, start_ms = 0;
  for (auto _ : state) {
    auto& cb = c.mon->callback_data();
    // Cleared before the request flag is raised and before play: a time left from the previous
    // round would end the wait below at once.
    cb.first_audible_ns = 0;
    cb.want_first_audible = true;
    const auto t0 = std::chrono::steady_clock::now();
    c.play();
    const auto t1 = std::chrono::steady_clock::now();
    while (cb.first_audible_ns == 0) std::this_thread::sleep_for(100us);
    // The callback's stamp is in nanoseconds, so the start is brought to the same unit, counted
    // from the steady clock's epoch. The difference is valid only if the stamp comes from that
    // clock too.
    const int64_t t0ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
    total_ms += double(cb.first_audible_ns - t0ns) * 1e-6;
    start_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    // Stops the chain so that the next round starts again from rest. This lies inside the
    // benchmark's own timing, so the latency is to be read from the counters, not from the time
    // column.
    c.pause();
  }
  state.counters["ms_to_first_sound"] = total_ms / double(state.iterations());
  state.counters["ms_in_play_calls"] = start_ms / double(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pelmo::testing::TempDir dir;
  g_stereo48 = dir.file("stereo48.wav");
  g_multi441 = dir.file("multi441.wav");
  write_wav(g_stereo48, 2, 48000, 10);
  write_wav(g_multi441, 8, 44100, 10);
  benchmark::RegisterBenchmark("sound/mixing_step/stereo_48k_simple", bm_mixing_step, &g_stereo48, AUDIO_LAYOUT_STEREO,
                               false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sound/mixing_step/8ch_44k1_mapped", bm_mixing_step, &g_multi441, AUDIO_LAYOUT_7_1, true)
      ->Unit(benchmark::kMillisecond);
  // The iteration count is fixed because one pass already lasts over 10 s.
  benchmark::RegisterBenchmark("sound/dummy_device/play_10s", bm_play_rate)->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("sound/idle_paused_stream_open", bm_idle_paused)
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("sound/playing_cpu", bm_playing_cpu)->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("sound/play_to_first_sound", bm_play_to_first_sound)
      ->Iterations(10)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
