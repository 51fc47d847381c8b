// Pointer events handed to a top-level window as the window system hands them over: Qt picks
// the widget under the pointer itself, so what lies on top at a point is what gets them.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <string>

#include "app/shell_gl/shown_player.h"
#include "fixtures/small_hap_movie.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/harness.h"
#include "platform/ui/menus.h"
#include "platform/ui/view.h"

namespace pelmo::app::testing {

class WindowPointer {
 public:
  explicit WindowPointer(QWidget* top) : top_(top) {}

  // The centre of `view` in the coordinates of the top-level window.
  QPointF centre_of(ui::View& view) const {
    const ui::Rect r = view.bounds();
    QWidget* w = pelmo::testing::qt_widget(view);
    return w->mapTo(top_, pelmo::testing::qt_point(view, {r.width / 2, r.height / 2}).toPoint());
  }

  void send(QEvent::Type type, QPointF at, Qt::MouseButton button) {
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    if (type == QEvent::MouseMove) held = button;
    QMouseEvent e(type, at, top_->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(top_->windowHandle(), &e);
  }
  void click(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    send(QEvent::MouseButtonPress, at, button);
    send(QEvent::MouseButtonRelease, at, button);
  }
  // As Qt delivers a double click: a click, then a press followed by its double-click
  // event, then the release.
  void double_click(QPointF at) {
    click(at);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton);
  }
  // Press `button` at `from`, move to `to` with it held, release there.
  void drag(QPointF from, QPointF to, Qt::MouseButton button) {
    send(QEvent::MouseButtonPress, from, button);
    send(QEvent::MouseMove, to, button);
    send(QEvent::MouseButtonRelease, to, button);
  }
  // One notch of a classic mouse wheel (no scroll phase), away from the user.
  void wheel(QPointF at) {
    QWheelEvent e(at, top_->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(top_->windowHandle(), &e);
  }

  static ui::ContextMenu* context_menu() {
    return dynamic_cast<ui::ContextMenu*>(QApplication::activePopupWidget());
  }
  static void close_popup() {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }

 private:
  QWidget* top_;
};

// The shown player with a small movie open, its top-level window ready for pointer events;
// a context menu a test opened is closed after it.
class PointerOverMovieTest : public ShownPlayerTest {
 protected:
  void SetUp() override {
    ShownPlayerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(pelmo::testing::run_until([&] { return top()->isVisible() && top()->windowHandle(); }));
    const std::string path = media_.file("m.mov");
    pelmo::testing::write_small_hap_movie(path, {.width = 64, .height = 32});
    c().try_load_files({path}, -1);
    ASSERT_TRUE(c().file_play_obj());
    pelmo::testing::run_for(0.2);
  }
  void TearDown() override {
    WindowPointer::close_popup();
    ShownPlayerTest::TearDown();
  }
  QWidget* top() { return pelmo::testing::qt_widget(d_->main_window()); }
  WindowPointer pointer() { return WindowPointer(top()); }

  pelmo::testing::TempDir media_;
};

}  // namespace pelmo::app::testing
