// The toolkit's thin scroller inside the window-system layer: a Qt scroll bar drawn as a
// light rounded knob on a transparent track, without arrows.
#pragma once

class QScrollBar;

namespace pelmo::ui {

// The style goes on the scroll bar alone: a style sheet on a scroll area would reach every
// widget inside it and override the palettes they set.
void make_knob_only_scroller(QScrollBar* bar);

}  // namespace pelmo::ui
