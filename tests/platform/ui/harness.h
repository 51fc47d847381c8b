// Test harness of the window-system layer: a headless application, running the event
// loop until a condition holds, sending pointer, key and scroll events, capturing log
// lines.
#pragma once

#include <QEvent>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace pelmo::ui {
class TextField;
class View;
class Window;
}

namespace pelmo::testing {

// Starts the application once, on the offscreen platform, with the build's resources.
void ensure_ui_app();
// Starts the application once on the real X display (the tests that draw into real windows
// run under xvfb-run), at the given scale factor, with the build's resources.
void ensure_screen_app(const char* program_name, int scale_factor = 1);

// Runs the event loop until `done` answers true or `timeout` seconds pass; answers done().
bool run_until(const std::function<bool()>& done, double timeout = 5.0);
void run_for(double seconds);

// The point of a view (its own coordinates) in the Qt coordinates of its widget.
QPointF qt_point(const ui::View& view, ui::Point p);

// Mouse events sent straight to a widget at a Qt-local position.
void send_mouse(QWidget* target, QEvent::Type type, QPointF pos,
                Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Press and release at a point of the view; `double_click` sends the second click of a
// pair (press as double-click, then release).
void click(ui::View& view, ui::Point p, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton);
void double_click(ui::View& view, ui::Point p);
void send_key(QWidget* target, QEvent::Type type, int qt_key,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
              bool auto_repeat = false);
void send_wheel(QWidget* target, QPointF pos, QPoint angle_delta, QPoint pixel_delta,
                Qt::ScrollPhase phase, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void send_pinch(QWidget* target, QPointF pos, double value);

// The widget's picture as ARGB32 (premultiplied), one pixel per point.
QImage grab_picture(QWidget* widget);

// The same, sent to a view's or window's widget.
void send_mouse(ui::View* target, QEvent::Type type, QPointF pos,
                Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void send_key(ui::View* target, QEvent::Type type, int qt_key,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
              bool auto_repeat = false);
void send_key(ui::Window* target, QEvent::Type type, int qt_key,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
              bool auto_repeat = false);
void send_wheel(ui::View* target, QPointF pos, QPoint angle_delta, QPoint pixel_delta,
                Qt::ScrollPhase phase, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void send_pinch(ui::View* target, QPointF pos, double value);
QImage grab_picture(ui::View* view);
QImage grab_picture(ui::Window* window);

// ---- Helpers in the program's own terms (modifier flags 0x20000 Shift, 0x80000
// Option, 0x100000 Command), for the tests of the layers above.

// The Qt widget of a view (what send_mouse, send_key and grab_picture take).
QWidget* qt_widget(ui::View& view);
QWidget* qt_widget(ui::Window& window);

// A left click (press and release) at a point of the view, in its coordinates.
void click_at(ui::View& view, ui::Point p, std::uint64_t modifier_flags = 0);
// A left click at a point of the window's content (window coordinates, y up), sent to
// the view the window system finds there: hidden views are passed over.
void click_in_window(ui::Window& window, ui::Point p, std::uint64_t modifier_flags = 0);
// The pointer moving, no button down, to a point of the window's content (window
// coordinates, y up): sent to the view the window system finds there, through the
// application's filtering as a move from the window system goes.
void move_in_window(ui::Window& window, ui::Point p);
// Right and middle buttons.
void right_click_at(ui::View& view, ui::Point p, std::uint64_t modifier_flags = 0);
// Press, drag through `to`, release there.
void drag(ui::View& view, ui::Point from, ui::Point to, std::uint64_t modifier_flags = 0);
// The pointer entering and leaving the view.
void hover_enter(ui::View& view);
void hover_exit(ui::View& view);

// A key press and release sent to the view (a text field: to its editor), as the window
// delivers them to its first responder. Keys are Qt keys (Qt::Key_Return, Qt::Key_A...).
void press_key(ui::View& view, int qt_key, std::uint64_t modifier_flags = 0,
               const std::string& text = {});
// A key press and release sent where the window system sends a key typed in the window:
// to the widget with the focus in it, else to the window itself (which hands it to its
// first responder).
void press_key_in_window(ui::Window& window, int qt_key, std::uint64_t modifier_flags = 0,
                         const std::string& text = {});
// Types the characters one key each into the field's editor (it must be editing).
void type_text(ui::TextField& field, const std::string& text);

// The view drawn on its own at a device pixel ratio: (width * ratio) x (height * ratio)
// pixels, ARGB32 premultiplied, rows from the top.
QImage render_view(ui::View& view, double device_pixel_ratio = 1);

// Collects what is written to standard error while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines();  // the lines so far
  bool contains(const std::string& line);

 private:
  int saved_fd_ = -1;
  std::string path_;
};

}  // namespace pelmo::testing
