// Read-ahead frame cache: frames per second the worker delivers to a clock that takes them
// as soon as they are ready, and the time of the 10-frame prefill, for 1080p and 4K HAP,
// HAP Q and HAP Q Alpha movies written by our writer (16 chunks per texture, read once
// before so they sit in the page cache); and the processor time a full, idle ring costs.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/temp_dir.h"
#include "playback/cache/frame_compressed_buffer.h"
#include "playback/file/file_to_play.h"
#include "playback/hap_movie.h"

namespace {

struct Case {
  std::string name;
  std::string path;
};

double process_cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::shared_ptr<FileToPlay> open_movie(benchmark::State& state, const Case* c) {
  auto file = std::make_shared<FileToPlay>(c->path);
  if (file->error()) {
    state.SkipWithError(file->error()->c_str());
    return nullptr;
  }
  return file;
}

// The cache on `file`, looping forward one frame a step, as the player's clock drives it.
void play_forward(FrameCompressedBuffer& cache, const std::shared_ptr<FileToPlay>& file) {
  cache.set_new_file(file);
  cache.set_new_play_mode(1);
  cache.set_coeff_play(1);
}

void bm_worker_fps(benchmark::State& state, const Case* c) {
  auto file = open_movie(state, c);
  if (!file) return;
  FrameCompressedBuffer cache(25, 10);
  play_forward(cache, file);
  cache.cache_min_buffer_frame_from_frame(0);
  cache.start_bg_thread_cache_frame();
  // Let the worker fill the ring, so the figure is the worker's steady pace.
  while (!cache.is_queue_full()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (uint32_t i = 0; i < 25; ++i) {
    VideoFrame* frame;
    const int64_t slot = cache.acquire_first_cache_frame(&frame);
    cache.consume_first_cache_frame_at_index(slot);
  }
  uint64_t corrupt = 0;
  for (auto _ : state) {
    VideoFrame* frame = nullptr;
    int64_t slot;
    while ((slot = cache.acquire_first_cache_frame(&frame)) < 0)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    corrupt += frame->status_flags != 0;
    cache.consume_first_cache_frame_at_index(slot);
  }
  cache.stop_bg_thread_cache_frame();
  if (corrupt) state.SkipWithError("corrupt frames");
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void bm_prefill(benchmark::State& state, const Case* c) {
  auto file = open_movie(state, c);
  if (!file) return;
  FrameCompressedBuffer cache(25, 10);
  play_forward(cache, file);
  for (auto _ : state) cache.cache_min_buffer_frame_from_frame(0);
}

// A full ring with nobody taking frames: the worker must sleep, not spin.
void bm_idle_full_ring(benchmark::State& state, const Case* c) {
  auto file = open_movie(state, c);
  if (!file) return;
  FrameCompressedBuffer cache(25, 10);
  play_forward(cache, file);
  cache.cache_min_buffer_frame_from_frame(0);
  cache.start_bg_thread_cache_frame();
  while (!cache.is_queue_full()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpu0 = process_cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu += process_cpu_seconds() - cpu0;
  }
  cache.stop_bg_thread_cache_frame();
  state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pelmo::testing::TempDir dir;
  std::vector<Case> cases;
  const struct {
    const char* name;
    uint32_t w, h;
  } sizes[] = {{"1080p", 1920, 1080}, {"4K", 3840, 2160}};
  for (const auto& s : sizes) {
    for (const auto& v : pelmo::testing::kHapVariants) {
      const std::string name = v.name;
      if (name != "hap" && name != "hap_q" && name != "hap_q_alpha") continue;
      Case c{name + "/" + s.name, dir.file(name + "_" + s.name + ".mov")};
      // Six distinct frames, played in a loop.
      pelmo::testing::write_hap_movie(c.path, v, s.w, s.h, 6, 16);
      cases.push_back(c);
    }
  }
  // Read each movie once so it sits in the page cache.
  for (const Case& c : cases) {
    FileToPlay file(c.path);
    for (uint32_t i = 0; i < file.get_duration_f(); ++i) file.get_frame_buf_at_frame(i);
  }
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(("frame_cache/worker/" + c.name).c_str(), bm_worker_fps, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
    benchmark::RegisterBenchmark(("frame_cache/prefill_10/" + c.name).c_str(), bm_prefill, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("frame_cache/idle_full_ring/hap_q/4K", bm_idle_full_ring, &cases[4])
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
