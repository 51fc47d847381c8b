/*
 * Fills the container with a QScrollArea around a content view and sets the scroll bar policies
 * from the content size, the container size and the allowed directions. A change to one of these
 * must be followed by update_scrollers, since the always-on and always-off policies do not adapt
 * by themselves.
 */
#include "platform/ui/scroll_container.h"

#include <QScrollBar>

#include <algorithm>

#include "platform/ui/knob_scroller.h"

namespace pelmo::ui {

ScrollContainer::ScrollContainer(Rect frame) : View(frame) {
  area_ = new QScrollArea(this);
  area_->setFrameStyle(0);
  area_->setGeometry(0, 0, width(), height());
  // The content keeps the size set_content_size gives it instead of being stretched to the
  // viewport.
  area_->setWidgetResizable(false);
  area_->setAutoFillBackground(false);
  area_->viewport()->setAutoFillBackground(false);
  for (QScrollBar* bar : {area_->verticalScrollBar(), area_->horizontalScrollBar()})
    make_knob_only_scroller(bar);
  content_ = new View({0, 0, frame.width, frame.height}, true);
  area_->setWidget(content_);
  // setWidget turns background filling on: the content would paint the palette's grey
  // over whatever lies behind the container.
  area_->widget()->setAutoFillBackground(false);
  update_scrollers();
}

void ScrollContainer::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  area_->setGeometry(0, 0, width(), height());
  update_scrollers();
}

void ScrollContainer::set_content_size(Size size) {
  content_->set_frame({0, 0, size.width, size.height});
  update_scrollers();
}

void ScrollContainer::set_scroll_allowed(bool vertical, bool horizontal) {
  vertical_ = vertical;
  horizontal_ = horizontal;
  update_scrollers();
}

void ScrollContainer::update_scrollers() {
  Rect c = content_->frame();
  // Measured against the container's frame, not the viewport, so a bar that is already showing
  // does not affect the result. Content exactly as high as the frame gets no bar.
  bool v = vertical_ && c.height > frame().height;
  bool h = horizontal_ && c.width > frame().width;
  area_->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  area_->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

Size ScrollContainer::visible_size() const {
  return {double(area_->viewport()->width()), double(area_->viewport()->height())};
}

Point ScrollContainer::visible_origin() const {
  return {double(area_->horizontalScrollBar()->value()), double(area_->verticalScrollBar()->value())};
}

void ScrollContainer::scroll_to(Point origin) {
  // QScrollBar limits the value to its range, which does the clamping.
  area_->horizontalScrollBar()->setValue(int(std::lround(origin.x)));
  area_->verticalScrollBar()->setValue(int(std::lround(origin.y)));
}

}  // namespace pelmo::ui
