// Layout of a collapsible parameter group (a flipped view, y down): an open/close
// triangle, a title, a Reset button on the right and a thin rule on top, with the
// content below a 32-point header. The Reset button gives way when the title beside it
// would be narrower than the group's minimum title width.
#pragma once

#include "platform/ui/geometry.h"

namespace pelmo::toolkit {

inline constexpr double kClosableHeaderHeight = 32;

struct ClosableParamsLayoutInput {
  double width = 0;            // the group's width
  bool is_closable = true;
  bool close_state = true;     // folded
  bool enable_reset_btn = true;
  bool enable_top_line = true;
  double reset_width = 100;    // the Reset button's current width
  double title_height = 25;    // the title's current height
  double min_width_label = 150;
  double content_height = 0;
};

struct ClosableParamsLayout {
  ui::Rect triangle;
  bool triangle_hidden = false;
  ui::Rect title;
  ui::Rect reset;
  bool reset_hidden = false;
  ui::Rect rule;
  bool rule_hidden = false;
  ui::Rect content;
  bool content_hidden = false;
  bool content_placed = false;  // false: an empty content keeps its frame and is hidden
};

ClosableParamsLayout layout_closable_params(const ClosableParamsLayoutInput& in);

// Height the group asks for: the header alone while folded, the header and the content
// otherwise (a group that cannot fold always shows its content).
double closable_params_need_height(bool is_closable, bool close_state, double content_height);

}  // namespace pelmo::toolkit
