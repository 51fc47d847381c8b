/*
 * Compiles its pipelines once at construction, uploads one vertex buffer per layout, and then
 * draws every frame from that buffer by shifting it with a per-draw offset. A failure while
 * building the pipelines is kept in error_, which is not cleared afterwards and stops both the
 * geometry refresh and the drawing. refresh_vertex_for_num_channels has to run before the first
 * draw_metal, and again whenever the drawable changes size, because a frame takes its viewport,
 * pixel size and meter count from what that call stored.
 */
#include "app/audio/renderer_audio_meters.h"

#include <algorithm>

#include "app/audio/view_gpu_audio_meters.h"
#include "platform/gpu/gpu_encoder.h"
#include "platform/gpu/gpu_shader_library.h"
#include "playback/renderer/renderer_shaders.h"
#include "toolkit/control/control_support.h"

namespace pelmo::app {
namespace {

struct Rgba {
  float c[4];
};
constexpr Rgba rgb255(int r, int g, int b) { return {{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}}; }

constexpr Rgba kBackground = rgb255(23, 43, 55);
constexpr Rgba kMutedBar = rgb255(23, 29, 35);
constexpr Rgba kDisabledBar = rgb255(25, 35, 42);
constexpr Rgba kPeakLine = rgb255(255, 255, 0);
constexpr Rgba kMarks = rgb255(116, 128, 135);

// Slots of the program constants: the fragment's colour or level, the vertex offset.
constexpr uint32_t kFragmentSlot = 1;
constexpr uint32_t kOffsetSlot = 3;

}  // namespace

RendererAudioMeters::RendererAudioMeters(GpuSurface& surface, std::shared_ptr<GpuDevice> device,
                                         std::function<bool()> make_current)
    : surface_(surface), device_(std::move(device)), make_current_(std::move(make_current)) {
  build_pipeline();
}

std::unique_ptr<RendererAudioMeters> RendererAudioMeters::init_with_view(ViewGpuAudioMeters& view) {
  // The renderer keeps both a reference to the view and this pointer inside the lambda, so the
  // view must outlive it.
  ViewGpuAudioMeters* v = &view;
  return std::make_unique<RendererAudioMeters>(view, view.device(), [v] { return v->make_context_current(); });
}

void RendererAudioMeters::build_pipeline() {
  if (!device_ || !make_current_()) {
    error_ = "Fail to create audio meters pipeline";
    return;
  }
  const GpuShaderLibrary library(renderer_shader_sources());
  // Returns null after logging which step failed. A failure does not stop the other pipelines from
  // being tried, so each one gets its own log line before error_ is set below.
  auto make = [&](const char* label, const char* vertex_name, const char* fragment_name) -> std::shared_ptr<GpuPipeline> {
    const std::optional<GpuFunction> vertex = library.function(vertex_name);
    if (!vertex) {
      toolkit::log_console(std::string("Failed to create vertex shader : ") + vertex_name);
      return nullptr;
    }
    const std::optional<GpuFunction> fragment = library.function(fragment_name);
    if (!fragment) {
      toolkit::log_console(std::string("Failed to create fragment shader : ") + fragment_name);
      return nullptr;
    }
    GpuPipelineDesc desc;
    desc.label = label;
    // The descriptor points at the two local functions, which stay alive until create_pipeline has
    // returned.
    desc.vertex = &*vertex;
    desc.fragment = &*fragment;
    desc.blend = GpuBlend::None;
    std::string err;
    std::shared_ptr<GpuPipeline> p = device_->create_pipeline(desc, &err);
    if (!p) toolkit::log_console(std::string("Failed to create pipeline ") + label + " : " + err);
    return p;
  };
  pipeline_basic_quad_ = make("RenderBasicQuad", "vertexShaderOffset", "samplingShaderFillColor");
  pipeline_meters_ = make("RenderMeters", "vertexShaderOffset", "samplingShaderMeter");
  pipeline_basic_quad_flip_ = make("RenderBasicFlip", "vertexShaderOffsetHorizontalFlip", "samplingShaderFillColor");
  if (!pipeline_basic_quad_ || !pipeline_meters_ || !pipeline_basic_quad_flip_)
    error_ = "Fail to create audio meters pipeline";
}

void RendererAudioMeters::refresh_vertex_for_num_channels(uint64_t count) {
  num_meters_to_draw_ = count;
  const GpuPixelSize size = surface_.drawable_size();
  // Count and size are stored ahead of the early returns, so their getters reflect the latest
  // request even when no geometry can be built.
  viewport_size_ = size;
  if (error_) return;
  if (size.width == 0 || size.height == 0) {  // nothing to draw on: no geometry
    geometry_.reset();
    vertices_.reset();
    return;
  }
  // Geometry and buffer are prepared in locals and moved into the members once the upload has
  // succeeded, so the two members are replaced together and describe the same vertices.
  auto geometry = std::make_unique<AudioMetersGeometry>(audio_meters_geometry(size.width, size.height));
  if (!make_current_()) return;
  const size_t bytes = sizeof(MeterVertex) * kMeterVertexCount;
  std::shared_ptr<GpuBuffer> buffer = device_->create_vertex_buffer(bytes);
  if (!buffer || !buffer->write(0, geometry->vertices.data(), bytes)) return;
  vertices_ = std::move(buffer);
  geometry_ = std::move(geometry);
}

void RendererAudioMeters::draw_metal(const MeterDescriptors& meters) {
  if (error_ || !geometry_ || !vertices_ || !make_current_()) return;
  const std::optional<GpuDrawable> drawable = surface_.next_drawable();
  if (!drawable) return;
  // Factors from pixels to the offset units of the vertex shader.
  const float sx = geometry_->pixel_size[0], sy = geometry_->pixel_size[1];
  // The descriptor array has kMaxMeters entries, so the loops must not run further: a stored count
  // of 12 draws 8.
  const uint64_t n = std::min<uint64_t>(num_meters_to_draw_, kMaxMeters);

  GpuCommandEncoder enc;
  enc.begin_pass(*drawable, kBackground.c);
  enc.set_viewport(0, 0, viewport_size_.width, viewport_size_.height);
  // Sets up a flat-coloured draw but leaves the draw call to the caller, who picks the vertex
  // range.
  auto quad_pipeline = [&](const Rgba& colour, float ox, float oy) {
    enc.set_pipeline(*pipeline_basic_quad_);
    enc.set_vertex_buffer(*vertices_);
    const float offset[2] = {ox, oy};
    enc.set_fragment_bytes(kOffsetSlot, offset, sizeof offset);
    enc.set_fragment_bytes(kFragmentSlot, colour.c, sizeof colour.c);
  };

  for (uint64_t i = 0; i < n; ++i) {
    const PanelAudioMeterTrackDescriptor& d = meters[i];
    const float ox = float(audio_meters_meter_x(i) * sx);
    if (d.is_silent_track()) {
      quad_pipeline(d.is_enabled ? kMutedBar : kDisabledBar, ox, 0);
      enc.draw(GpuPrimitive::Triangles, kMeterBarFirst, kMeterBarCount);
      if (d.need_persistent_peak()) {
        // A silent track's peak line stays at its base height, with a vertical offset of 0,
        // whatever persistent_peak_log holds.
        quad_pipeline(kPeakLine, ox, 0);
        enc.draw(GpuPrimitive::Triangles, kPeakLineFirst, kPeakLineCount);
      }
    } else {
      enc.set_pipeline(*pipeline_meters_);
      enc.set_vertex_buffer(*vertices_);
      const float offset[2] = {ox, 0};
      enc.set_fragment_bytes(kOffsetSlot, offset, sizeof offset);
      const float level = d.instant_peak_log;
      enc.set_fragment_bytes(kFragmentSlot, &level, sizeof level);
      enc.draw(GpuPrimitive::Triangles, kMeterBarFirst, kMeterBarCount);
      if (d.need_persistent_peak()) {
        // The height minus one keeps a full peak on the last row: in a viewport 200 pixels high, a
        // peak of 1.0 moves the line by 199 pixels and a peak of 0.5 by 99.5.
        const double y = double(d.persistent_peak_log) * (double(viewport_size_.height) - 1.0);
        quad_pipeline(kPeakLine, ox, float(y * sy));
        enc.draw(GpuPrimitive::Triangles, kPeakLineFirst, kPeakLineCount);
      }
    }
  }

  // The pipeline, buffer and colour set here also serve the marks and the right scale, which
  // change just the offset. This call must therefore stay ahead of those draws.
  quad_pipeline(kMarks, 0, 0);
  enc.draw(GpuPrimitive::Triangles, kLeftScaleFirst, kScaleCount);
  // Written as i + 1 < n because n is unsigned: n - 1 would wrap around for 0 meters. Eight meters
  // get seven sets of marks.
  for (uint64_t i = 0; i + 1 < n; ++i) {
    const float offset[2] = {float(audio_meters_inter_marks_x(i) * sx), 0};
    enc.set_fragment_bytes(kOffsetSlot, offset, sizeof offset);
    enc.draw(GpuPrimitive::Triangles, kInterMarksFirst, kInterMarksCount);
  }
  const float right[2] = {float(audio_meters_right_scale_x(n) * sx), 0};
  enc.set_fragment_bytes(kOffsetSlot, right, sizeof right);
  enc.draw(GpuPrimitive::Triangles, kRightScaleFirst, kScaleCount);
  enc.end_pass();
  enc.present(surface_, *drawable);
  // A skipped frame returns earlier and leaves the count of the last drawn one.
  last_draw_count_ = enc.draw_count();
}

}  // namespace pelmo::app
