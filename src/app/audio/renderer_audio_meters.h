// Draws the meters of the meters panel on a GPU surface in one render pass: for each
// meter a bar (lit to its level, or plain when muted or disabled) and its held-peak line,
// then the left scale, the marks between meters and the right scale. The geometry is
// built once per layout (refresh_vertex_for_num_channels); a frame only sets offsets,
// colours and levels.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/audio/audio_meters_geometry.h"
#include "app/audio/panel_audio_meter_track_descriptor.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_surface.h"

namespace pelmo::app {

class ViewGpuAudioMeters;

inline constexpr uint32_t kMaxMeters = 8;
using MeterDescriptors = std::array<PanelAudioMeterTrackDescriptor, kMaxMeters>;

class RendererAudioMeters {
 public:
  // A renderer on `surface` with `device`; `make_current` makes the surface's context
  // current (it answers false when there is none). Always returns the object; without a
  // device or with a pipeline missing, error() says so and nothing is drawn.
  RendererAudioMeters(GpuSurface& surface, std::shared_ptr<GpuDevice> device,
                      std::function<bool()> make_current);
  // On the panel's surface view.
  static std::unique_ptr<RendererAudioMeters> init_with_view(ViewGpuAudioMeters& view);

  const std::optional<std::string>& error() const { return error_; }

  // Meter count (0 to 8, larger counts draw 8) and geometry for the surface's present
  // drawable size.
  void refresh_vertex_for_num_channels(uint64_t count);
  // One frame; skipped without a drawable, without geometry or after an error.
  void draw_metal(const MeterDescriptors& meters);

  uint64_t num_meters_to_draw() const { return num_meters_to_draw_; }
  GpuPixelSize viewport_size() const { return viewport_size_; }
  const AudioMetersGeometry* geometry() const { return geometry_.get(); }
  // Number of draws of the last frame.
  uint32_t last_draw_count() const { return last_draw_count_; }

 private:
  void build_pipeline();

  GpuSurface& surface_;
  std::shared_ptr<GpuDevice> device_;
  std::function<bool()> make_current_;
  std::optional<std::string> error_;
  std::shared_ptr<GpuPipeline> pipeline_meters_, pipeline_basic_quad_, pipeline_basic_quad_flip_;
  std::shared_ptr<GpuBuffer> vertices_;
  std::unique_ptr<AudioMetersGeometry> geometry_;
  GpuPixelSize viewport_size_;
  uint64_t num_meters_to_draw_ = 8;
  uint32_t last_draw_count_ = 0;
};

}  // namespace pelmo::app
