// The HAP file test on a 4K HAP Q movie of 600 frames (written by ffmpeg when the program
// starts): frames per second of the whole tester loop (read a bank, decode it on T threads
// while the next bank is read), beside the two limits it overlaps: reading the frames alone
// and decoding them alone on the same T threads. The file is fresh, so it reads from the
// page cache: the read figure is the machine's copy speed, not a disk's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "tasks/file_test/hap_tester.h"

namespace {

std::string g_movie;
constexpr uint32_t kFrames = 600;

void set_rate(benchmark::State& state, uint64_t frames) {
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void bm_file_test(benchmark::State& state) {
  uint64_t frames = 0;
  uint32_t threads = 0;
  for (auto _ : state) {
    HapTester tester;
    hap_tester_open(&tester, g_movie.c_str());
    threads = tester.nb_threads;
    uint64_t first = 0;
    for (;;) {
      hap_tester_join_bank(&tester, &first);
      if (hap_tester_read_bank(&tester) == 0) break;
      hap_tester_start_bank(&tester);
    }
    hap_tester_flush(&tester, &first);
    for (const HapTesterResult& r : tester.results) {
      if (r.flags != 0) state.SkipWithError("a frame failed");
    }
    frames += tester.nb_frames_done;
    hap_tester_close(&tester);
  }
  set_rate(state, frames);
  state.counters["threads"] = threads;
}

void bm_read_only(benchmark::State& state) {
  uint64_t frames = 0;
  for (auto _ : state) {
    HapTester tester;
    hap_tester_open(&tester, g_movie.c_str());
    for (;;) {
      const uint32_t n = hap_tester_read_bank(&tester);
      if (n == 0) break;
      frames += n;
      for (uint32_t& s : tester.slot_states) s = HAP_TESTER_SLOT_FREE;
    }
    hap_tester_close(&tester);
  }
  set_rate(state, frames);
}

void bm_decode_only(benchmark::State& state) {
  HapTester tester;
  hap_tester_open(&tester, g_movie.c_str());
  const uint32_t t = tester.nb_threads;
  hap_tester_read_bank(&tester);  // T frames in memory, decoded over and over
  uint64_t frames = 0;
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (uint32_t k = 0; k < t; ++k) {
      threads.emplace_back([&tester, k, t] {
        for (uint32_t i = k; i < kFrames; i += t)
          hap_tester_worker(&tester.buffers[k], &tester.dxt_frames[k], &tester.results[k]);
      });
    }
    for (auto& th : threads) th.join();
    frames += kFrames;
  }
  set_rate(state, frames);
  state.counters["threads"] = t;
  hap_tester_close(&tester);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pelmo::testing::TempDir dir;
  g_movie = dir.file("hap_q_4k.mov");
  std::fprintf(stderr, "writing a 4K HAP Q movie of %u frames...\n", kFrames);
  pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=3840x2160:r=25", "-frames:v", std::to_string(kFrames),
                          "-c:v", "hap", "-format", "hap_q", "-compressor", "snappy", "-chunks", "4", g_movie});
  // Reading first: the file just written settles in the page cache before the whole test runs.
  benchmark::RegisterBenchmark("read_only/hap_q/4K/600", bm_read_only)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("decode_only/hap_q/4K/600", bm_decode_only)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("file_test/hap_q/4K/600", bm_file_test)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
