#include "platform/ui/gl_view.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QResizeEvent>

#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/gpu/gpu_device.h"
#include "platform/ui/screens_qt.h"

namespace pelmo::ui {

// The Qt widget that owns the view's context; the view's own subviews stand above it
// and pointer events go through it to the view.
class GlView::Surface : public QOpenGLWidget {
 public:
  explicit Surface(GlView* owner) : QOpenGLWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The window has been composed with the new picture and handed to the window system.
    QObject::connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
      using namespace std::chrono;
      owner_->shown_at_ = duration<double>(steady_clock::now().time_since_epoch()).count();
    });
  }

 protected:
  // A new context (first show, or a move to another window) has none of the old
  // context's framebuffers: the target is made again on the next drawable.
  void initializeGL() override {
    owner_->forget_target();
    QObject::disconnect(owner_->context_watch_);
    owner_->context_watch_ = QObject::connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this,
        [this] {
          makeCurrent();
          owner_->delete_target();
          doneCurrent();
        },
        Qt::DirectConnection);
  }
  void paintGL() override { owner_->paint_surface(); }

 private:
  GlView* owner_;
};

namespace {

// A context of the views' share group for work before any view is shown (the device,
// uploads at start-up). Null without OpenGL.
QOpenGLContext* hidden_context(QOffscreenSurface** surface) {
  static QOpenGLContext* context = nullptr;
  static QOffscreenSurface* offscreen = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    QOpenGLContext* share = QOpenGLContext::globalShareContext();
    if (share) {
      auto* c = new QOpenGLContext;
      c->setShareContext(share);
      c->setFormat(share->format());
      if (c->create()) {
        offscreen = new QOffscreenSurface;
        offscreen->setFormat(c->format());
        offscreen->create();
        context = c;
      } else {
        delete c;
      }
    }
  }
  *surface = offscreen;
  return context;
}

// Whether this platform shows GL widgets: it makes OpenGL contexts and composes them
// with the other widgets. A GL widget elsewhere brings Qt down when its window is
// flushed, so none is made there. The headless platforms never compose them.
bool platform_has_gl() {
  static const bool has = [] {
    const QString platform = QGuiApplication::platformName();
    for (const char* headless : {"offscreen", "minimal", "linuxfb", "vnc"})
      if (platform == QLatin1String(headless)) return false;
    if (QOpenGLContext::globalShareContext()) return true;
    QOpenGLContext probe;
    return probe.create();
  }();
  return has;
}

QOpenGLExtraFunctions* gl() { return QOpenGLContext::currentContext()->extraFunctions(); }

std::string gl_string(GLenum name) {
  const GLubyte* s = gl()->glGetString(name);
  return s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace

GlView::GlView(Rect frame) : View(frame) {
  if (!platform_has_gl()) return;
  surface_ = new Surface(this);
  surface_->setGeometry(rect());
  surface_->show();
  surface_->lower();
}

GlView::~GlView() {
  release_target();
  // The widget goes first, while this view can still hear its context's end.
  QObject::disconnect(context_watch_);
  delete surface_;
}

void GlView::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  if (surface_) surface_->setGeometry(rect());
}

double GlView::backing_scale_factor() const { return devicePixelRatioF(); }

void GlView::update_drawable_size(bool scaled) {
  const bool in_window = window() != this;
  const double scale = scaled && in_window ? backing_scale_factor() : 1.0;
  drawable_size_ = {std::uint32_t(std::max(0, qt_coord(frame().width * scale))),
                    std::uint32_t(std::max(0, qt_coord(frame().height * scale)))};
}

bool GlView::make_view_context_current() {
  if (!surface_ || !surface_->isValid() || !surface_->context()) return false;
  surface_->makeCurrent();
  return QOpenGLContext::currentContext() == surface_->context();
}

bool GlView::make_context_current() {
  if (make_view_context_current()) return true;
  if (!platform_has_gl()) return false;
  QOffscreenSurface* offscreen = nullptr;
  QOpenGLContext* c = hidden_context(&offscreen);
  return c && offscreen && c->makeCurrent(offscreen);
}

std::shared_ptr<pelmo::GpuDevice> GlView::device() {
  if (!device_ && make_context_current()) {
    std::string error;
    device_ = pelmo::GpuDevice::create_from_current_context(&error);
  }
  return device_;
}

std::optional<GlDeviceInfo> GlView::device_info() {
  if (!make_context_current()) return std::nullopt;
  const auto gpu = device();
  return GlDeviceInfo{gl_string(GL_RENDERER), gl_string(GL_VENDOR), gl_string(GL_VERSION),
                      gpu ? gpu->held_bytes() : 0};
}

bool GlView::can_draw() { return device() && make_view_context_current(); }

void GlView::release_target() {
  if (!framebuffer_ && !texture_) return;
  if (make_view_context_current()) delete_target();
  forget_target();
}

void GlView::delete_target() {
  if (QOpenGLContext::currentContext()) {
    gl()->glDeleteFramebuffers(1, &framebuffer_);
    gl()->glDeleteTextures(1, &texture_);
  }
  forget_target();
}

void GlView::forget_target() {
  framebuffer_ = texture_ = 0;
  target_size_ = {};
  presented_ = false;
}

std::optional<GpuDrawable> GlView::next_drawable() {
  if (drawable_size_.width == 0 || drawable_size_.height == 0) return std::nullopt;
  if (!make_view_context_current()) return std::nullopt;
  if (target_size_.width != drawable_size_.width || target_size_.height != drawable_size_.height) {
    release_target();
    if (!make_view_context_current()) return std::nullopt;
    QOpenGLExtraFunctions* f = gl();
    f->glGenTextures(1, &texture_);
    f->glBindTexture(GL_TEXTURE_2D, texture_);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(drawable_size_.width),
                    GLsizei(drawable_size_.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    f->glGenFramebuffers(1, &framebuffer_);
    f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    const bool complete = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    f->glBindFramebuffer(GL_FRAMEBUFFER, surface_->defaultFramebufferObject());
    target_size_ = drawable_size_;
    presented_ = false;
    if (!complete) {
      release_target();
      return std::nullopt;
    }
  }
  return GpuDrawable{framebuffer_, drawable_size_};
}

void GlView::present(const GpuDrawable& drawable) {
  if (drawable.framebuffer != framebuffer_ || !framebuffer_ || !make_view_context_current()) return;
  gl()->glFlush();
  presented_ = true;
  ++presents_;
  surface_->update();
}

// Qt's framebuffer for the widget is bound; the presented image is scaled into it.
void GlView::paint_surface() {
  QOpenGLExtraFunctions* f = gl();
  const GLuint target = surface_->defaultFramebufferObject();
  const double dpr = surface_->devicePixelRatioF();
  const GLint w = GLint(std::lround(surface_->width() * dpr));
  const GLint h = GLint(std::lround(surface_->height() * dpr));
  if (!presented_ || !framebuffer_) {
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  f->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  f->glBlitFramebuffer(0, 0, GLint(target_size_.width), GLint(target_size_.height), 0, 0, w, h,
                       GL_COLOR_BUFFER_BIT, GL_LINEAR);
  f->glBindFramebuffer(GL_FRAMEBUFFER, target);
}

std::vector<std::uint8_t> GlView::read_pixels() {
  std::vector<std::uint8_t> out;
  if (!presented_ || !framebuffer_ || !make_view_context_current()) return out;
  const std::size_t row = std::size_t(target_size_.width) * 4;
  std::vector<std::uint8_t> bottom_up(row * target_size_.height);
  out.resize(bottom_up.size());
  QOpenGLExtraFunctions* f = gl();
  f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
  f->glReadPixels(0, 0, GLsizei(target_size_.width), GLsizei(target_size_.height), GL_RGBA,
                  GL_UNSIGNED_BYTE, bottom_up.data());
  f->glBindFramebuffer(GL_FRAMEBUFFER, surface_->defaultFramebufferObject());
  for (std::uint32_t y = 0; y < target_size_.height; ++y)  // OpenGL's first row is the bottom one
    std::memcpy(out.data() + y * row, bottom_up.data() + (target_size_.height - 1 - y) * row, row);
  return out;
}

}  // namespace pelmo::ui
