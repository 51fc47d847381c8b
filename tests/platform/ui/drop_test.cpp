/*
 * Builds Qt drag and drop events by hand, delivers them to a view's widget and checks what the
 * view is told. DropTarget logs the calls it gets, and send reports whether the event came back
 * accepted. Together they show that file drags arrive with local paths in order and y-up window
 * coordinates, and that drags without files are turned away before the view hears of them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "harness.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace pelmo::ui {
namespace {

// Logs its drag calls in order and keeps a copy of the last drag. An exit carries no drag, so it
// leaves that copy as it was.
class DropTarget : public View {
 public:
  using View::View;
  std::vector<std::string> log;
  FileDrag last;
  // The answer given to a drop; false must leave the Qt event unaccepted.
  bool take = true;

 protected:
  void drag_entered(const FileDrag& d) override { note("enter", d); }
  void drag_updated(const FileDrag& d) override { note("move", d); }
  void drag_exited() override { log.push_back("exit"); }
  bool perform_file_drop(const FileDrag& d) override {
    note("drop", d);
    return take;
  }

 private:
  void note(const char* what, const FileDrag& d) {
    log.push_back(what);
    last = d;
  }
};

class Drops : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
};

// The caller owns the result. Qt's drag events only point to the data, so it has to outlive each
// send that uses it.
QMimeData* urls(const QList<QUrl>& list) {
  auto* m = new QMimeData;
  m->setUrls(list);
  return m;
}

// Delivers one event and returns whether it was accepted. A leave uses neither position nor data,
// so null is fine there; any type other than leave, drop or enter is sent as a move.
bool send(QWidget* w, QEvent::Type type, QPointF pos, QMimeData* mime) {
  if (type == QEvent::DragLeave) {
    // QApplication passes a leave only during a real drag: hand it to the widget.
    QDragLeaveEvent e;
    // The cast is needed because event is protected in QWidget but public in QObject.
    static_cast<QObject*>(w)->event(&e);
    return e.isAccepted();
  }
  if (type == QEvent::Drop) {
    QDropEvent e(pos, Qt::CopyAction | Qt::LinkAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
  }
  if (type == QEvent::DragEnter) {
    QDragEnterEvent e(pos.toPoint(), Qt::CopyAction | Qt::LinkAction, mime, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
  }
  QDragMoveEvent e(pos.toPoint(), Qt::CopyAction | Qt::LinkAction, mime, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &e);
  return e.isAccepted();
}

TEST_F(Drops, FileUrlsReachTheViewWithWindowCoordinatesAndPasteboardOrder) {
  Window window({400, 300});
  auto* target = new DropTarget({50, 40, 200, 100}, true);
  target->set_accepts_file_drops(true);
  window.content_view()->add_subview(target);
  window.order_front();

  // The web address between the two files has to be left out without disturbing their order, and
  // the accented name has to survive as UTF-8.
  std::unique_ptr<QMimeData> mime(
      urls({QUrl::fromLocalFile("/m/b.mov"), QUrl("https://example.org/x.mov"),
            QUrl::fromLocalFile("/m/a é.wav")}));
  EXPECT_TRUE(send(qt_widget(*target), QEvent::DragEnter, {10, 20}, mime.get()));
  // The view starts at x 50, so 30 inside it is 80 in the window.
  EXPECT_TRUE(send(qt_widget(*target), QEvent::DragMove, {30, 25}, mime.get()));
  // The view's flipped (30, 25) is 25 below its top edge, which stands at 40 + 100 in y-up
  // window coordinates.
  EXPECT_EQ(target->last.location_in_window, (Point{80, 115}));
  EXPECT_TRUE(send(qt_widget(*target), QEvent::Drop, {30, 25}, mime.get()));
  EXPECT_EQ(target->last.paths, (std::vector<std::string>{"/m/b.mov", "/m/a é.wav"}));
  EXPECT_EQ(target->log, (std::vector<std::string>{"enter", "move", "drop"}));

  send(qt_widget(*target), QEvent::DragLeave, {}, nullptr);
  EXPECT_EQ(target->log.back(), "exit");

  target->take = false;
  EXPECT_FALSE(send(qt_widget(*target), QEvent::Drop, {5, 5}, mime.get()));
}

TEST_F(Drops, DragsWithoutFilesNeverReachTheView) {
  // No window is involved: the view's own widget is enough to receive events.
  DropTarget target({0, 0, 100, 100});
  target.set_accepts_file_drops(true);
  std::unique_ptr<QMimeData> web(urls({QUrl("https://example.org/x.mov")}));
  EXPECT_FALSE(send(qt_widget(target), QEvent::DragEnter, {1, 1}, web.get()));
  auto text = std::make_unique<QMimeData>();
  // Text that merely looks like a path is not a file URL.
  text->setText("/m/a.mov");
  EXPECT_FALSE(send(qt_widget(target), QEvent::Drop, {1, 1}, text.get()));
  EXPECT_TRUE(target.log.empty());
  // The widget still takes drops, so the refusals above were decided by what the drag carried.
  EXPECT_TRUE(qt_widget(target)->acceptDrops());
}

}  // namespace
}  // namespace pelmo::ui
