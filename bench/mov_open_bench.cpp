// Opening a ten-minute movie of 36000 frames at 60 fps with its sound (written by ffmpeg
// when the program starts): unfragmented, and fragmented with one fragment per frame as a
// recorder writes it, where every "moof" is read at opening.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "media/console/engine_console.h"
#include "media/mov/mov_demuxer.h"

namespace {

void bm_open(benchmark::State& state, const std::string& path) {
  uint32_t frames = 0;
  // The reader's console lines are not part of the figures.
  const EngineConsoleSink before = engine_console_set_sink([](std::string_view) {});
  for (auto _ : state) {
    Mov_Demuxer d;
    mov_demuxer_init(&d);
    mov_demuxer_open(&d, {path.c_str(), 0, {60, 1}});
    frames = d.duration_f;
    mov_demuxer_close_file(&d);
    mov_demuxer_free(&d);
  }
  engine_console_set_sink(before);
  state.counters["frames"] = frames;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pelmo::testing::TempDir dir;
  std::fprintf(stderr, "writing two ten-minute movies...\n");
  const auto write = [&](const std::string& name, const std::vector<std::string>& options) {
    const std::string path = dir.file(name);
    std::vector<std::string> args = {"-f",  "lavfi", "-i", "testsrc2=s=16x16:r=60", "-f",   "lavfi",
                                     "-i",  "sine=r=48000", "-t", "600", "-c:v", "hap", "-c:a", "pcm_s16le"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    pelmo::testing::ffmpeg(args);
    return path;
  };
  const std::string plain = write("plain.mov", {});
  const std::string fragmented = write("fragmented.mov", {"-movflags", "frag_keyframe+empty_moov"});
  benchmark::RegisterBenchmark("open/unfragmented/36000", bm_open, plain)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("open/fragmented/36000", bm_open, fragmented)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
