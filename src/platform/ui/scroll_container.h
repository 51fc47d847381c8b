// A scroll container over QScrollArea whose document is a flipped content view, so
// rows are placed from the top down. Scrollers show only where the content exceeds the
// visible area and scrolling in that direction is allowed; they draw only a knob.
#pragma once

#include <QScrollArea>

#include "platform/ui/view.h"

namespace pelmo::ui {

class ScrollContainer : public View {
 public:
  explicit ScrollContainer(Rect frame);

  View* content_view() const { return content_; }
  void set_content_size(Size size);
  void set_scroll_allowed(bool vertical, bool horizontal);
  Size visible_size() const;
  // Top-left of the visible part in content coordinates.
  Point visible_origin() const;
  void scroll_to(Point content_origin);  // clamped to the content

  QScrollArea* qt_scroll_area() const { return area_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void update_scrollers();
  QScrollArea* area_ = nullptr;
  View* content_ = nullptr;
  bool vertical_ = true;
  bool horizontal_ = false;
};

}  // namespace pelmo::ui
