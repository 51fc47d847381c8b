/*
 * Styles a Qt scroll bar with a style sheet: the bar is 8 px thick and the handle's radius 4 px,
 * half of that, which rounds its ends fully.
 */
#include "platform/ui/knob_scroller.h"

#include <QScrollBar>

namespace pelmo::ui {

void make_knob_only_scroller(QScrollBar* bar) {
  bar->setStyleSheet(
      "QScrollBar { background: transparent; width: 8px; height: 8px; }"
      "QScrollBar::handle { background: rgba(255,255,255,110); border-radius: 4px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
}

}  // namespace pelmo::ui
