#include "platform/ui/window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QMoveEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QWindow>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "platform/ui/accessible_view.h"
#include "platform/ui/application.h"
#include "platform/ui/key_map.h"
#include "platform/ui/menus.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/screens_qt.h"
#include "platform/ui/view.h"

namespace pelmo::ui {

// application.cpp: quits when the application's main window closes.
void application_window_closed(Window* window);

namespace {

WeakRef<Window> g_key_window;
WeakRef<Window> g_main_window;
// The window last asked to take the keyboard: the window system answers late.
WeakRef<Window> g_keyboard_asked;

// Key-window changes come from Qt's focus window: null when the application is inactive.
void watch_focus_window() {
  static bool connected = false;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (connected || !app) return;
  connected = true;
  QObject::connect(app, &QGuiApplication::focusWindowChanged, app, [](QWindow*) {
    Window::activation_changed(as_window(QApplication::activeWindow()));
  });
}

}  // namespace

void Window::activation_changed(Window* now) {
  if (now && now->ended_sheet_parent_ && !now->isVisible()) {
    // An ended sheet takes no keyboard: one ended at once may still be given it by the
    // window manager's late answer to its showing. Its window takes it back, unless another
    // window has asked for the keyboard since.
    Window* back = now->ended_sheet_parent_;
    if (back->isVisible() && (!g_keyboard_asked || g_keyboard_asked == back)) back->ask_for_keyboard();
    return;
  }
  if (now == g_key_window) return;
  Window* old_key = g_key_window;
  g_key_window = now;
  if (old_key) {
    old_key->key_ = false;
    if (WindowDelegate* d = old_key->delegate()) d->window_did_resign_key(*old_key);
  }
  // A panel taking the keyboard leaves the main window as it is; a sheet makes the
  // window it belongs to main.
  Window* new_main = now;
  while (new_main && new_main->sheet_parent_) new_main = new_main->sheet_parent_;
  if (new_main && new_main->panel_) new_main = g_main_window;
  if (new_main != g_main_window) {
    if (Window* old_main = g_main_window) {
      g_main_window = nullptr;
      old_main->main_ = false;
      if (WindowDelegate* d = old_main->delegate()) d->window_did_resign_main(*old_main);
    }
    g_main_window = new_main;
    if (new_main) {
      new_main->main_ = true;
      if (WindowDelegate* d = new_main->delegate()) d->window_did_become_main(*new_main);
    }
  }
  if (now && g_key_window == now) {
    now->key_ = true;
    if (WindowDelegate* d = now->delegate()) d->window_did_become_key(*now);
  }
}

void Window::application_activation_changed(bool active) {
  if (active == app_active_) return;
  app_active_ = active;
  if (level_ == WindowLevel::Floating) apply_flags();
}

bool Window::is_floating_now() const { return level_ == WindowLevel::Floating && app_active_; }

bool Window::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    // Qt would move its own focus on Tab here: the window's Tab order is the program's.
    keyPressEvent(static_cast<QKeyEvent*>(e));
    return true;
  }
  // A release follows its press to the first responder that has not Qt's focus yet.
  if (e->type() == QEvent::KeyRelease)
    if (View* r = first_responder(); r && !qt_widget(*r)->hasFocus()) {
      QCoreApplication::sendEvent(qt_widget(*r), e);
      return true;
    }
  if (e->type() == QEvent::WindowStateChange) {
    ++frame_serial_;  // a frame still settling would undo the new state
    if (!toggling_full_screen_) full_screen_state_reported();
    return QWidget::event(e);
  }
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) {
    // The focus-window signal decides; this catches windows activated before it was
    // connected.
    QWidget::event(e);
    Window* active = as_window(QApplication::activeWindow());
    if (e->type() == QEvent::WindowActivate ? active == this : active == nullptr)
      activation_changed(active);
    return true;
  }
  return QWidget::event(e);
}

void Window::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // The placement of a window being shown is no move.
  if (!isVisible() || e->pos() == e->oldPos()) return;
  if (WindowDelegate* d = delegate()) d->window_did_move(*this);
}

// ---- tab order

namespace {

// A view, or a scrolling area's views, and where it stands.
struct TabUnit {
  QRect rect;
  std::vector<View*> views;
};

// Reading order: by top edge, then lines of units side by side, each line left to right.
// A unit shares the line of the unit that opened it when each one's middle lies within
// the other's height (a text beside a taller button), so a row of controls of several
// heights is walked left to right.
std::vector<View*> in_reading_order(std::vector<TabUnit> units) {
  std::stable_sort(units.begin(), units.end(), [](const TabUnit& a, const TabUnit& b) {
    return std::pair(a.rect.top(), a.rect.left()) < std::pair(b.rect.top(), b.rect.left());
  });
  const auto within = [](int y, const QRect& r) { return y >= r.top() && y <= r.bottom(); };
  std::vector<View*> out;
  for (std::size_t i = 0; i < units.size();) {
    const QRect first = units[i].rect;
    std::size_t end = i + 1;
    while (end < units.size() && within(units[end].rect.center().y(), first) &&
           within(first.center().y(), units[end].rect))
      ++end;
    std::stable_sort(units.begin() + std::ptrdiff_t(i), units.begin() + std::ptrdiff_t(end),
                     [](const TabUnit& a, const TabUnit& b) { return a.rect.left() < b.rect.left(); });
    for (; i < end; ++i) out.insert(out.end(), units[i].views.begin(), units[i].views.end());
  }
  return out;
}

}  // namespace

std::vector<View*> Window::tab_stops() const {
  std::vector<View*> out;
  std::vector<QWidget*> todo{qt_widget(*content_)};
  const bool controls = is_dialog() || walks_controls_;
  View* home = home_key_view_.get();
  while (!todo.empty()) {
    QWidget* w = todo.back();
    todo.pop_back();
    View* v = as_view(w);
    if (v ? v->is_hidden() : w->isHidden()) continue;
    // A view faded out (an overlay panel not on screen) is not reached either.
    if (v && v != content_ && v != home && !v->is_transparent() &&
        (v->is_tab_stop() || (controls && v->accepts_keyboard_focus())))
      out.push_back(v);
    // Also through the plain widgets between views (a scroll area's viewport).
    for (QObject* o : w->children())
      if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow()) todo.push_back(c);
  }
  // A scrolling area's views are walked together, in their place in its content (also
  // those scrolled out of sight), where the area stands in the window.
  const QWidget* window_widget = this;
  std::vector<TabUnit> units;
  std::vector<std::pair<const QScrollArea*, std::vector<TabUnit>>> areas;
  for (View* v : out) {
    const QWidget* w = qt_widget(*v);
    const QScrollArea* area = nullptr;
    for (const QWidget* p = w->parentWidget(); p && p != window_widget; p = p->parentWidget())
      if ((area = qobject_cast<const QScrollArea*>(p))) break;
    if (area && area->widget()) {
      auto it = std::find_if(areas.begin(), areas.end(), [&](const auto& a) { return a.first == area; });
      if (it == areas.end()) it = areas.insert(areas.end(), {area, {}});
      it->second.push_back({QRect(w->mapTo(area->widget(), QPoint(0, 0)), w->size()), {v}});
    } else {
      units.push_back({QRect(w->mapTo(window_widget, QPoint(0, 0)), w->size()), {v}});
    }
  }
  for (auto& [area, inner] : areas)
    units.push_back({QRect(area->mapTo(window_widget, QPoint(0, 0)), area->size()), in_reading_order(std::move(inner))});
  out = in_reading_order(std::move(units));
  if (home && !home->is_hidden() && home->host_window() == this) out.insert(out.begin(), home);
  return out;
}

void Window::select_next_key_view(bool backwards) {
  std::vector<View*> stops = tab_stops();
  View* current = first_responder_;
  auto it = std::find(stops.begin(), stops.end(), current);
  View* next = nullptr;
  if (it == stops.end()) {
    if (!stops.empty()) next = backwards ? stops.back() : stops.front();
  } else if (stops.size() > 1 || current == home_key_view_.get()) {
    // The home view alone in the order (the picture, its controls hidden) keeps the keys;
    // a field alone in it ends its edit.
    std::size_t i = std::size_t(it - stops.begin());
    std::size_t n = stops.size();
    next = stops[backwards ? (i + n - 1) % n : (i + 1) % n];
  }
  if (next)
    give_keyboard_focus(next);
  else
    clear_first_responder();
}

void Window::give_keyboard_focus(View* view) {
  if (!view || view->host_window() != this) return;
  if (view->is_tab_stop() || !view->accepts_keyboard_focus()) {
    make_first_responder(view);
    return;
  }
  if (view == first_responder_) return;
  View* old = first_responder_;
  if (old && !old->resign_first_responder()) return;
  // The end of the old responder's edit chose another responder: that choice stands.
  if (first_responder_ != old) return;
  if (View* shown = keyboard_focus_) shown->set_needs_display();
  first_responder_ = view;
  keyboard_focus_ = view;
  QWidget* w = qt_widget(*view);
  w->setFocus(Qt::TabFocusReason);
  view->become_first_responder();
  view->set_needs_display();
  // A control out of sight in a scrolling content comes into view.
  for (QWidget* p = w->parentWidget(); p && p != this; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      area->ensureWidgetVisible(w, 10, 10);
      break;
    }
}

void Window::run_later(const std::function<void()>& action) {
  if (!action) return;
  // The window is the context: a window gone meanwhile runs nothing.
  QTimer::singleShot(0, this, [action] { action(); });
}

bool Window::perform_key_equivalent(const KeyEvent& ev) {
  const std::uint64_t mods = ev.modifiers & (kModCommand | kModOption | kModControl);
  if (ev.key_code == key::kTab && mods == 0) {
    select_next_key_view((ev.modifiers & kModShift) != 0);
    return true;
  }
  if (mods != 0) return false;
  if (View* home = home_key_view_.get(); ev.key_code == key::kEscape && home && keyboard_focus_) {
    make_first_responder(home);
    return true;
  }
  if (ev.key_code == key::kEscape && cancel_action_) {
    run_later(cancel_action_);
    return true;
  }
  if (ev.key_code == key::kEscape && escape_closes_) {
    run_later([this] { perform_close(); });
    return true;
  }
  if ((ev.key_code == key::kReturn || ev.key_code == key::kKeypadEnter) && default_action_) {
    run_later(default_action_);
    return true;
  }
  return false;
}

void Window::keyPressEvent(QKeyEvent* e) {
  // Keys reach the window itself when no widget has Qt's focus: they are the first
  // responder's (Qt gives the focus to a widget of an inactive window only once it is
  // active), else the window's own.
  if (View* r = first_responder(); r && !qt_widget(*r)->hasFocus()) {
    QCoreApplication::sendEvent(qt_widget(*r), e);
    return;
  }
  const std::optional<std::uint16_t> code = key_code_for_qt_key(e->key(), e->modifiers() & Qt::KeypadModifier);
  if (!code) return QWidget::keyPressEvent(e);
  KeyEvent ev;
  ev.key_code = *code;
  ev.modifiers = modifier_flags_from_qt(e->modifiers()) & kDeviceIndependentFlags;
  ev.is_repeat = e->isAutoRepeat();
  ev.text = key_characters(e->key(), e->text());
  ev.timestamp_ms = e->timestamp();
  if (perform_key_equivalent(ev))
    e->accept();
  else
    QWidget::keyPressEvent(e);
}

QWidget* qt_widget(Window& window) { return &window; }
const QWidget* qt_widget(const Window& window) { return &window; }

Window* as_window(QWidget* w) {
  auto* ww = dynamic_cast<detail::WindowWidget*>(w);
  return ww ? ww->owner_window() : nullptr;
}

Window::Window(Size content_size, bool flipped_content) {
  owner_window_ = this;
  detail::install_accessible_factory();
  watch_focus_window();
  Application::shared().watch();
  app_active_ = Application::shared().is_active();
  resize(int(content_size.width), int(content_size.height));
  set_title({});
  content_ = new View({0, 0, content_size.width, content_size.height}, flipped_content);
  qt_widget(*content_)->setParent(this);
  qt_widget(*content_)->show();
}

Window::~Window() {
  if (accessible_) accessible_->detach();
  if (g_key_window == this) g_key_window = nullptr;
  if (g_main_window == this) g_main_window = nullptr;
  // Qt would destroy an attached sheet with its parent; the sheet belongs to its caller.
  pending_sheets_.clear();
  if (attached_sheet_) detach_sheet(kResponseAbort, false);
  if (sheet_parent_) sheet_parent_->detach_sheet(kResponseAbort, false);
}

void Window::set_content_view(View* view) {
  if (!view || view == content_) return;
  View* old = content_;
  QWidget* old_widget = qt_widget(*old);
  View* r = first_responder();
  if (r && (r == old || old_widget->isAncestorOf(qt_widget(*r)))) clear_first_responder();
  content_ = view;
  if (scroller_) {
    scroller_->takeWidget();
    scrolled_content_size_ = view->frame().size();
    scroller_->setWidget(qt_widget(*view));
  } else {
    qt_widget(*view)->setParent(this);
  }
  layout_content();
  qt_widget(*view)->show();
  old_widget->setParent(nullptr);
  old_widget->deleteLater();
}

Size Window::content_size() const { return content_->frame().size(); }

double Window::menu_bar_height() const { return menu_bar_ ? menu_bar_->sizeHint().height() : 0.0; }

void Window::layout_content() {
  const double bar = menu_bar_height();
  if (menu_bar_) menu_bar_->setGeometry(0, 0, width(), int(bar));
  if (scroller_) {
    // The content keeps the size it had: the scroll area shows a part of it.
    scroller_->setGeometry(0, int(bar), width(), std::max(0, height() - int(bar)));
    const Rect want{0, 0, scrolled_content_size_.width, scrolled_content_size_.height};
    if (content_->frame() != want) content_->set_frame(want);
    return;
  }
  const Rect want{0, 0, double(width()), std::max(0.0, height() - bar)};
  if (content_->frame() != want) content_->set_frame(want);
  qt_widget(*content_)->move(0, int(bar));
}

void Window::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layout_content();
  if (on_resize_) on_resize_();
  if (WindowDelegate* d = delegate()) d->window_did_resize(*this);
}

bool Window::make_first_responder(View* view) {
  if (view == first_responder_) return true;
  if (view && !view->accepts_first_responder()) return false;
  View* old = first_responder_;
  if (old && !old->resign_first_responder()) return false;
  // The end of the old responder's edit chose another responder (its owner, told of the
  // end, gave the keys elsewhere): that later choice stands.
  if (first_responder_ != old) return first_responder_ == view;
  first_responder_ = view;
  if (View* shown = keyboard_focus_) {
    keyboard_focus_ = nullptr;
    shown->set_needs_display();
  }
  if (view) {
    qt_widget(*view)->setFocus(Qt::OtherFocusReason);
    view->become_first_responder();
  } else if (QWidget* focused = QApplication::focusWidget()) {
    // Only the old responder's focus goes: Qt may already have given it to another
    // widget (a click into another field), which keeps it.
    if (old && (focused == qt_widget(*old) || qt_widget(*old)->isAncestorOf(focused)))
      focused->clearFocus();
  }
  return true;
}

// ---- kind and decoration

void Window::set_title(const std::string& title) {
  title_ = title;
  setWindowTitle(QString::fromStdString(title.empty() ? Application::shared().display_name() : title));
}


Qt::WindowFlags Window::own_flags() const {
  Qt::WindowFlags f = panel_ ? Qt::Tool : Qt::Window;
  f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  if (!panel_) f |= Qt::WindowMinMaxButtonsHint;
  if (close_enabled_) f |= Qt::WindowCloseButtonHint;
  if (is_floating_now()) f |= Qt::WindowStaysOnTopHint;
  return f;
}

void Window::apply_flags() {
  if (sheet_parent_) return;  // a sheet keeps the dialog flags until it ends
  if (!isVisible()) {
    setWindowFlags(own_flags());
    return;
  }
  // The same flags keep the native window; when only the floating level changed (the
  // application went inactive or active), it takes the new flags in place. A new one would
  // end a drag of its title bar, whose press itself makes the application inactive for a
  // moment, and its frame would wait for an expose.
  const Qt::WindowFlags want = own_flags();
  if (want == windowFlags()) return;
  if (QWindow* handle = windowHandle(); handle && (want ^ windowFlags()) == Qt::WindowStaysOnTopHint) {
    overrideWindowFlags(want);
    handle->setFlags(want);
    return;
  }
  // New flags give the window a new native window, which the window manager frames
  // anew; Qt may then hold the old frame's corner as the window's place (a panel
  // floated and unfloated quickly, as the application goes inactive and active). The
  // frame waits for the new window's expose, as a frame set before showing does.
  const Rect kept = frame();
  setWindowFlags(own_flags());  // hides the window
  ++frame_serial_;
  requested_frame_ = kept;
  show();
}

void Window::set_panel(bool panel) {
  panel_ = panel;
  apply_flags();
}

void Window::set_close_button_enabled(bool enabled) {
  close_enabled_ = enabled;
  apply_flags();
}

void Window::set_level(WindowLevel level) {
  if (level == level_) return;
  level_ = level;
  apply_flags();
}

void Window::set_resizable(bool resizable) {
  resizable_ = resizable;
  apply_size_limits();
}

void Window::set_content_min_size(Size size) {
  min_ = size;
  apply_size_limits();
}

void Window::set_content_max_size(Size size) {
  max_ = size;
  apply_size_limits();
}

void Window::apply_size_limits() {
  if (!resizable_) {
    setFixedSize(size());
    return;
  }
  const int bar = int(menu_bar_height());
  const auto limit = [](double v) { return std::clamp(qt_coord(v), 0, QWIDGETSIZE_MAX); };
  setMinimumSize(limit(min_.width), limit(min_.height) + bar);
  setMaximumSize(max_.width > 0 ? limit(max_.width) : QWIDGETSIZE_MAX,
                 max_.height > 0 ? limit(max_.height) + bar : QWIDGETSIZE_MAX);
}

void Window::set_menu_bar(MenuBar* bar) {
  if (bar == menu_bar_) return;
  delete menu_bar_;
  menu_bar_ = bar;
  if (bar) {
    bar->setParent(this);
    bar->setNativeMenuBar(false);
    bar->show();
  }
  apply_size_limits();
  layout_content();
}

// ---- frames

void Window::set_qt_geometry(const QRect& r) {
  if (!resizable_) setFixedSize(r.size());
  setGeometry(r);
  placed_by_frame_ = false;
  layout_content();  // at once, also while hidden (Qt defers the resize event)
}

void Window::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Qt sends this before the window is mapped, so the window manager has not framed it
  // yet; the first expose comes after (a new platform window may come with new flags).
  if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
}

bool Window::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed() &&
      requested_frame_) {
    const Rect f = *requested_frame_;
    requested_frame_.reset();
    // Full screen or maximized before the first expose (a loaded machine, a window manager
    // quicker than the program): placing the window would end that, and Qt would drop the
    // state from the widget without telling it.
    if (!full_screen_or_maximized()) {
      apply_frame(f);
      settle_frame(f, decoration_margins(), 0);
    }
  }
  return QWidget::eventFilter(watched, e);
}

bool Window::full_screen_or_maximized() const {
  Qt::WindowStates states = windowState();
  // The platform window hears the window manager first.
  if (const QWindow* handle = windowHandle()) states |= handle->windowStates();
  return states & (Qt::WindowFullScreen | Qt::WindowMaximized);
}

void Window::settle_frame(Rect frame, QMargins used, int delay_index) {
  static constexpr int kDelaysMs[] = {50, 150, 400, 1000};
  if (delay_index >= int(std::size(kDelaysMs))) return;
  const std::uint64_t serial = frame_serial_;
  // The window is the timer's context: a closed window's timer never fires.
  QTimer::singleShot(kDelaysMs[delay_index], this, [this, frame, used, delay_index, serial] {
    if (frame_serial_ != serial) return;  // the program placed it since
    // Full screen or maximized since: placing it would end that. Margins that vanish
    // are the window manager taking the decoration off (full screen) before Qt knows it.
    if (full_screen_or_maximized()) return;
    const QMargins now = decoration_margins();
    if (now != used && !now.isNull()) apply_frame(frame);
    settle_frame(frame, now, delay_index + 1);
  });
}

QMargins Window::decoration_margins() const {
  const QWindow* handle = windowHandle();
  return handle ? handle->frameMargins() : QMargins();
}

Rect Window::frame() const {
  if (requested_frame_) return *requested_frame_;
  return screen_rect_from_qt(geometry().marginsAdded(decoration_margins()));
}

void Window::set_frame(Rect frame) {
  ++frame_serial_;
  positioned_ = true;
  requested_frame_.reset();
  // Until the window is exposed the decoration's margins are not known (Qt reports none
  // before the window manager has framed it): the frame waits for the expose, and the
  // window is placed meanwhile as if it had no decoration.
  // Kept as Qt can hold it: whole pixels, no NaN or overflow from a damaged record.
  const Rect held = screen_rect_from_qt(qt_rect_from_screen(frame));
  if (!windowHandle() || !windowHandle()->isExposed()) requested_frame_ = held;
  apply_frame(held);
}

void Window::apply_frame(Rect frame) {
  const QMargins m = decoration_margins();
  const QRect f = qt_rect_from_screen(frame);
  set_qt_geometry(QRect(f.x() + m.left(), f.y() + m.top(),
                        std::max(0, f.width() - m.left() - m.right()),
                        std::max(0, f.height() - m.top() - m.bottom())));
}

Rect Window::content_frame() const { return screen_rect_from_qt(geometry()); }

void Window::set_content_frame(Rect frame) {
  ++frame_serial_;
  positioned_ = true;
  requested_frame_.reset();
  set_qt_geometry(qt_rect_from_screen(frame));
}

void Window::set_content_size(Size size) {
  ++frame_serial_;
  // A frame still waiting for the decoration keeps its top left corner and takes the
  // new size.
  if (Rect* f = requested_frame_ ? &*requested_frame_ : nullptr) {
    const QMargins m = decoration_margins();
    const double top = f->y + f->height;
    f->width = size.width + m.left() + m.right();
    f->height = size.height + menu_bar_height() + m.top() + m.bottom();
    f->y = top - f->height;
  }
  const QSize s(std::max(0, qt_coord(size.width)),
                std::max(0, qt_coord(size.height + menu_bar_height())));
  if (!resizable_) setFixedSize(s);
  resize(s);
  layout_content();
}

// ---- showing and closing

QMargins Window::expected_decoration(const Window* near) const {
  // Known once the window manager has framed the window; before, as it framed `near` (or
  // the main window).
  QMargins m = decoration_margins();
  if (m.isNull() && near) m = near->decoration_margins();
  if (m.isNull())
    if (const Window* main = Application::shared().main_window(); main && main != this) m = main->decoration_margins();
  return m;
}

void Window::fit_on_screen(const Window* near) {
  const QRect area = usable_qt_area_near(near ? static_cast<const QWidget*>(near) : this);
  if (area.isEmpty()) return;
  const QMargins m = expected_decoration(near);
  const int max_w = std::max(1, area.width() - m.left() - m.right());
  const int max_h = std::max(1, area.height() - m.top() - m.bottom());
  QSize s = size();
  if (s.width() > max_w || s.height() > max_h) {
    const QSize fitted(std::min(s.width(), max_w), std::min(s.height(), max_h));
    // What the owner can lay out, at most what the content has now.
    const int bar_h = int(menu_bar_height());
    const QSize least(min_layout_.width > 0 ? std::min(s.width(), qt_coord(min_layout_.width)) : s.width(),
                      min_layout_.height > 0 ? std::min(s.height(), qt_coord(min_layout_.height) + bar_h)
                                             : s.height());
    if (!resizable_ && (fitted.width() < least.width() || fitted.height() < least.height())) {
      // The content takes the smallest size it can be laid out in (not less than what
      // fits) and scrolls.
      s = QSize(std::max(fitted.width(), least.width()), std::max(fitted.height(), least.height()));
      if (s != size()) {
        set_qt_geometry(QRect(geometry().topLeft(), s));
        if (on_resize_) on_resize_();
      }
      start_scrolling();
      // A scroll bar takes room beside the content: the window widens by it where it can.
      const int bar = scroller_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller_);
      if (s.height() > max_h) s.rwidth() += bar;
      if (s.width() > max_w) s.rheight() += bar;
    }
    s = QSize(std::min(s.width(), max_w), std::min(s.height(), max_h));
    ++frame_serial_;
    requested_frame_.reset();
    set_qt_geometry(QRect(geometry().topLeft(), s));
    if (!scroller_ && on_resize_) on_resize_();  // laid out again for the size that fits
  }
  // Its frame inside the area. Once framed, a window's position is its frame's corner;
  // before, the corner of what was placed: the frame, or the content, whose title bar the
  // window manager then puts above it.
  const bool framed = !decoration_margins().isNull();
  // A window the program never placed stands where Qt put it, and the window manager
  // places it.
  const QPoint corner = framed || placed_by_frame_ || !positioned_ ? pos() : geometry().topLeft() - QPoint(m.left(), m.top());
  const QRect frame_now(corner, QSize(s.width() + m.left() + m.right(), s.height() + m.top() + m.bottom()));
  const int x = std::clamp(frame_now.x(), area.left(), std::max(area.left(), area.right() + 1 - frame_now.width()));
  const int y = std::clamp(frame_now.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame_now.height()));
  if (x != frame_now.x() || y != frame_now.y()) move_frame_to(QPoint(x, y));
}

void Window::move_frame_to(QPoint corner) {
  move(corner);
  placed_by_frame_ = true;
}

void Window::come_to_main_screen() {
  if (isVisible() || sheet_parent_) return;
  const std::optional<Rect> main = main_screen_frame();
  if (!main || screen_qt_frame_near(this) == qt_rect_from_screen(*main)) return;
  set_content_frame(centred_on_main_screen(content_frame().size()));
}

void Window::start_scrolling() {
  if (scroller_) return;
  scrolled_content_size_ = content_->frame().size();
  scroller_ = new QScrollArea(this);
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(false);
  scroller_->setFocusPolicy(Qt::NoFocus);
  QPalette palette = scroller_->palette();
  palette.setColor(QPalette::Window, QColor(6, 11, 14));
  scroller_->setPalette(palette);
  scroller_->setBackgroundRole(QPalette::Window);
  scroller_->setWidget(qt_widget(*content_));
  if (menu_bar_) menu_bar_->raise();
  scroller_->show();
  layout_content();
}

void Window::order_front() {
  const bool fit = panel_ && !requested_frame_;
  if (fit) fit_on_screen();
  show();
  if (fit) fit_on_screen();  // the decoration may be known now
  raise();
}

void Window::make_key_and_order_front() {
  const bool fit = panel_ && !requested_frame_;
  if (fit) fit_on_screen();
  show();
  if (fit) fit_on_screen();
  raise();
  ask_for_keyboard();
}

void Window::ask_for_keyboard() {
  g_keyboard_asked = this;
  activateWindow();
}

void Window::order_out() {
  // A window shown again starts without the focus a control had from the keyboard: Return
  // is then its default action again.
  if (keyboard_focus_) clear_first_responder();
  hide();
}

bool Window::perform_close() { return close(); }

void Window::closeEvent(QCloseEvent* e) {
  // A dialog's close is its Cancel (or Close): the dialog decides how it ends (a sheet
  // ends with a return code). Its own sheet in front decides first.
  if (cancel_action_ && !attached_sheet_) {
    e->ignore();
    run_later(cancel_action_);
    return;
  }
  // A disabled close button, or a sheet in front, keeps the window open; a sheet ends
  // only with a return code (end_sheet), never by the window manager's close.
  if (!close_enabled_ || attached_sheet_ || sheet_parent_) {
    e->ignore();
    return;
  }
  if (WindowDelegate* d = delegate(); d && !d->window_should_close(*this)) {
    e->ignore();
    return;
  }
  e->accept();
  if (WindowDelegate* d = delegate()) d->window_will_close(*this);
  if (on_close_) on_close_();
  application_window_closed(this);
}

// ---- full screen

bool Window::is_full_screen() const { return windowState() & Qt::WindowFullScreen; }

void Window::toggle_full_screen() {
  const bool enter = !is_full_screen();
  NotificationCenter::default_center().post(
      enter ? kWindowWillEnterFullScreen : kWindowWillExitFullScreen, this);
  announced_full_screen_ = enter;
  {
    // Qt reports the change at once; it is the one just posted.
    const QScopedValueRollback<bool> own_change(toggling_full_screen_, true);
    setWindowState(windowState() ^ Qt::WindowFullScreen);
  }
  // The window manager confirms it later; what Qt reads of the window's state meanwhile
  // may still be older. A window manager that declines is heard after a while.
  const std::uint64_t serial = ++full_screen_serial_;
  awaiting_full_screen_ = true;
  QTimer::singleShot(1000, this, [this, serial] {
    if (serial != full_screen_serial_) return;
    awaiting_full_screen_ = false;
    announce_full_screen_change();
  });
}

void Window::full_screen_state_reported() {
  if (awaiting_full_screen_) {
    // Until the window manager has made the program's own change, other states are stale.
    if (is_full_screen() == announced_full_screen_) awaiting_full_screen_ = false;
    return;
  }
  announce_full_screen_change();
}

void Window::announce_full_screen_change() {
  // Entered or left from outside the program (the window manager, a desktop key): posted
  // as the program's own toggle posts it, as soon as the window knows.
  const bool now = is_full_screen();
  if (now == announced_full_screen_) return;
  announced_full_screen_ = now;
  NotificationCenter::default_center().post(now ? kWindowWillEnterFullScreen : kWindowWillExitFullScreen,
                                            this);
}

// ---- sheets

void Window::begin_sheet(Window* sheet, std::function<void(int)> done) {
  if (!sheet || sheet == this || sheet->sheet_parent_ || sheet->isAncestorOf(this)) return;
  if (attached_sheet_) {
    pending_sheets_.push_back({sheet, std::move(done)});
    return;
  }
  attach_sheet(sheet, std::move(done));
}

void Window::attach_sheet(Window* sheet, std::function<void(int)> done) {
  attached_sheet_ = sheet;
  sheet_done_ = std::move(done);
  sheet->sheet_parent_ = this;
  sheet->ended_sheet_parent_ = nullptr;
  // Parented so that Qt makes it modal to this window alone; detached again when it ends.
  sheet->setParent(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  sheet->setWindowModality(Qt::WindowModal);
  // The sheet blocks the window of the menu bar and with it every shortcut there; the
  // application's own (Quit) work in the sheet too.
  Window* root = this;
  while (root->sheet_parent_) root = root->sheet_parent_.get();
  if (root->menu_bar_) sheet->addActions(root->menu_bar_->application_wide_actions());
  const QRect g = geometry();
  sheet->move_frame_to(QPoint(g.x() + (g.width() - sheet->width()) / 2, g.y() + int(menu_bar_height())));
  // A sheet taller than the screen's room scrolls; it is moved up where it would go past
  // the screen's bottom.
  sheet->fit_on_screen(this);
  sheet->show();
  sheet->raise();
  sheet->ask_for_keyboard();
}

void Window::end_sheet(int code) {
  if (sheet_parent_ && sheet_parent_->attached_sheet_ == this)
    sheet_parent_->detach_sheet(code, true);
}

void Window::detach_sheet(int code, bool report) {
  Window* sheet = attached_sheet_;
  std::function<void(int)> done = std::move(sheet_done_);
  sheet_done_ = nullptr;
  attached_sheet_ = nullptr;
  if (sheet) {
    const bool had_keyboard = sheet->is_key_window() || g_keyboard_asked == sheet;
    sheet->sheet_parent_ = nullptr;
    sheet->ended_sheet_parent_ = this;
    for (QAction* a : sheet->actions())
      if (a->shortcutContext() == Qt::ApplicationShortcut) sheet->removeAction(a);
    sheet->hide();
    sheet->setWindowModality(Qt::NonModal);
    sheet->setParent(nullptr, sheet->own_flags());
    // The keyboard the sheet had (or was about to have) goes back to its window: the window
    // manager's own choice once a window goes may come late, or be no window at all.
    if (had_keyboard && isVisible()) ask_for_keyboard();
  }
  if (report && done) done(code);
  while (!attached_sheet_ && !pending_sheets_.empty()) {
    PendingSheet next = std::move(pending_sheets_.front());
    pending_sheets_.pop_front();
    if (next.sheet && !next.sheet->sheet_parent_) attach_sheet(next.sheet, std::move(next.done));
  }
}

}  // namespace pelmo::ui
