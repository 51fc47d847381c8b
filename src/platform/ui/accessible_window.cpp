#include "platform/ui/accessible_view.h"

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

// Named by its title (the title bar's: the application's name for a window without one).
QString AccessibleWindow::text(QAccessible::Text t) const {
  if (t == QAccessible::Name && window_) return qt_widget(*window_)->windowTitle();
  return QAccessibleWidget::text(t);
}

}  // namespace pelmo::ui::detail
