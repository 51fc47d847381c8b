/*
 * Events are built as Qt event objects and handed to a widget with QApplication::sendEvent, so the
 * handlers have run by the time a helper returns. The helpers for views and windows look up the Qt
 * widget, turn points and modifier flags into Qt's terms, and end in the few functions that send
 * to a QWidget. One of the two start functions must run first, because widgets need a
 * QApplication. Waiting is done by short turns of a local event loop, and log capture works on
 * file descriptor 2 of the whole process.
 */
#include "harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fstream>

#include "platform/ui/application.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace pelmo::testing {

void ensure_ui_app() {
  static bool started = false;
  if (started) return;
  started = true;
  // Qt picks its platform plugin while the QApplication is constructed, so this must be set before
  // that.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps references to argc and argv for its whole life, hence the statics. The
  // application itself is never deleted and lasts until the process ends.
  static int argc = 1;
  static char name[] = "pelmo_platform_ui_tests";
  static char* argv[] = {name, nullptr};
  ui::set_gl_surface_format();  // as ui_start() does before it creates the application
  new QApplication(argc, argv);
#ifdef PELMO_BUILD_RESOURCES_DIR
  // Test programs that do not sit beside the build's resources use them from there.
  if (!std::filesystem::exists(ui::resources_dir() / "fonts"))
    ui::set_resources_dir(PELMO_BUILD_RESOURCES_DIR);
#endif
  ui::ui_start(argc, argv);
}

// The flag guards this function alone, so a test program calls either this or ensure_ui_app, not
// both. Here ui_start creates the application, so the environment is set ahead of it.
void ensure_screen_app(const char* program_name, int scale_factor) {
  static bool started = false;
  if (started) return;
  started = true;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // At factor 1 the variable is left as the environment has it.
  if (scale_factor != 1) setenv("QT_SCALE_FACTOR", std::to_string(scale_factor).c_str(), 1);
  static int argc = 1;
  // A static copy keeps the characters alive for argv after the caller's string is gone; later
  // calls return early and their name is ignored.
  static std::string name = program_name;
  static char* argv[] = {name.data(), nullptr};
#ifdef PELMO_BUILD_RESOURCES_DIR
  ui::set_resources_dir(std::filesystem::path(PELMO_BUILD_RESOURCES_DIR));
#endif
  ui::ui_start(argc, argv);
}

// Runs the loop for a few milliseconds, sleeping while there is nothing to do.
static void spin_once() {
  QEventLoop loop;
  // The timer guarantees that exec returns even when no event comes. With the loop as its context
  // object, it cannot fire on a loop already destroyed.
  QTimer::singleShot(2, &loop, &QEventLoop::quit);
  loop.exec();
}

bool run_until(const std::function<bool()>& done, double timeout) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    // The timeout is in seconds and elapsed() in milliseconds: 5.0 gives 5000. The condition is
    // asked once more at the deadline, so a late success still counts.
    if (t.elapsed() > timeout * 1000) return done();
    spin_once();
  }
  return true;
}

void run_for(double seconds) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < seconds * 1000) spin_once();
}

QPointF qt_point(const ui::View& view, ui::Point p) {
  // Qt's y runs down from the top. In an unflipped view 40 high, y = 5 becomes 35; a flipped view
  // already counts that way.
  return {p.x, view.is_flipped() ? p.y : view.frame().height - p.y};
}

void send_mouse(QWidget* target, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                Qt::KeyboardModifiers modifiers) {
  // Qt reports the buttons held after the event: none after a release, the pressed one after a
  // press. A move has no causing button, so its `button` argument goes into the held set and the
  // event's own button is NoButton. Passing NoButton for a move therefore means a plain hover.
  Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  if (type == QEvent::MouseMove) buttons = button;
  QMouseEvent e(type, pos, target->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button,
                buttons, modifiers);
  QApplication::sendEvent(target, &e);
}

void click(ui::View& view, ui::Point p, Qt::KeyboardModifiers modifiers, Qt::MouseButton button) {
  QPointF q = qt_point(view, p);
  send_mouse(ui::qt_widget(view), QEvent::MouseButtonPress, q, button, modifiers);
  send_mouse(ui::qt_widget(view), QEvent::MouseButtonRelease, q, button, modifiers);
}

void double_click(ui::View& view, ui::Point p) {
  QPointF q = qt_point(view, p);
  // Qt replaces the second press of a pair with a double-click event, so the sequence is press,
  // release, double-click, release.
  send_mouse(ui::qt_widget(view), QEvent::MouseButtonPress, q);
  send_mouse(ui::qt_widget(view), QEvent::MouseButtonRelease, q);
  send_mouse(ui::qt_widget(view), QEvent::MouseButtonDblClick, q);
  send_mouse(ui::qt_widget(view), QEvent::MouseButtonRelease, q);
}

void send_key(QWidget* target, QEvent::Type type, int qt_key, Qt::KeyboardModifiers modifiers,
              const QString& text, bool auto_repeat) {
  QKeyEvent e(type, qt_key, modifiers, text, auto_repeat);
  QApplication::sendEvent(target, &e);
}

void send_wheel(QWidget* target, QPointF pos, QPoint angle_delta, QPoint pixel_delta,
                Qt::ScrollPhase phase, Qt::KeyboardModifiers modifiers) {
  // The Qt constructor takes the pixel delta before the angle delta, the reverse of this
  // function's parameters.
  QWheelEvent e(pos, target->mapToGlobal(pos), pixel_delta, angle_delta, Qt::NoButton, modifiers,
                phase, false);
  QApplication::sendEvent(target, &e);
}

void send_pinch(QWidget* target, QPointF pos, double value) {
  // The gesture reports two fingers, and the same point serves as local and scene position.
  QNativeGestureEvent e(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, pos,
                        pos, target->mapToGlobal(pos), value, QPointF(), 0);
  QApplication::sendEvent(target, &e);
}

QImage grab_picture(QWidget* widget) {
  QImage img = widget->grab().toImage();
  // Only the ratio is reset; the pixels are not rescaled. On a screen of ratio 2, a widget 100
  // wide gives an image 200 wide.
  img.setDevicePixelRatio(1);
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QWidget* qt_widget(ui::View& view) { return ui::qt_widget(view); }
QWidget* qt_widget(ui::Window& window) { return ui::qt_widget(window); }

void send_mouse(ui::View* target, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                Qt::KeyboardModifiers modifiers) {
  send_mouse(ui::qt_widget(*target), type, pos, button, modifiers);
}
void send_key(ui::View* target, QEvent::Type type, int qt_key, Qt::KeyboardModifiers modifiers,
              const QString& text, bool auto_repeat) {
  send_key(ui::qt_widget(*target), type, qt_key, modifiers, text, auto_repeat);
}
void send_key(ui::Window* target, QEvent::Type type, int qt_key, Qt::KeyboardModifiers modifiers,
              const QString& text, bool auto_repeat) {
  send_key(ui::qt_widget(*target), type, qt_key, modifiers, text, auto_repeat);
}
void send_wheel(ui::View* target, QPointF pos, QPoint angle_delta, QPoint pixel_delta,
                Qt::ScrollPhase phase, Qt::KeyboardModifiers modifiers) {
  send_wheel(ui::qt_widget(*target), pos, angle_delta, pixel_delta, phase, modifiers);
}
void send_pinch(ui::View* target, QPointF pos, double value) {
  send_pinch(ui::qt_widget(*target), pos, value);
}
QImage grab_picture(ui::View* view) { return grab_picture(ui::qt_widget(*view)); }
QImage grab_picture(ui::Window* window) { return grab_picture(ui::qt_widget(*window)); }

// Command maps to Qt's Control and Control to Qt's Meta. So 0x120000 (Shift and Command) becomes
// Shift with Control; bits not tested here are dropped.
static Qt::KeyboardModifiers qt_modifiers(std::uint64_t flags) {
  Qt::KeyboardModifiers m;
  if (flags & ui::kModShift) m |= Qt::ShiftModifier;
  if (flags & ui::kModOption) m |= Qt::AltModifier;
  if (flags & ui::kModCommand) m |= Qt::ControlModifier;
  if (flags & ui::kModControl) m |= Qt::MetaModifier;
  return m;
}

void click_at(ui::View& view, ui::Point p, std::uint64_t flags) {
  click(view, p, qt_modifiers(flags));
}

void click_in_window(ui::Window& window, ui::Point p, std::uint64_t flags) {
  ui::View* content = window.content_view();
  QWidget* root = ui::qt_widget(*content);
  // childAt needs whole Qt coordinates. With content 100 high, (10.6, 30.2) becomes (10, 69),
  // since 100 - 30.2 = 69.8 is rounded down.
  QPoint local(int(std::floor(p.x)), int(std::floor(content->frame().height - p.y)));
  QWidget* target = root->childAt(local);
  // Where no visible child lies under the point, the content view itself is hit.
  if (!target) target = root;
  QPointF at = target->mapFrom(root, QPointF(local));
  send_mouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton, qt_modifiers(flags));
  // The release goes to the widget that got the press, even if the press changed what lies there.
  send_mouse(target, QEvent::MouseButtonRelease, at, Qt::LeftButton, qt_modifiers(flags));
}

void move_in_window(ui::Window& window, ui::Point p) {
  ui::View* content = window.content_view();
  QWidget* root = ui::qt_widget(*content);
  QPoint local(int(std::floor(p.x)), int(std::floor(content->frame().height - p.y)));
  QWidget* target = root->childAt(local);
  if (!target) target = root;
  send_mouse(target, QEvent::MouseMove, target->mapFrom(root, QPointF(local)), Qt::NoButton);
}

void right_click_at(ui::View& view, ui::Point p, std::uint64_t flags) {
  click(view, p, qt_modifiers(flags), Qt::RightButton);
}

void drag(ui::View& view, ui::Point from, ui::Point to, std::uint64_t flags) {
  QWidget* w = ui::qt_widget(view);
  send_mouse(w, QEvent::MouseButtonPress, qt_point(view, from), Qt::LeftButton, qt_modifiers(flags));
  // One move straight to the end point, with the left button held; no points between are sent.
  send_mouse(w, QEvent::MouseMove, qt_point(view, to), Qt::LeftButton, qt_modifiers(flags));
  send_mouse(w, QEvent::MouseButtonRelease, qt_point(view, to), Qt::LeftButton, qt_modifiers(flags));
}

void hover_enter(ui::View& view) {
  // A fixed point just inside the widget's top left corner, in Qt coordinates.
  QPointF p(1, 1);
  QEnterEvent e(p, p, ui::qt_widget(view)->mapToGlobal(p));
  QApplication::sendEvent(ui::qt_widget(view), &e);
}

void hover_exit(ui::View& view) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(ui::qt_widget(view), &e);
}

void press_key(ui::View& view, int qt_key, std::uint64_t flags, const std::string& text) {
  QWidget* target = ui::qt_widget(view);
  // The editing is done by the field's inner line edit, so keys must go there and not to the
  // view's own widget.
  if (auto* field = dynamic_cast<ui::TextField*>(&view)) target = field->qt_line_edit();
  QString t = QString::fromStdString(text);
  send_key(target, QEvent::KeyPress, qt_key, qt_modifiers(flags), t);
  send_key(target, QEvent::KeyRelease, qt_key, qt_modifiers(flags), t);
}

void press_key_in_window(ui::Window& window, int qt_key, std::uint64_t flags, const std::string& text) {
  QWidget* focus = QApplication::focusWidget();
  // The focus widget is one for the whole application, so it counts only if it belongs to this
  // window.
  QWidget* target = focus && focus->window() == ui::qt_widget(window) ? focus : ui::qt_widget(window);
  const QString t = QString::fromStdString(text);
  send_key(target, QEvent::KeyPress, qt_key, qt_modifiers(flags), t);
  send_key(target, QEvent::KeyRelease, qt_key, qt_modifiers(flags), t);
}

void type_text(ui::TextField& field, const std::string& text) {
  for (QChar c : QString::fromStdString(text)) {
    // Letters map by their distance from A: 'c' gives Key_A + 2, which is Key_C. Other characters
    // use their code, as '5' is Key_5. Capitals are sent without Shift; their case is carried by
    // the text alone.
    const int k = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
    QString t(c);
    send_key(field.qt_line_edit(), QEvent::KeyPress, k, Qt::NoModifier, t);
    send_key(field.qt_line_edit(), QEvent::KeyRelease, k, Qt::NoModifier, t);
  }
}

QImage render_view(ui::View& view, double ratio) {
  QWidget* w = ui::qt_widget(view);
  // Sizes are rounded to the nearest pixel: a width of 33 at ratio 1.5 gives 49.5, so 50.
  QImage img(int(std::lround(w->width() * ratio)), int(std::lround(w->height() * ratio)),
             QImage::Format_ARGB32_Premultiplied);
  // The ratio must be set while rendering so that the painter scales the drawing up, and is reset
  // afterwards so that callers address plain pixels.
  img.setDevicePixelRatio(ratio);
  img.fill(Qt::transparent);
  w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);  // no window background
  img.setDevicePixelRatio(1);
  return img;
}

LogCapture::LogCapture() {
  char tmpl[] = "/tmp/pelmo_ui_log_XXXXXX";
  int fd = mkstemp(tmpl);
  // mkstemp writes the real name into the template, so it is copied only after the call.
  path_ = tmpl;
  // Text still buffered belongs to the old target and must leave before the descriptor is
  // switched.
  std::fflush(stderr);
  saved_fd_ = dup(2);
  // Redirecting the descriptor also catches writes that bypass stdio. Descriptor 2 then keeps the
  // file open, so fd can be closed.
  dup2(fd, 2);
  close(fd);
}

// The flush sends the last buffered text to the file, not to the restored stream. Nested captures
// must end in reverse order, since each restores what it found.
LogCapture::~LogCapture() {
  std::fflush(stderr);
  dup2(saved_fd_, 2);
  close(saved_fd_);
  std::filesystem::remove(path_);
}

std::vector<std::string> LogCapture::lines() {
  std::fflush(stderr);
  // The file is opened afresh and read from its start, so repeated calls return the earlier lines
  // again.
  std::ifstream in(path_);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The whole line must match, not a part of it; the file is read again on each call.
bool LogCapture::contains(const std::string& line) {
  for (const auto& l : lines())
    if (l == line) return true;
  return false;
}

}  // namespace pelmo::testing
