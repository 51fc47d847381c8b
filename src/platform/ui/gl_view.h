// A view hosting an OpenGL surface of the GPU layer: the renderer asks it for the next
// drawable (a framebuffer of the drawable size), draws, and presents; the picture then
// shows in the view, scaled to it, under any sibling views drawn over it (translucent
// ones included). The drawable size is the bounds times the window's backing scale
// factor, or the bounds themselves, as the owner asks. Every GL view's context shares
// its objects with the others'. Without OpenGL (headless), the view cannot draw: it
// gives no drawable and no device.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu/gpu_surface.h"
#include "platform/ui/view.h"

namespace pelmo {
class GpuDevice;
}

namespace pelmo::ui {

struct GlDeviceInfo {
  std::string name;  // the renderer string
  std::string vendor;
  std::string version;  // the OpenGL version string
  uint64_t held_bytes = 0;  // GPU memory the layer's textures and buffers hold
};

class GlView : public View, public pelmo::GpuSurface {
 public:
  explicit GlView(Rect frame = {});
  ~GlView() override;

  // ---- the surface (GpuSurface); the calls make the view's context current
  double logical_width() const override { return frame().width; }
  double logical_height() const override { return frame().height; }
  GpuPixelSize drawable_size() const override { return drawable_size_; }
  std::optional<GpuDrawable> next_drawable() override;
  void present(const GpuDrawable& drawable) override;

  // Sets the drawable size from the bounds: times the backing scale factor when
  // `scaled` (when the view is in no window, the bounds).
  void update_drawable_size(bool scaled = true);
  void set_drawable_size(GpuPixelSize size) { drawable_size_ = size; }
  double backing_scale_factor() const;

  // Makes a context current on this thread: the view's once it is shown, before that a
  // hidden context of the same share group. False when there is no OpenGL.
  bool make_context_current();
  // The device on that context, made on first use; null without OpenGL.
  std::shared_ptr<pelmo::GpuDevice> device();
  std::optional<GlDeviceInfo> device_info();
  // True once the view has a context of its own (it has been shown) and a device.
  bool can_draw();

  // The last presented image as RGBA bytes, top row first (empty when none).
  std::vector<std::uint8_t> read_pixels();
  std::uint64_t present_count() const { return presents_; }
  // Steady-clock seconds (since the clock's epoch) at which the window was last composed
  // with a new picture and handed to the window system; 0 before the first.
  double shown_at() const { return shown_at_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  class Surface;
  friend class Surface;
  bool make_view_context_current();
  void release_target();  // with the view's context current
  void delete_target();   // the current context is the view's
  void forget_target();   // the objects are gone with their context
  void paint_surface();

  Surface* surface_ = nullptr;
  GpuPixelSize drawable_size_;
  GpuPixelSize target_size_;
  unsigned framebuffer_ = 0, texture_ = 0;
  bool presented_ = false;
  std::uint64_t presents_ = 0;
  double shown_at_ = 0;
  std::shared_ptr<pelmo::GpuDevice> device_;
  QMetaObject::Connection context_watch_;
};

}  // namespace pelmo::ui
