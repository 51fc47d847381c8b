#include "platform/ui/window.h"

#include <QApplication>

#include "platform/ui/view.h"

namespace pelmo::ui {

Window::Window(Size content_size, bool flipped_content) {
  resize(int(content_size.width), int(content_size.height));
  content_ = new View({0, 0, content_size.width, content_size.height}, flipped_content);
  content_->setParent(this);
  content_->show();
}

Window::~Window() = default;

Size Window::content_size() const { return content_->frame().size(); }

void Window::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Rect f = content_->frame();
  if (f.width != width() || f.height != height()) content_->set_frame({0, 0, double(width()), double(height())});
}

bool Window::make_first_responder(View* view) {
  if (view == first_responder_) return true;
  if (view && !view->accepts_first_responder()) return false;
  View* old = first_responder_;
  if (old && !old->resign_first_responder()) return false;
  first_responder_ = view;
  if (view) {
    view->setFocus(Qt::OtherFocusReason);
    view->become_first_responder();
  } else if (QWidget* focused = QApplication::focusWidget()) {
    // Only the old responder's focus goes: Qt may already have given it to another
    // widget (a click into another field), which keeps it.
    if (old && (focused == old || old->isAncestorOf(focused))) focused->clearFocus();
  }
  return true;
}

}  // namespace pelmo::ui
