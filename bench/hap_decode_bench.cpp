// HAP decode to textures: ms per frame for 1080p and 4K HAP and HAP Q frames with 1 and
// 16 chunks, through the serial and the parallel chunk runner. The frames are written by
// ffmpeg into a temporary folder when the program starts, from a smooth test pattern (which
// snappy shrinks about tenfold) and from the same pattern with grain (which it hardly shrinks).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/hap_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "media/frame/video_frame.h"
#include "media/hap/hap_decode.h"
#include "media/hap/hap_frame_info.h"

namespace {

// main writes a one-frame movie for each mix of content, size, format and chunk count, and keeps
// that frame's compressed bytes in a Case. It then registers two benchmarks per Case that differ
// only in the chunk runner. bm_decode decodes the bytes from memory over and over into one buffer,
// so ffmpeg and file reading stay out of the timing.
struct Case {
  std::string name;
  uint32_t width, height;
  std::vector<uint8_t> frame;
  HapCodec codec;
};

void bm_decode(benchmark::State& state, const Case* c, HapChunkRunner runner) {
  VideoFrame* plane = video_frame_alloc();
  // The codec is added to the first HAP data type, so this needs both enums to list the formats in
  // the same order.
  video_frame_alloc_dxt(plane, c->width, c->height, VIDEO_DATA_HAP + static_cast<int32_t>(c->codec));
  for (auto _ : state) {
    uint64_t bytes = 0;
    uint32_t format = 0;
    const HapResult r = hap_decode(c->frame.data(), c->frame.size(), 0, runner, nullptr, plane->data[0],
                                   plane->data_size[0], &bytes, &format);
    // A decode that reports success but does not fill the whole plane is rejected too, since its
    // byte rate would be wrong. The break is required: SkipWithError does not leave the loop by
    // itself.
    if (r != HAP_RESULT_NO_ERROR || bytes != plane->data_size[0]) {
      state.SkipWithError(hap_result_to_string(r));
      break;
    }
    benchmark::DoNotOptimize(plane->data[0]);
  }
  // The rate counts decoded texture bytes, while frame_KiB shows the compressed input size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * plane->data_size[0]);
  state.counters["frame_KiB"] = static_cast<double>(c->frame.size()) / 1024.0;
  video_frame_free(&plane);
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
  const struct {
    const char* name;
    HapCodec codec;
  } formats[] = {{"hap", HAP_CODEC_HAP}, {"hap_q", HAP_CODEC_HAP_Q}};
  const struct {
    const char* name;
    // "null" is ffmpeg's pass-through filter, so both contents can share one command line.
    const char* filter;
  } contents[] = {{"pattern", "null"}, {"grain", "noise=alls=10:allf=t"}};
  for (const auto& content : contents) {
    for (const auto& s : sizes) {
      for (const auto& f : formats) {
        for (int chunks : {1, 16}) {
          const std::string tag =
              std::string(f.name) + "/" + s.name + "/" + content.name + "/chunks:" + std::to_string(chunks);
          // The tag's slashes would name folders, so the file name joins the same parts without
          // them, as in "hap1080ppattern1.mov".
          const std::string path =
              dir.file(std::string(f.name) + s.name + content.name + std::to_string(chunks) + ".mov");
          pelmo::testing::ffmpeg({"-f", "lavfi", "-i",
                                  "testsrc2=s=" + std::to_string(s.w) + "x" + std::to_string(s.h) + ":r=25", "-vf",
                                  content.filter, "-frames:v", "1", "-c:v", "hap", "-format", f.name, "-compressor",
                                  "snappy", "-chunks", std::to_string(chunks), path});
          auto frames = pelmo::testing::hap_movie_frames(path);
          if (frames.empty()) {
            std::fprintf(stderr, "no frame in %s\n", path.c_str());
            return 1;
          }
          cases.push_back({tag, s.w, s.h, std::move(frames[0]), f.codec});
        }
      }
    }
  }
  // Each benchmark keeps a pointer to its vector element, so this loop starts only once no
  // push_back can move the elements.
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(("hap_decode/" + c.name + "/serial").c_str(), bm_decode, &c,
                                 hap_decode_callback_serial)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("hap_decode/" + c.name + "/parallel").c_str(), bm_decode, &c,
                                 hap_decode_callback_parallel)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
