#include "platform/ui/view.h"

#include <QAccessible>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/ui/accessible_view.h"
#include "platform/ui/animation_ticker.h"
#include "platform/ui/key_map.h"
#include "platform/ui/modifier_state.h"
#include "platform/ui/draw_context_native.h"
#include "platform/ui/gl_view.h"
#include "platform/ui/layer.h"
#include "platform/ui/media_clock.h"
#include "platform/ui/window.h"
#include "platform/ui/x11_keys.h"

namespace pelmo::ui {

View* as_view(QWidget* w) {
  auto* vw = dynamic_cast<detail::ViewWidget*>(w);
  return vw ? vw->owner_view() : nullptr;
}

const View* as_view(const QWidget* w) {
  auto* vw = dynamic_cast<const detail::ViewWidget*>(w);
  return vw ? vw->owner_view() : nullptr;
}

QWidget* qt_widget(View& view) { return &view; }
const QWidget* qt_widget(const View& view) { return &view; }

View::View(Rect frame, bool flipped) : frame_(frame), flipped_(flipped) {
  owner_view_ = this;
  detail::install_accessible_factory();
  // Qt hands a move without button only to a widget that tracks moves, and never passes it
  // on to the parent: every view takes them, and event() sends them on to the view that
  // asked for them, so that it hears them over its subviews too.
  setMouseTracking(true);
  place();
}

View::~View() {
  fade_done_ = nullptr;  // a fade stopped by destruction reports nothing
  if (accessible_) accessible_->detach();
  if (root_layer_) root_layer_->set_host(nullptr);
  detail::AnimationTicker::remove(this);
}

// ---- geometry

double View::top_of_child(const Rect& child) const {
  return flipped_ ? child.y : frame_.height - child.y - child.height;
}

void View::place() {
  QWidget* parent = parentWidget();
  GlView::views_changed_near(*this);
  double top = frame_.y;
  if (View* pv = as_view(parent)) top = pv->top_of_child(frame_);
  // Qt geometry is whole pixels: round the edges, the frame keeps its exact values.
  long left = std::lround(frame_.x);
  long right = std::lround(frame_.x + frame_.width);
  long top_i = std::lround(top);
  long bottom = std::lround(top + frame_.height);
  if (!as_view(parent)) {  // top level, or placed by a plain Qt parent (scroll area)
    resize(int(std::max(0L, right - left)), int(std::max(0L, bottom - top_i)));
    return;
  }
  setGeometry(int(left), int(top_i), int(std::max(0L, right - left)),
              int(std::max(0L, bottom - top_i)));
}

void View::place_subviews() {
  for (View* v : subviews()) v->place();
}

void View::set_frame(Rect frame) {
  frame_ = frame;
  place();
  if (root_layer_) {
    LayerTransaction t;
    t.disable_actions();
    root_layer_->set_frame(bounds());
  }
  place_subviews();
}

void View::set_flipped(bool flipped) {
  flipped_ = flipped;
  place_subviews();
  update();
}

void View::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }

void View::add_subview(View* subview) {
  if (!subview || subview == this) return;
  subview->setParent(this);
  subview->place();
  subview->raise();
  subview->setVisible(!subview->hidden_);
}

void View::remove_from_superview() {
  if (Window* w = host_window()) {
    View* r = w->first_responder();
    if (r && (r == this || isAncestorOf(r))) w->clear_first_responder();
  }
  GlView::views_changed_near(*this);
  setParent(nullptr);
  deleteLater();
}

View* View::superview() const { return as_view(parentWidget()); }

std::vector<View*> View::subviews() const {
  std::vector<View*> out;
  for (QObject* o : children())
    if (auto* v = as_view(qobject_cast<QWidget*>(o))) out.push_back(v);
  return out;
}

void View::set_hidden(bool hidden) {
  hidden_ = hidden;
  // A view without parent would become a top-level window if shown.
  if (parentWidget()) setVisible(!hidden);
  GlView::views_changed_near(*this);
}

QPointF View::origin_in_root(const QWidget** root) const {
  double ox = 0, oy = 0;
  const QWidget* w = this;
  for (;;) {
    const QWidget* p = w->parentWidget();
    if (!p || w->isWindow()) break;
    const View* v = as_view(w);
    const View* pv = as_view(p);
    if (v && pv) {
      ox += v->frame_.x;
      oy += pv->top_of_child(v->frame_);
    } else {
      ox += w->x();  // inside plain Qt widgets (a scroll area's viewport)
      oy += w->y();
    }
    w = p;
  }
  *root = w;
  return {ox, oy};
}

static double root_height(const QWidget* root) {
  if (auto* v = as_view(root)) return v->frame().height;
  return root->height();
}

Point View::convert_to_window(Point p) const {
  const QWidget* root = nullptr;
  QPointF o = origin_in_root(&root);
  double ly = flipped_ ? p.y : frame_.height - p.y;
  return {o.x() + p.x, root_height(root) - (o.y() + ly)};
}

Point View::convert_from_window(Point q) const {
  const QWidget* root = nullptr;
  QPointF o = origin_in_root(&root);
  double ly = root_height(root) - q.y - o.y();
  return {q.x - o.x(), flipped_ ? ly : frame_.height - ly};
}

Rect View::convert_rect_to_window(Rect r) const {
  Point a = convert_to_window({r.x, r.y});
  Point b = convert_to_window({r.x + r.width, r.y + r.height});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Window* View::host_window() const { return as_window(window()); }

// ---- file drops

void View::set_accepts_file_drops(bool on) { setAcceptDrops(on); }

// The local files of a drag, in the order of its URLs.
static std::vector<std::string> dragged_paths(const QMimeData* mime) {
  std::vector<std::string> out;
  if (!mime || !mime->hasUrls()) return out;
  for (const QUrl& u : mime->urls())
    if (u.isLocalFile()) out.push_back(u.toLocalFile().toStdString());
  return out;
}

bool View::handle_drag(QEvent* e) {
  if (e->type() == QEvent::DragLeave) {
    drag_exited();
    e->accept();
    return true;
  }
  auto* de = static_cast<QDropEvent*>(e);
  FileDrag drag;
  drag.paths = dragged_paths(de->mimeData());
  if (drag.paths.empty()) {
    e->ignore();
    return false;
  }
  drag.location_in_window = convert_to_window(local_from_qt(de->position()));
  switch (e->type()) {
    case QEvent::DragEnter:
      de->acceptProposedAction();
      drag_entered(drag);
      return true;
    case QEvent::DragMove:
      de->acceptProposedAction();
      drag_updated(drag);
      return true;
    default:
      if (perform_file_drop(drag))
        de->acceptProposedAction();
      else
        de->ignore();
      return true;
  }
}

// ---- alpha and fades

void View::apply_alpha(double alpha) {
  GlView::views_changed_near(*this);
  if (alpha >= 1) {
    if (opacity_effect_) {
      setGraphicsEffect(nullptr);  // deletes the effect
      opacity_effect_ = nullptr;
    }
    return;
  }
  if (!opacity_effect_) {
    opacity_effect_ = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(opacity_effect_);
  }
  opacity_effect_->setOpacity(alpha);
}

void View::stop_fade(bool finished) {
  if (!fade_) return;
  QVariantAnimation* fade = fade_;
  fade_ = nullptr;
  fade->disconnect();
  fade->stop();
  fade->deleteLater();
  auto done = std::move(fade_done_);
  fade_done_ = nullptr;
  if (done) done(finished);
}

void View::set_alpha(double alpha) {
  stop_fade(false);
  alpha_ = std::clamp(alpha, 0.0, 1.0);
  apply_alpha(alpha_);
  set_alpha_target(alpha_);
}

void View::fade_alpha(double target, double seconds, std::function<void(bool)> done) {
  stop_fade(false);
  target = std::clamp(target, 0.0, 1.0);
  set_alpha_target(target);
  if (!(seconds > 0)) {
    alpha_ = target;
    apply_alpha(alpha_);
    if (done) done(true);
    return;
  }
  fade_done_ = std::move(done);
  fade_ = new QVariantAnimation(this);
  fade_->setStartValue(alpha_);
  fade_->setEndValue(target);
  fade_->setDuration(std::max(1, int(std::lround(seconds * 1000))));
  QObject::connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    alpha_ = v.toDouble();
    apply_alpha(alpha_);
  });
  QObject::connect(fade_, &QVariantAnimation::finished, this, [this, target] {
    alpha_ = target;
    apply_alpha(alpha_);
    stop_fade(true);
  });
  fade_->start();
}

bool View::is_fading() const { return fade_ != nullptr; }

// The window's keys (the picture's, which the shortcuts list) work wherever the focus is:
// what the focused control, the views around it and the window leave goes to the home
// key view. A release goes there only after its press did, so that a control's own key
// (Space on a button) is not heard there half.
void View::pass_key_home(const KeyEvent& ev, bool down) {
  Window* w = host_window();
  View* home = w ? w->home_key_view() : nullptr;
  if (!home || home->host_window() != w) return;
  for (const View* v = this; v; v = v->superview())
    if (v == home) return;  // it heard the key already
  auto& passed = home->keys_passed_home_;
  const auto at = std::find(passed.begin(), passed.end(), ev.key_code);
  if (down) {
    if (home->key_down(ev) && at == passed.end()) passed.push_back(ev.key_code);
  } else if (at != passed.end()) {
    passed.erase(at);
    home->key_up(ev);
  }
}

bool View::is_transparent() const {
  for (const View* v = this; v; v = v->superview())
    if (v->alpha_target_ <= 0) return true;
  return false;
}

void View::set_alpha_target(double target) {
  const bool was_shown = alpha_target_ > 0;
  alpha_target_ = target;
  if (was_shown == (target > 0) || !QAccessible::isActive() || !isVisible()) return;
  // An alert tells of its showing itself, with its message (AccessibleChange::Alert).
  if (target > 0 && accessible_role() == AccessibleRole::Alert) return;
  // Read from now on as (not) showing, it and its subviews.
  QAccessibleEvent e(this, target > 0 ? QAccessible::ObjectShow : QAccessible::ObjectHide);
  QAccessible::updateAccessibility(&e);
}

// ---- layers and drawing

Layer& View::layer() {
  if (!root_layer_) {
    root_layer_ = Layer::create();
    root_layer_->set_host(this);
    LayerTransaction t;
    t.disable_actions();
    root_layer_->set_frame(bounds());
  }
  return *root_layer_;
}

void View::layer_tree_changed() {
  update();
  if (!root_layer_ || !root_layer_->has_running_animations(media_time_now())) return;
  detail::AnimationTicker::add(this);
}

bool View::animation_frame() {
  update();
  return root_layer_ && root_layer_->has_running_animations(media_time_now());
}

void View::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (root_layer_) root_layer_->paint(p, frame_.height, flipped_, media_time_now(), true);
  DrawContext::Native native{p};
  // The ratio of what is painted on (a grab or a render may differ from the screen).
  QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
  const double ratio = target ? target->devicePixelRatioF() : devicePixelRatioF();
  DrawContext context(native, bounds(), flipped_, ratio);
  draw(context);
  // The control that has the keyboard in a dialog shows it with a ring.
  if (Window* w = host_window(); w && w->keyboard_focus_view() == this) {
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(106, 186, 253), 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    p.restore();
  }
}

void View::set_needs_display() { update(); }

double View::backing_scale_factor() const { return devicePixelRatioF(); }

// ---- input

void View::set_tracks_moves(bool on) { tracks_moves_ = on; }

void View::set_ignores_pointer(bool on) { setAttribute(Qt::WA_TransparentForMouseEvents, on); }

bool View::ignores_pointer() const { return testAttribute(Qt::WA_TransparentForMouseEvents); }

void View::set_cursor_shape(CursorShape shape) {
  switch (shape) {
    case CursorShape::Arrow: setCursor(Qt::ArrowCursor); break;
    case CursorShape::PointingHand: setCursor(Qt::PointingHandCursor); break;
    case CursorShape::OpenHand: setCursor(Qt::OpenHandCursor); break;
    case CursorShape::ClosedHand: setCursor(Qt::ClosedHandCursor); break;
  }
}

void View::set_platform_tooltip(const std::string& text) { setToolTip(QString::fromStdString(text)); }

std::string View::platform_tooltip() const { return toolTip().toStdString(); }

void View::set_accepts_first_responder(bool on) {
  accepts_first_responder_ = on;
  setFocusPolicy(on ? Qt::ClickFocus : Qt::NoFocus);
}

Point View::local_from_qt(QPointF p) const {
  return {p.x(), flipped_ ? p.y() : frame_.height - p.y()};
}

bool View::dispatch_mouse(MouseKind kind, MouseEvent ev) {
  for (View* v = this; v; v = v->superview()) {
    ev.location = v->convert_from_window(ev.location_in_window);
    bool handled = false;
    switch (ev.button) {
      case MouseButton::Left:
        handled = kind == MouseKind::Down      ? v->mouse_down(ev)
                  : kind == MouseKind::Dragged ? v->mouse_dragged(ev)
                  : kind == MouseKind::Up      ? v->mouse_up(ev)
                                               : v->mouse_moved(ev);
        break;
      case MouseButton::Right:
        handled = kind == MouseKind::Down ? v->right_mouse_down(ev)
                  : kind == MouseKind::Up ? v->right_mouse_up(ev)
                                          : false;
        break;
      case MouseButton::Other:
        handled = kind == MouseKind::Down      ? v->other_mouse_down(ev)
                  : kind == MouseKind::Dragged ? v->other_mouse_dragged(ev)
                  : kind == MouseKind::Up      ? v->other_mouse_up(ev)
                                               : false;
        break;
    }
    if (handled) return true;
  }
  return false;
}

// Keys whose last release was an automatic repeat's: the press that follows it is a repeat
// too. By native scan code, or Qt key for events without one. Main thread only.
static std::unordered_set<std::int64_t> g_repeat_released;

static std::int64_t key_identity(const QKeyEvent& ke) {
  return ke.nativeScanCode() ? std::int64_t(ke.nativeScanCode()) : -std::int64_t(ke.key()) - 1;
}

// Qt marks the release of an automatic repeat by looking for the press that follows it
// among the events already read, and misses it when that press is read later: such a
// release is known by the key being still down on the X server.
static bool is_repeat_release(const QKeyEvent& ke) {
  bool repeat = ke.isAutoRepeat();
  if (!repeat) repeat = x11_key_is_down(ke.nativeScanCode()).value_or(false);
  if (repeat)
    g_repeat_released.insert(key_identity(ke));
  else
    g_repeat_released.erase(key_identity(ke));
  return repeat;
}

static bool follows_repeat_release(const QKeyEvent& ke) {
  return g_repeat_released.erase(key_identity(ke)) > 0;
}

static MouseButton map_button(Qt::MouseButton b) {
  if (b == Qt::LeftButton) return MouseButton::Left;
  if (b == Qt::RightButton) return MouseButton::Right;
  return MouseButton::Other;
}

bool View::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(e);
      // A press elsewhere ends the edit of a text field first, as clearing the first
      // responder does; a view that takes keys becomes first responder.
      if (Window* w = host_window()) {
        View* r = w->first_responder();
        if (r && r != this && (r->is_editing_text() || r == w->keyboard_focus_view())) w->clear_first_responder();
        if (me->button() == Qt::LeftButton && accepts_first_responder())
          w->make_first_responder(this);
      }
      pressed_button_ = me->button();
      press_click_count_ = e->type() == QEvent::MouseButtonDblClick ? 2 : 1;
      MouseEvent ev;
      ev.button = map_button(me->button());
      ev.click_count = press_click_count_;
      ev.modifiers = modifier_flags_from_qt(me->modifiers());
      ev.location_in_window = convert_to_window(local_from_qt(me->position()));
      dispatch_mouse(MouseKind::Down, ev);
      e->accept();
      return true;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      MouseEvent ev;
      ev.modifiers = modifier_flags_from_qt(me->modifiers());
      ev.location_in_window = convert_to_window(local_from_qt(me->position()));
      if (pressed_button_ != Qt::NoButton && (me->buttons() & pressed_button_)) {
        ev.button = map_button(pressed_button_);
        ev.click_count = press_click_count_;
        dispatch_mouse(MouseKind::Dragged, ev);
      } else {
        // The nearest view that asked for moves over its area, and its superviews.
        View* v = this;
        while (v && !v->tracks_moves_) v = v->superview();
        if (v) v->dispatch_mouse(MouseKind::Moved, ev);
      }
      e->accept();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(e);
      MouseEvent ev;
      ev.button = map_button(me->button());
      ev.click_count = me->button() == pressed_button_ ? press_click_count_ : 1;
      ev.modifiers = modifier_flags_from_qt(me->modifiers());
      ev.location_in_window = convert_to_window(local_from_qt(me->position()));
      if (me->button() == pressed_button_) pressed_button_ = Qt::NoButton;
      dispatch_mouse(MouseKind::Up, ev);
      e->accept();
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
      return handle_drag(e);
    case QEvent::Enter:
    case QEvent::Leave: {
      if (tracks_enter_exit_) {
        MouseEvent ev;
        QPointF local = e->type() == QEvent::Enter ? static_cast<QEnterEvent*>(e)->position()
                                                   : mapFromGlobal(QCursor::pos()).toPointF();
        ev.location = local_from_qt(local);
        ev.location_in_window = convert_to_window(ev.location);
        if (e->type() == QEvent::Enter)
          mouse_entered(ev);
        else
          mouse_exited(ev);
      }
      return QWidget::event(e);
    }
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(e);
      ScrollEvent ev;
      ev.location = local_from_qt(we->position());
      ev.location_in_window = convert_to_window(ev.location);
      ev.modifiers = modifier_flags_from_qt(we->modifiers());
      ev.delta_x = we->angleDelta().x() / 120.0;
      ev.delta_y = we->angleDelta().y() / 120.0;
      if (!we->pixelDelta().isNull()) {
        ev.scrolling_delta_x = we->pixelDelta().x();
        ev.scrolling_delta_y = we->pixelDelta().y();
      } else {
        ev.scrolling_delta_x = ev.delta_x;
        ev.scrolling_delta_y = ev.delta_y;
      }
      switch (we->phase()) {
        case Qt::ScrollBegin: ev.phase = ScrollPhase::Began; break;
        case Qt::ScrollUpdate: ev.phase = ScrollPhase::Changed; break;
        case Qt::ScrollEnd: ev.phase = ScrollPhase::Ended; break;
        case Qt::ScrollMomentum: ev.momentum = true; break;
        default: break;
      }
      View* top = this;
      for (View* v = this; v; v = v->superview()) {
        top = v;
        ev.location = v->convert_from_window(ev.location_in_window);
        if (v->scroll_wheel(ev)) {
          e->accept();
          return true;
        }
      }
      // Unhandled: a plain Qt parent around the views (a scroll area) scrolls.
      QWidget* outer = top->parentWidget();
      if (outer && !top->isWindow()) {
        QWheelEvent copy(mapTo(outer, we->position()), we->globalPosition(), we->pixelDelta(),
                         we->angleDelta(), we->buttons(), we->modifiers(), we->phase(),
                         we->inverted(), we->source());
        QApplication::sendEvent(outer, &copy);
      }
      e->accept();
      return true;
    }
    case QEvent::NativeGesture: {
      auto* ge = static_cast<QNativeGestureEvent*>(e);
      if (ge->gestureType() != Qt::ZoomNativeGesture) return QWidget::event(e);
      MagnifyEvent ev;
      ev.magnification = ge->value();
      ev.modifiers = modifier_flags_from_qt(ge->modifiers());
      ev.location_in_window = convert_to_window(local_from_qt(ge->position()));
      for (View* v = this; v; v = v->superview()) {
        ev.location = v->convert_from_window(ev.location_in_window);
        if (v->magnify(ev)) break;
      }
      e->accept();
      return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(e);
      e->accept();
      // X11 sends a release before each automatic repeat of a held key: the key is still
      // down, so no view hears of it. The key is up once, when it is let go.
      if (e->type() == QEvent::KeyRelease && is_repeat_release(*ke)) return true;
      std::optional<std::uint16_t> code =
          key_code_for_qt_key(ke->key(), ke->modifiers() & Qt::KeypadModifier);
      bool down = e->type() == QEvent::KeyPress;
      if (!code) return true;  // a modifier key alone
      KeyEvent ev;
      ev.key_code = *code;
      std::uint64_t modifiers = modifier_flags_from_qt(ke->modifiers());
      if (!down) modifiers |= modifiers_at_press(ke->key());
      ev.modifiers = modifiers & kDeviceIndependentFlags;
      ev.is_repeat = ke->isAutoRepeat() || (down && follows_repeat_release(*ke));
      ev.text = key_characters(ke->key(), ke->text());
      ev.timestamp_ms = ke->timestamp();
      bool handled = false;
      for (View* v = this; v && !handled; v = v->superview())
        handled = down ? v->key_down(ev) : v->key_up(ev);
      // A key nobody took goes to the window: Tab moves the focus, a dialog's Escape and
      // Return cancel it and run its default action.
      if (!handled && down)
        if (Window* w = host_window()) handled = w->perform_key_equivalent(ev);
      if (!handled) pass_key_home(ev, down);
      return true;
    }
    default:
      return QWidget::event(e);
  }
}

}  // namespace pelmo::ui
