// The benchmark task's own figures beside the decoder's: a 4K HAP Q movie written by ffmpeg
// (8 chunks per frame) is measured by the benchmark's record, frame after frame as the task
// does, and the HAP decode filter is timed by Google Benchmark on the same frames with the
// same parallel chunk decoding. The two decode figures should agree within noise.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/hap_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "playback/file/file_to_play.h"
#include "processing/video/filter_hap_decode.h"
#include "tasks/benchmark/benchmark_result_texts.h"
#include "tasks/benchmark/player_disk_read_benchmark.h"

namespace {

constexpr uint32_t kFrames = 30;

// The decoder alone: the HAP decode filter on the movie's frames held in memory.
void bm_decode_filter(benchmark::State& state, const std::vector<pelmo::testing::Bytes>* frames) {
  VideoFilterPtr filter(filter_hap_decode_create({HAP_CODEC_HAP_Q, 3840, 2160, 0, 1}));
  VideoFrame in;
  size_t i = 0;
  for (auto _ : state) {
    auto& bytes = const_cast<pelmo::testing::Bytes&>((*frames)[i++ % frames->size()]);
    video_frame_init(&in);
    video_frame_wrap_buffer(&in, bytes.data(), static_cast<uint32_t>(bytes.size()), VIDEO_DATA_SAMPLE);
    VideoFrame* input = &in;
    filter->inputs[0] = input;
    filter->process(filter.get());
    benchmark::DoNotOptimize(filter->output);
  }
}

// The benchmark's record over the whole movie; its average decode time as the figure.
void bm_benchmark_record(benchmark::State& state, FileToPlay* file) {
  double decode_ms = 0, read_ms = 0;
  for (auto _ : state) {
    PlayerDiskReadBenchmark b;
    player_disk_bench_init(&b, *file);
    while (player_disk_bench_measure(&b, 25) > 0) {
    }
    player_disk_bench_compute_results(&b);
    decode_ms = b.res_decode.average * 1000;
    read_ms = b.res_disk_read.average * 1000;
  }
  state.counters["decode_ms_per_frame"] = decode_ms;
  state.counters["read_ms_per_frame"] = read_ms;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pelmo::testing::TempDir dir;
  const std::string path = dir.file("hap_q_4k.mov");
  pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=3840x2160:r=25", "-frames:v", std::to_string(kFrames),
                          "-c:v", "hap", "-format", "hap_q", "-compressor", "snappy", "-chunks", "8", path});
  const std::vector<pelmo::testing::Bytes> frames = pelmo::testing::hap_movie_frames(path);
  if (frames.size() != kFrames) {
    std::fprintf(stderr, "expected %u frames in %s\n", kFrames, path.c_str());
    return 1;
  }
  FileToPlay file(path);
  if (file.error()) {
    std::fprintf(stderr, "%s\n", file.error()->c_str());
    return 1;
  }
  benchmark::RegisterBenchmark("hap_q_4k/decode_filter", bm_decode_filter, &frames)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("hap_q_4k/benchmark_record", bm_benchmark_record, &file)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
