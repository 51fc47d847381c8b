// An offscreen surface: an RGBA8 framebuffer whose pixels can be read back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/gpu_surface.h"

namespace pelmo {

class GpuOffscreenTarget final : public GpuSurface {
 public:
  // Drawable of width x height pixels; the logical size is the same unless set. Null when the
  // framebuffer cannot be made complete.
  static std::unique_ptr<GpuOffscreenTarget> create(uint32_t width, uint32_t height);
  ~GpuOffscreenTarget() override;

  void set_logical_size(double w, double h) { logical_w_ = w, logical_h_ = h; }

  double logical_width() const override { return logical_w_; }
  double logical_height() const override { return logical_h_; }
  GpuPixelSize drawable_size() const override { return size_; }
  std::optional<GpuDrawable> next_drawable() override;
  void present(const GpuDrawable& drawable) override;

  uint64_t present_count() const { return presents_; }
  // The pixels as RGBA bytes, top row first.
  std::vector<uint8_t> read_pixels() const;

 private:
  GpuOffscreenTarget() = default;
  GpuPixelSize size_;
  double logical_w_ = 0, logical_h_ = 0;
  uint32_t framebuffer_ = 0, texture_ = 0;
  uint64_t presents_ = 0;
};

}  // namespace pelmo
