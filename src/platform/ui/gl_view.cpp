#include "platform/ui/gl_view.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gpu/gpu_device.h"
#include "platform/ui/screens_qt.h"

namespace pelmo::ui {

// The native window the picture is shown in, embedded in the view by a window container:
// it swaps its own buffers, so a new picture costs one copy into it and no composition of the
// rest of the window. Pointer events pass through it to the view.
class GlView::Surface : public QWindow {
 public:
  explicit Surface(GlView* owner) : owner_(owner) {
    setSurfaceType(QSurface::OpenGLSurface);
    if (QOpenGLContext* share = QOpenGLContext::globalShareContext()) setFormat(share->format());
    setFlag(Qt::WindowTransparentForInput);
  }

 protected:
  void exposeEvent(QExposeEvent*) override {
    if (isExposed()) owner_->show_presented();
  }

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

// Whether the native window of the picture lets the pointer through to the view. Qt's
// Wayland platform does not keep it transparent for input: a click on the picture goes to
// that window, never to the view (a double click is lost), and makes it Qt's focus window, so
// the view's window shows as inactive. There the picture is always painted with the views.
bool native_window_lets_pointer_through() {
  static const bool through = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  return through;
}

// The GL views alive (main thread): a change of views near one may change how it shows.
std::vector<GlView*>& live_gl_views() {
  static std::vector<GlView*> views;
  return views;
}

double steady_now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QOpenGLExtraFunctions* gl() { return QOpenGLContext::currentContext()->extraFunctions(); }

std::string gl_string(GLenum name) {
  const GLubyte* s = gl()->glGetString(name);
  return s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace

GlView::GlView(Rect frame) : View(frame) {
  if (!platform_has_gl()) return;
  context_ = new QOpenGLContext;
  if (QOpenGLContext* share = QOpenGLContext::globalShareContext()) {
    context_->setShareContext(share);
    context_->setFormat(share->format());
  }
  if (!context_->create()) {
    delete context_;
    context_ = nullptr;
    return;
  }
  surface_ = new Surface(this);
  container_ = QWidget::createWindowContainer(surface_, this);  // owns the surface
  container_->setAttribute(Qt::WA_TransparentForMouseEvents);
  container_->setFocusPolicy(Qt::NoFocus);
  container_->setGeometry(rect());
  native_ = native_window_lets_pointer_through();
  container_->setVisible(native_);
  container_->lower();
  live_gl_views().push_back(this);
}

GlView::~GlView() {
  auto& live = live_gl_views();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if ((framebuffer_ || texture_) && make_own_context_current()) delete_target();
  if (context_) context_->doneCurrent();
  delete container_;
  delete context_;
}

void GlView::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  if (container_) container_->setGeometry(rect());
}

void GlView::showEvent(QShowEvent* e) {
  View::showEvent(e);
  shown_once_ = true;
  schedule_path_choice();
}

double GlView::backing_scale_factor() const { return devicePixelRatioF(); }

void GlView::update_drawable_size(bool scaled) {
  const bool in_window = window() != this;
  const double scale = scaled && in_window ? backing_scale_factor() : 1.0;
  drawable_size_ = {std::uint32_t(std::max(0, qt_coord(frame().width * scale))),
                    std::uint32_t(std::max(0, qt_coord(frame().height * scale)))};
}

bool GlView::make_own_context_current() {
  if (!context_) return false;
  if (surface_ && surface_->handle()) return context_->makeCurrent(surface_);
  QOffscreenSurface* offscreen = nullptr;
  hidden_context(&offscreen);
  return offscreen && context_->makeCurrent(offscreen);
}

bool GlView::make_view_context_current() {
  return shown_once_ && make_own_context_current();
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
  if (make_own_context_current()) delete_target();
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

bool GlView::direct_possible() const {
  if (!redraw_ || to_target_ || !native_ || !surface_ || !surface_->isExposed()) return false;
  const double dpr = surface_->devicePixelRatio();
  return std::lround(surface_->width() * dpr) == long(drawable_size_.width) &&
         std::lround(surface_->height() * dpr) == long(drawable_size_.height);
}

std::optional<GpuDrawable> GlView::next_drawable() {
  if (drawable_size_.width == 0 || drawable_size_.height == 0) return std::nullopt;
  if (!make_view_context_current()) return std::nullopt;
  // Straight into the window's back buffer: no copy of a buffer of the view's own.
  if (direct_possible()) return GpuDrawable{context_->defaultFramebufferObject(), drawable_size_};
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
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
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
  if (!make_view_context_current()) return;
  if (framebuffer_ && drawable.framebuffer == framebuffer_) {
    presented_ = true;
    last_direct_ = false;
    if (to_target_) return;  // the picture on screen, drawn again to be read
    ++presents_;
    if (native_)
      show_presented();
    else
      update();
  } else if (drawable.framebuffer == context_->defaultFramebufferObject() && native_ && surface_ &&
             surface_->isExposed()) {
    last_direct_ = true;
    ++presents_;
    context_->swapBuffers(surface_);
    shown_at_ = steady_now();
  }
}

// Draws the picture last shown straight to the window again, into the view's own buffer,
// where it can be read or painted with the other views.
void GlView::redraw_into_target() {
  if (!last_direct_ || !redraw_ || redrawing_) return;
  redrawing_ = true;
  to_target_ = true;
  const std::function<void()> redraw = redraw_;  // the owner may replace it while drawing
  redraw();
  to_target_ = false;
  redrawing_ = false;
}

// The presented picture scaled into the native window's back buffer, then shown.
void GlView::show_presented() {
  if (!native_ || !surface_ || !surface_->isExposed() || !make_own_context_current()) return;
  if (last_direct_ && redraw_ && !redrawing_) {
    // The window lost what was drawn straight into it: the owner draws it again.
    const std::uint64_t before = presents_;
    redrawing_ = true;
    const std::function<void()> redraw = redraw_;
    redraw();
    redrawing_ = false;
    if (presents_ != before) return;  // shown, one way or the other
  }
  QOpenGLExtraFunctions* f = gl();
  const double dpr = surface_->devicePixelRatio();
  const GLint w = GLint(std::lround(surface_->width() * dpr));
  const GLint h = GLint(std::lround(surface_->height() * dpr));
  f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
  f->glViewport(0, 0, w, h);
  f->glDisable(GL_SCISSOR_TEST);
  if (!presented_ || !framebuffer_) {
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
  } else {
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    f->glBlitFramebuffer(0, 0, GLint(target_size_.width), GLint(target_size_.height), 0, 0, w, h,
                         GL_COLOR_BUFFER_BIT, GL_LINEAR);
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  context_->swapBuffers(surface_);
  shown_at_ = steady_now();
}

void GlView::read_back() {
  redraw_into_target();
  picture_presents_ = presents_;
  if (!presented_ || !framebuffer_ || !make_own_context_current()) {
    picture_ = QImage();
    return;
  }
  const QSize size(int(target_size_.width), int(target_size_.height));
  if (picture_.size() != size) picture_ = QImage(size, QImage::Format_RGBX8888);
  QOpenGLExtraFunctions* f = gl();
  f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
  f->glPixelStorei(GL_PACK_ROW_LENGTH, GLint(picture_.bytesPerLine() / 4));
  f->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, picture_.bits());
  f->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Painted with the window's views: what they draw over the view shows over the picture. While
// the native window shows the picture this paint is hidden under it, but a rendering of the
// window (a grab) has it.
void GlView::paintEvent(QPaintEvent*) {
  if (!context_) return;
  if (picture_presents_ != presents_) read_back();
  QPainter p(this);
  if (picture_.isNull()) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // OpenGL's first row is the bottom one.
  p.translate(0, height());
  p.scale(1, -1);
  p.drawImage(QRectF(0, 0, width(), height()), picture_);
  p.end();
  if (!native_ && painted_presents_ != presents_) {
    painted_presents_ = presents_;
    shown_at_ = steady_now();
  }
}

// Whether anything over the view must show over its picture: a subview, a view above it (in
// its superview or above an ancestor) that overlaps it and shows, or an alpha under 1.
bool GlView::covered() const {
  for (const View* v : subviews())
    if (!v->is_hidden()) return true;
  const QWidget* w = this;
  while (!w->isWindow() && w->parentWidget()) {
    const View* v = as_view(w);
    if (v && v->alpha() < 1) return true;
    const QWidget* parent = w->parentWidget();
    const QRect area(w->mapTo(parent, QPoint(0, 0)), w->size());
    bool above = false;
    for (const QObject* o : parent->children()) {
      if (o == w) {
        above = true;
        continue;
      }
      const auto* sibling = qobject_cast<const QWidget*>(o);
      if (!above || !sibling || sibling->isWindow() || sibling->isHidden()) continue;
      if (const View* sv = as_view(sibling); sv && sv->alpha() <= 0) continue;
      if (sibling->geometry().intersects(area)) return true;
    }
    w = parent;
  }
  return false;
}

void GlView::views_changed_near(const View& view) {
  const QWidget* top = qt_widget(view)->window();
  for (GlView* g : live_gl_views())
    if (g->window() == top) g->schedule_path_choice();
}

void GlView::schedule_path_choice() {
  if (choice_pending_ || !context_) return;
  choice_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    choice_pending_ = false;
    choose_path();
  });
}

void GlView::choose_path() {
  const bool native = native_window_lets_pointer_through() && !covered();
  if (native == native_) return;
  native_ = native;
  if (native) {
    container_->show();
    container_->lower();
    show_presented();
  } else {
    container_->hide();
    redraw_into_target();
    update();
  }
}

std::vector<std::uint8_t> GlView::read_pixels() {
  std::vector<std::uint8_t> out;
  redraw_into_target();
  if (!presented_ || !framebuffer_ || !make_view_context_current()) return out;
  const std::size_t row = std::size_t(target_size_.width) * 4;
  std::vector<std::uint8_t> bottom_up(row * target_size_.height);
  out.resize(bottom_up.size());
  QOpenGLExtraFunctions* f = gl();
  f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
  f->glReadPixels(0, 0, GLsizei(target_size_.width), GLsizei(target_size_.height), GL_RGBA,
                  GL_UNSIGNED_BYTE, bottom_up.data());
  f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
  for (std::uint32_t y = 0; y < target_size_.height; ++y)  // OpenGL's first row is the bottom one
    std::memcpy(out.data() + y * row, bottom_up.data() + (target_size_.height - 1 - y) * row, row);
  return out;
}

}  // namespace pelmo::ui
