/*
 * Turns a list of items into a flat plan of line frames and ids, without creating any view.
 * plan_sub_menu_lines() reads the rectangle and value stored in the list, so both must be set
 * before it runs, and asks sub_menu_column_top() where the first line goes.
 */
#include "toolkit/menus/sub_menu_placement.h"

#include <cmath>

#include "platform/base/log.h"

namespace pelmo::toolkit {

double sub_menu_column_top(ui::Rect r, std::size_t count, std::int64_t value, double height) {
  double top = value > 0 ? r.y + kSubMenuLineHeight * static_cast<double>(value) : r.y;
  double column_height = kSubMenuLineHeight * static_cast<double>(count);
  if (top > height - kSubMenuLineHeight) {
    top = height - kSubMenuLineHeight;
  } else if (top - column_height < 0) {
    // With 4 items, r.y 40, value 1 and height 400, top is 65 and 65 - 100 is below 0, so top
    // becomes 87.5, rounded to 88; the last line then lies at 13.
    top = column_height - kSubMenuLineHeight / 2;
  }
  return std::round(top);  // halves away from zero
}

std::vector<SubMenuLinePlan> plan_sub_menu_lines(const DataSourceSubMenu* list, double height) {
  std::vector<SubMenuLinePlan> lines;
  if (!list) return lines;
  const ui::Rect r = list->rect_in_window();
  const std::int64_t value = list->original_value();
  const std::size_t count = list->get_count();
  const double top = sub_menu_column_top(r, count, value, height);

  std::size_t next_uid = 1;
  for (std::size_t i = 0; i < count; ++i) {
    const auto& item = list->array_data()[i];
    SubMenuLinePlan line;
    line.item = item;
    line.frame = {r.x, top - kSubMenuLineHeight * static_cast<double>(i), r.width, kSubMenuLineHeight};
    line.selected = value >= 0 && static_cast<std::size_t>(value) == i && item->enabled();
    line.uid = next_uid++;
    line.section = list->section_tag();
    line.index = i;
    // An index, not a reference: push_back() may move the lines.
    const std::size_t parent_at = lines.size();
    lines.push_back(std::move(line));

    const DataSourceSubMenu* sub = item->sub_data_src().get();
    if (!sub || sub->get_count() == 0) continue;
    const std::size_t m = sub->get_count();
    const double parent_y = lines[parent_at].frame.y;
    for (std::size_t j = 0; j < m; ++j) {
      const auto& child_item = sub->array_data()[j];
      if (child_item->is_sub_menu_parent()) log_line("Not imp : 2 level submenu");
      SubMenuLinePlan child;
      child.item = child_item;
      child.frame = {r.x + r.width, parent_y - kSubMenuLineHeight * static_cast<double>(j), r.width,
                     kSubMenuLineHeight};
      child.hidden = true;
      // Ids follow creation order: a first item with two sub-items takes 1, they take 2 and 3, and
      // the next item takes 4.
      child.uid = next_uid + j;
      child.parent_uid = lines[parent_at].uid;
      child.section = sub->section_tag();
      child.index = j;
      lines[parent_at].childs_uid.push_back(child.uid);
      lines.push_back(std::move(child));
    }
    next_uid += m;
  }
  return lines;
}

}  // namespace pelmo::toolkit
