// Where a render pass draws: an on-screen view's surface or an offscreen target.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/gpu/gpu_types.h"

namespace pelmo {

// One image to draw into: an OpenGL framebuffer of that size in device pixels.
struct GpuDrawable {
  uint32_t framebuffer = 0;
  GpuPixelSize size;
};

class GpuSurface {
 public:
  virtual ~GpuSurface() = default;
  // Size in view points (what pointer positions and view geometry use).
  virtual double logical_width() const = 0;
  virtual double logical_height() const = 0;
  // Size in device pixels.
  virtual GpuPixelSize drawable_size() const = 0;
  // The image to draw next; nothing when the surface cannot draw now (hidden, zero size).
  virtual std::optional<GpuDrawable> next_drawable() = 0;
  // Shows the drawn image.
  virtual void present(const GpuDrawable& drawable) = 0;
};

}  // namespace pelmo
