// Where the lines of a pop-up menu go. The pop-up covers its window's content view, y up,
// so the first item is the highest line. The column sits on the control that opened the
// menu with the current value's line exactly over it, is pulled down below the top edge,
// and is pushed up when it would run past the bottom edge; each parent line's sub-menu
// lies in a column to its right, starting level with it. Nothing else is clamped: a
// column taller than the pop-up runs past one of its edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/geometry.h"
#include "toolkit/menus/data_source_sub_menu.h"

namespace pelmo::toolkit {

inline constexpr double kSubMenuLineHeight = 25;

struct SubMenuLinePlan {
  std::shared_ptr<DataItemMenu> item;
  ui::Rect frame;
  std::size_t uid = 0;         // from 1, in creation order
  std::size_t parent_uid = 0;  // 0 for a line of the top list
  std::uint64_t section = 0;   // section tag of the list the item belongs to
  std::size_t index = 0;       // index in that list
  bool selected = false;       // the current value's line, when it can be chosen
  bool hidden = false;         // sub-menu lines start hidden
  std::vector<std::size_t> childs_uid;  // lines of its sub-menu
};

// Top of the column (the first line's y) for the opening control's rectangle `r`, `count`
// items, the current value `value` (-1 for none) and a pop-up `height` points high;
// rounded half away from zero.
double sub_menu_column_top(ui::Rect r, std::size_t count, std::int64_t value, double height);

// Every line: each line of the top list followed by the lines of its sub-menu. Sub-menus
// nest one level deep: a sub-menu item that has a list of its own logs
// "Not imp : 2 level submenu" and that list gets no lines. A null list gives no line.
std::vector<SubMenuLinePlan> plan_sub_menu_lines(const DataSourceSubMenu* list, double height);

}  // namespace pelmo::toolkit
