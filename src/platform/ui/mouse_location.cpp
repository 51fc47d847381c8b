#include "platform/ui/mouse_location.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRect>

#include "platform/ui/screens_qt.h"

namespace pelmo::ui {

Point mouse_location() {
  if (!QGuiApplication::instance()) return {};
  const QPoint p = QCursor::pos();
  // An empty rectangle at the pointer: its bottom-left corner is the pointer itself.
  const Rect r = screen_rect_from_qt(QRect(p.x(), p.y(), 0, 0));
  return {r.x, r.y};
}

}  // namespace pelmo::ui
