// A view hosting an OpenGL surface of the GPU layer: the renderer asks it for the next
// drawable (a framebuffer of the drawable size), draws, and presents; the picture then
// shows in the view, scaled to it, under any sibling views drawn over it (translucent
// ones included). While no view covers it, the picture goes to the screen through a native
// window of its own that swaps its buffers at once, with no composition of the rest of the
// window; while a view above it overlaps it (or it has subviews, or a view's alpha under 1
// applies to it), the picture is read back and painted with the window's other views, so
// that they show over it. A view whose owner can draw its picture again on request (see
// `set_redraw`) draws straight into its native window's back buffer while that shows it at the
// drawable size, with no buffer of its own and no copy; it asks for the picture again where it
// must show it another way (the window exposed, a view over it, its pixels read). The drawable size is the bounds times the window's backing scale
// factor, or the bounds themselves, as the owner asks. Every GL view's context shares
// its objects with the others'. Without OpenGL (headless), the view cannot draw: it
// gives no drawable and no device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu/gpu_surface.h"
#include "platform/ui/view.h"

#include <QImage>

class QOpenGLContext;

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

  // How the owner draws the view's picture again (next_drawable, its drawing, present), as it
  // showed last; empty to keep every picture in the view's own buffer.
  void set_redraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }
  // True when the last picture went straight into the native window's back buffer.
  bool drew_directly() const { return last_direct_; }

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
  // Steady-clock seconds (since the clock's epoch) at which a new picture was last handed to
  // the window system (its buffers swapped, or the window painted with it); 0 before the first.
  double shown_at() const { return shown_at_; }
  // True while the picture goes through its own native window (no view covers it).
  bool shows_natively() const { return native_; }

  // Views of `view`'s window changed where they are, whether they show or their alpha: the
  // GL views of that window choose again, on a later turn of the loop, how they show.
  static void views_changed_near(const View& view);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  class Surface;
  friend class Surface;
  bool make_view_context_current();
  bool make_own_context_current();  // on the native window, or a hidden surface before it has one
  void release_target();  // with the view's context current
  void delete_target();   // the current context is the view's
  void forget_target();   // the objects are gone with their context
  void show_presented();  // the native path: the picture into the window, buffers swapped
  void read_back();       // the presented picture into picture_
  bool direct_possible() const;  // the next picture may go straight into the native window
  void redraw_into_target();     // the last picture drawn again into the view's own buffer
  bool covered() const;
  void schedule_path_choice();
  void choose_path();

  QOpenGLContext* context_ = nullptr;
  Surface* surface_ = nullptr;  // owned by the container
  QWidget* container_ = nullptr;
  bool shown_once_ = false;
  bool native_ = true;
  bool choice_pending_ = false;
  QImage picture_;  // the presented picture, bottom row first, for painting with the views
  std::uint64_t picture_presents_ = 0;  // present_count() when it was read
  std::uint64_t painted_presents_ = 0;
  GpuPixelSize drawable_size_;
  GpuPixelSize target_size_;
  unsigned framebuffer_ = 0, texture_ = 0;
  bool presented_ = false;      // the view's own buffer holds a presented picture
  bool last_direct_ = false;    // the last picture went straight to the window, not to the buffer
  bool to_target_ = false;      // drawing again into the buffer: not shown, not counted
  bool redrawing_ = false;
  std::function<void()> redraw_;
  std::uint64_t presents_ = 0;
  double shown_at_ = 0;
  std::shared_ptr<pelmo::GpuDevice> device_;
};

}  // namespace pelmo::ui
