#include "platform/ui/accessible_view.h"

#include <utility>
#include <vector>

#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace pelmo::ui::detail {

AccessibleWindow::AccessibleWindow(Window& window)
    : QAccessibleWidget(qt_widget(window), QAccessible::Window), window_(&window) {
  window.accessible_ = this;
}

AccessibleWindow::~AccessibleWindow() {
  if (window_) window_->accessible_ = nullptr;
}

bool AccessibleWindow::isValid() const { return window_ && QAccessibleWidget::isValid(); }

// Sheets, panels and windows that answer Escape or Return are dialogs; the player's main
// window is a window.
QAccessible::Role AccessibleWindow::role() const {
  if (!window_) return QAccessible::Window;
  const bool dialog = window_->is_dialog() || window_->is_panel() || window_->sheet_parent();
  return dialog ? QAccessible::Dialog : QAccessible::Window;
}

// The text nearest the top (then the left) of a window's content: a sheet's title line.
static QString top_text(const QWidget* window) {
  QString best;
  QPoint best_at;
  std::vector<const QWidget*> todo{window};
  while (!todo.empty()) {
    const QWidget* w = todo.back();
    todo.pop_back();
    if (w != window && (w->isWindow() || w->isHidden())) continue;
    const View* v = as_view(w);
    if (v && v->accessible_role() == AccessibleRole::StaticText && !v->accessible_text().empty()) {
      const QPoint at = w->mapTo(window, QPoint(0, 0));
      if (best.isEmpty() || std::pair(at.y(), at.x()) < std::pair(best_at.y(), best_at.x())) {
        best = QString::fromStdString(v->accessible_text());
        best_at = at;
      }
      continue;
    }
    for (const QObject* o : w->children())
      if (o->isWidgetType()) todo.push_back(static_cast<const QWidget*>(o));
  }
  return best;
}

// Named by the title the program gave it; a dialog without one (a sheet, whose title bar
// shows the application's name) by its title line, the text at the top of its content.
QString AccessibleWindow::text(QAccessible::Text t) const {
  if (t != QAccessible::Name || !window_) return QAccessibleWidget::text(t);
  if (!window_->title().empty() || role() != QAccessible::Dialog) return qt_widget(*window_)->windowTitle();
  const QString line = top_text(qt_widget(*window_));
  return line.isEmpty() ? qt_widget(*window_)->windowTitle() : line;
}

}  // namespace pelmo::ui::detail
