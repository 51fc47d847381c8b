// GPU renderer: upload of a 4K HAP Q frame into the tile textures, and draw_image of a
// 1080p HAP Q picture into a 1280 x 720 view for each scaling filter. Every iteration waits
// for the GPU (glFinish). On llvmpipe the figures only compare with each other.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <memory>
#include <random>

#include "media/frame/video_frame.h"
#include "platform/gpu/gpu_egl_context.h"
#include "platform/gpu/gpu_offscreen_target.h"
#include "playback/renderer/video_renderer.h"
#include "playback/renderer/renderer_shaders.h"

namespace {

struct Bench {
  std::unique_ptr<pelmo::GpuEglContext> context = pelmo::GpuEglContext::create_surfaceless();
  std::unique_ptr<pelmo::GpuOffscreenTarget> target;
  std::unique_ptr<VideoRenderer> renderer;
  VideoFrame* frame = nullptr;

  Bench(uint32_t view_w, uint32_t view_h, uint32_t w, uint32_t h) {
    target = pelmo::GpuOffscreenTarget::create(view_w, view_h);
    std::string error;
    // No placeholder pictures: only the movie is drawn.
    renderer = VideoRenderer::create(
        target.get(), [](const std::string&) { return video_frame_alloc(); },
        renderer_shader_sources(), &error);
    if (!renderer) throw std::runtime_error(error);
    RendererVideoParams p;
    p.width = w;
    p.height = h;
    p.hap_descriptor = VIDEO_DATA_HAP_Q;
    p.codec = 0x48617059;  // 'HapY'
    renderer->set_video_params(p);
    frame = video_frame_alloc();
    video_frame_alloc_dxt(frame, w, h, VIDEO_DATA_HAP_Q);
    std::mt19937 rng(1);
    for (uint32_t i = 0; i < frame->data_size[0]; ++i) frame->data[0][i] = uint8_t(rng());
  }
  ~Bench() { video_frame_free(&frame); }
};

void BM_UploadHapQ4K(benchmark::State& state) {
  Bench b(64, 64, 3840, 2160);
  uint32_t n = 0;
  for (auto _ : state) {
    b.frame->frame_number = n++;
    b.renderer->copy_video_frame_to_texture(b.frame);
    glFinish();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * b.frame->data_size[0]);
}
BENCHMARK(BM_UploadHapQ4K)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawImage720p(benchmark::State& state) {
  Bench b(1280, 720, 1920, 1080);
  b.renderer->set_scaling_quality(uint32_t(state.range(0)));
  b.renderer->copy_video_frame_to_texture(b.frame);
  b.renderer->refresh_vertex();
  for (auto _ : state) {
    b.renderer->draw_image();
    glFinish();
  }
  static const char* const kNames[3] = {"nearest", "bilinear", "bicubic"};
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_DrawImage720p)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
