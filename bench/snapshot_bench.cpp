// Still-image snapshots: ms per snapshot of a HAP Alpha frame at 1080p and 4K to PNG and to
// JPEG over a checkerboard (each filter's share of the time as counters, in %), and the
// background merge alone at 4K with 1 and N slices, scalar and AVX2. The frames are written
// by ffmpeg into a temporary folder when the program starts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/hap_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "platform/base/cpu_info.h"
#include "processing/render/render_params.h"
#include "processing/video/filter_bg_merge.h"

namespace {

// One generated movie frame with its picture size. Registered benchmarks keep a pointer to it
// until they run.
struct Source {
  std::string name;
  uint32_t width, height;
  std::vector<uint8_t> sample;
};

// The label doubles as the counter's key, so filters that share one, such as two that end in
// "other%", are added up in bm_snapshot.
const char* filter_name(VideoFilterType t) {
  switch (t) {
    case VIDEO_FILTER_HAP_DECODE: return "hap%";
    case VIDEO_FILTER_DXT_DECODE: return "dxt%";
    case VIDEO_FILTER_SCALE: return "scale%";
    case VIDEO_FILTER_BG_MERGE: return "merge%";
    case VIDEO_FILTER_PAD: return "pad%";
    case VIDEO_FILTER_PNG_ENCODE: return "png%";
    case VIDEO_FILTER_JPEG_ENCODE: return "jpeg%";
    default: return "other%";
  }
}

void bm_snapshot(benchmark::State& state, const Source* src, bool png) {
  PlayerRenderLayoutParams p{};
  const float colors[8] = {};
  render_params_set_source(&p, src->width, src->height, render_fourcc("Hap5"), 0, 0, 0);
  render_params_set_background(&p, 2, 1, colors);
  if (png)
    render_params_set_output_png(&p);
  else
    render_params_set_output_jpeg(&p, 90);
  // Fit into a square: a scale and a pad on every snapshot.
  render_params_set_scale(&p, src->width * 3 / 4, src->width * 3 / 4, SNAPSHOT_SCALE_FIT_PAD, 2);
  VideoGraphTree* tree = nullptr;
  render_params_build_graph(&p, &tree);
  // src is const and shared by the PNG and JPEG runs, so each run wraps its own writable copy,
  // which has to outlive the frame's use below.
  std::vector<uint8_t> sample = src->sample;
  VideoFrame frame;
  video_frame_init(&frame);
  video_frame_wrap_buffer(&frame, sample.data(), static_cast<uint32_t>(sample.size()), VIDEO_DATA_SAMPLE);
  for (auto _ : state) {
    render_params_process_frame(&p, tree, &frame);
    // Reading the encoded output through DoNotOptimize keeps the compiler from treating the work
    // as unused.
    benchmark::DoNotOptimize(tree->output_frames.entries[0]->data[0]);
  }
  // Each filter again on its last inputs, timed alone.
  std::vector<std::pair<const char*, double>> shares;
  double total = 0;
  // Branch 0 is left out, so the shares are parts of the time spent in the filters of the later
  // branches, not of the whole snapshot.
  for (uint32_t b = 1; b < tree->branches_used; ++b) {
    const FilterGraph* g = tree->branches[b]->graph;
    for (uint32_t i = 0; i < g->count; ++i) {
      VideoFilter* f = g->filters[i];
      const auto t0 = std::chrono::steady_clock::now();
      // Five runs smooth the timing. The factor of five is in every s and in total, so it cancels
      // out in the shares.
      for (int k = 0; k < 5; ++k) f->process(f);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      shares.emplace_back(filter_name(f->type), s);
      total += s;
    }
  }
  // A new counter starts at 0 and += gathers filters of the same name. Two filters that took 2 ms
  // and 6 ms give 25 and 75.
  for (const auto& [name, s] : shares) state.counters[name] += 100.0 * s / total;
  video_graph_tree_free(&tree);
}

void bm_merge(benchmark::State& state, bool avx2) {
  const uint32_t w = 3840, h = 2160;
  const uint32_t slices = static_cast<uint32_t>(state.range(0));
  BgMergeParams p{};
  p.pix_fmt = PIX_FMT_PACKED_RGBA8;
  p.width = w;
  p.height = h;
  p.opacity = 1.0f;
  p.src_alpha_mode = 1;
  p.bg_mode = 2;
  // Slice threading stays on for a single slice as well, so the runs with 1 and N slices differ
  // only in the plan set below.
  p.use_slice_threading = 1;
  p.allow_avx2 = avx2 ? 1 : 0;
  VideoFilter* f = filter_bg_merge_create(p);
  auto* ctx = static_cast<BgMergeContext*>(f->priv);
  // Puts the benchmark's own plan into the context before the first process call. The count that
  // the plan returns is used and later reported, not the count asked for.
  ctx->slice_count = bg_merge_slice_plan(slices, h, ctx->slice_first, ctx->slice_rows);
  VideoFrame* in = video_frame_alloc();
  video_frame_alloc_raw(in, w, h, PIX_FMT_PACKED_RGBA8, true);
  // Reproducible noise without a random generator: the product wraps at 32 bits and the cast keeps
  // the low byte after the shift, so the bytes begin 0, 187, 119. Alpha bytes vary like the colour
  // bytes.
  for (uint32_t i = 0; i < in->data_size[0]; ++i) in->data[0][i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  f->inputs[0] = in;
  for (auto _ : state) {
    f->process(f);
    benchmark::DoNotOptimize(f->output->data[0]);
  }
  // Items are pixels, 8,294,400 per iteration. The cast comes first because a 32-bit product would
  // overflow after 517 iterations.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * w * h);
  state.counters["slices"] = ctx->slice_count;
  video_filter_free(f);
  video_frame_free(&in);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pelmo::testing::TempDir dir;
  std::vector<Source> sources = {{"1080p", 1920, 1080, {}}, {"4K", 3840, 2160, {}}};
  for (Source& s : sources) {
    const std::string path = dir.file(s.name + ".mov");
    pelmo::testing::ffmpeg({"-f", "lavfi", "-i",
                            "testsrc2=size=" + std::to_string(s.width) + "x" + std::to_string(s.height) +
                                ":rate=1,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='X/W*255'",
                            "-frames:v", "1", "-c:v", "hap", "-format", "hap_alpha", path});
    // at(0) throws when the movie yields no frame, so no benchmark is registered with an empty
    // sample.
    s.sample = pelmo::testing::hap_movie_frames(path).at(0);
  }
  // The addresses of the elements are handed out here, so sources must not grow or move before the
  // benchmarks have run.
  for (const Source& s : sources) {
    benchmark::RegisterBenchmark(("snapshot/" + s.name + "/png").c_str(), bm_snapshot, &s, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("snapshot/" + s.name + "/jpeg").c_str(), bm_snapshot, &s, false)
        ->Unit(benchmark::kMillisecond);
  }
  const int64_t cores = static_cast<int64_t>(pelmo::physical_core_count());
  // Real time is measured because slices may run on other threads, whose work the main thread's
  // processor time would miss.
  benchmark::RegisterBenchmark("merge_4k_checker/scalar", bm_merge, false)
      ->Arg(1)
      ->Arg(cores)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  if (pelmo::cpu_has_avx2_fma())
    benchmark::RegisterBenchmark("merge_4k_checker/avx2", bm_merge, true)
        ->Arg(1)
        ->Arg(cores)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
