// The wait a user sees when a movie is opened: a 4K HAP Q movie with film grain written by
// ffmpeg (one chunk per frame, as ffmpeg writes by default), opened, its frame cache shaped
// by set_new_file and its first 10 frames decoded (cache_min_buffer_frame_from_frame(0)).
// Each measurement runs in a fresh child process, so the frame memory is new as it is at
// the first file a player opens; the child also times the same prefill once more (memory
// already touched), and the parent reports medians. Then the steady pace of the read-ahead
// worker on the same movie.
// Usage: pelmo_first_prefill_bench [runs, default 7] (Google Benchmark options are accepted
// for the worker part).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "playback/cache/frame_compressed_buffer.h"
#include "playback/file/file_to_play.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Timings {
  double open_ms = -1, set_new_file_ms = -1, prefill_ms = -1, second_prefill_ms = -1;
};

// In the child: open, shape, prefill twice. Negative times mean a failure.
Timings measure_once(const std::string& path) {
  Timings t;
  auto t0 = Clock::now();
  auto file = std::make_shared<FileToPlay>(path);
  if (file->error()) return t;
  t.open_ms = ms_since(t0);
  FrameCompressedBuffer cache(25, 10);
  t0 = Clock::now();
  if (!cache.set_new_file(file)) return t;
  t.set_new_file_ms = ms_since(t0);
  cache.set_new_play_mode(1);
  cache.set_coeff_play(1);
  t0 = Clock::now();
  if (!cache.cache_min_buffer_frame_from_frame(0)) return t;
  t.prefill_ms = ms_since(t0);
  t0 = Clock::now();
  cache.cache_min_buffer_frame_from_frame(0);
  t.second_prefill_ms = ms_since(t0);
  return t;
}

// One measurement in a child process: no thread of the parent exists there, and the child
// starts with no frame memory of its own.
bool measure_in_child(const std::string& path, Timings& out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    const Timings t = measure_once(path);
    const ssize_t n = write(fds[1], &t, sizeof t);
    _exit(n == ssize_t(sizeof t) ? 0 : 1);
  }
  close(fds[1]);
  const ssize_t n = read(fds[0], &out, sizeof out);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return n == ssize_t(sizeof out) && WIFEXITED(status) && WEXITSTATUS(status) == 0 && out.prefill_ms >= 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void bm_worker_fps(benchmark::State& state, const std::string* path) {
  auto file = std::make_shared<FileToPlay>(*path);
  if (file->error()) return state.SkipWithError(file->error()->c_str());
  FrameCompressedBuffer cache(25, 10);
  cache.set_new_file(file);
  cache.set_new_play_mode(1);
  cache.set_coeff_play(1);
  cache.cache_min_buffer_frame_from_frame(0);
  cache.start_bg_thread_cache_frame();
  while (!cache.is_queue_full()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  if (!pelmo::testing::tool_available("ffmpeg")) {
    std::fprintf(stderr, "ffmpeg not found\n");
    return 1;
  }
  pelmo::testing::TempDir dir;
  const std::string path = dir.file("grain_4k_hap_q.mov");
  std::printf("Writing a 4K HAP Q movie with grain (30 frames)...\n");
  std::fflush(stdout);
  pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=3840x2160:r=25:d=1.2,noise=alls=24:allf=t+u",
                          "-c:v", "hap", "-format", "hap_q", path});
  {
    // Read once so the movie sits in the page cache, as a movie just copied or played does.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    while (in.read(chunk.data(), std::streamsize(chunk.size())) || in.gcount() > 0) {
    }
  }

  std::vector<double> open, shape, first, second;
  for (int i = 0; i < runs; ++i) {
    Timings t;
    if (!measure_in_child(path, t)) {
      std::fprintf(stderr, "measurement failed\n");
      return 1;
    }
    open.push_back(t.open_ms);
    shape.push_back(t.set_new_file_ms);
    first.push_back(t.prefill_ms);
    second.push_back(t.second_prefill_ms);
  }
  std::printf("4K HAP Q with grain, one chunk a frame, median of %d fresh processes:\n", runs);
  std::printf("  open %.1f ms | set_new_file %.1f ms | first prefill of 10 frames %.1f ms "
              "(min %.1f, max %.1f) | same prefill again %.1f ms\n",
              median(open), median(shape), median(first), *std::min_element(first.begin(), first.end()),
              *std::max_element(first.begin(), first.end()), median(second));
  std::fflush(stdout);

  benchmark::RegisterBenchmark("first_prefill/worker/hap_q_grain/4K", bm_worker_fps, &path)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(2.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
