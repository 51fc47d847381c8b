// A window of the program: a top-level widget whose content is a view filling it, and
// which keeps its own first responder. Making another view (or nothing) first
// responder ends the edit of a text field synchronously, before anything else happens.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/ui/geometry.h"

namespace pelmo::ui {

class View;

class Window : public QWidget {
 public:
  explicit Window(Size content_size, bool flipped_content = false);
  ~Window() override;

  View* content_view() const { return content_; }
  Size content_size() const;

  View* first_responder() const { return first_responder_; }
  // Null clears the first responder. Answers false when the current responder refuses
  // to resign or `view` does not accept.
  bool make_first_responder(View* view);
  void clear_first_responder() { make_first_responder(nullptr); }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  View* content_ = nullptr;
  QPointer<View> first_responder_;
};

}  // namespace pelmo::ui
