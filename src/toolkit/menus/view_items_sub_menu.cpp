#include "toolkit/menus/view_items_sub_menu.h"

#include <algorithm>
#include <iterator>

#include "platform/ui/key_codes.h"
#include "platform/ui/layer.h"
#include "toolkit/menus/sub_menu_placement.h"

namespace pelmo::toolkit {

ViewItemsSubMenu::ViewItemsSubMenu(ui::Rect frame, std::shared_ptr<DataSourceSubMenu> data)
    : ui::View(frame), data_(std::move(data)) {
  layer().set_masks_to_bounds(true);
  // Its owner makes it the window's first responder while it is open, so that no other
  // control of the window keeps the keyboard meanwhile.
  set_accepts_first_responder(true);
  for (const SubMenuLinePlan& plan : plan_sub_menu_lines(data_.get(), frame.height)) {
    auto* line = new ViewItemMenu(plan.frame, *plan.item);
    if (plan.selected) line->set_selected();
    line->set_uid(plan.uid);
    line->set_parent_uid(plan.parent_uid);
    line->set_section(plan.section);
    line->set_index(plan.index);
    for (std::size_t child : plan.childs_uid) line->add_child_uid(child);
    line->set_hidden(plan.hidden);
    add_subview(line);
    lines_.push_back(line);
  }
  // Pointer movement over the whole pop-up, whatever the window state.
  set_tracks_moves(true);
}

void ViewItemsSubMenu::refresh_view_sub_menu(ViewItemMenu* line) {
  if (!line) return;
  // A sub-menu line that is itself a parent (a second level, never built) has no child
  // lines: hovering it closes the open sub-menu.
  std::vector<std::size_t> visible;
  if (line->is_sub_menu_parent()) {
    visible = line->array_childs_uid();
  } else if (!line->is_root_item()) {
    return;
  }
  for (ViewItemMenu* other : lines_) {
    if (!other->is_root_item()) other->set_hidden(!other->is_uid_in_array(visible));
  }
}

void ViewItemsSubMenu::set_selected_state_for_uid(std::size_t uid) {
  if (uid == 0) return;
  for (ViewItemMenu* line : lines_) {
    if (line->uid() == uid) line->set_selected();
  }
}

void ViewItemsSubMenu::choose_line(ViewItemMenu* line) {
  ViewItemsSubMenuDelegate* delegate = delegate_.get();
  if (!delegate || !line || line->is_hidden() || !line->is_enabled() || line->is_sub_menu_parent()) return;
  delegate->viewItemsSubMenuClose(this, line->index(), line->section());
}

bool ViewItemsSubMenu::mouse_down(const ui::MouseEvent&) { return true; }

bool ViewItemsSubMenu::mouse_moved(const ui::MouseEvent& event) {
  const ui::Point p = event.location;
  std::size_t keep = 0;
  bool found = false;
  for (ViewItemMenu* line : lines_) {
    // Visibility is read as the loop goes: hovering a parent shows its sub-menu lines,
    // which follow it in the list.
    if (line->is_hidden()) continue;
    if (line->frame().contains(p) && line->is_enabled()) {
      line->set_selected();
      refresh_view_sub_menu(line);
      found = true;
      if (!line->is_root_item()) keep = line->parent_uid();
    } else {
      line->set_unselected();
    }
  }
  set_selected_state_for_uid(keep);
  if (!found) {
    // The parent of the open sub-menu stays highlighted while the pointer is elsewhere.
    for (ViewItemMenu* line : lines_) {
      if (!line->is_root_item() && !line->is_hidden()) {
        set_selected_state_for_uid(line->parent_uid());
        break;
      }
    }
  }
  return true;
}

bool ViewItemsSubMenu::key_down(const ui::KeyEvent& event) {
  ViewItemsSubMenuDelegate* delegate = delegate_.get();
  if (event.key_code == ui::key::kEscape) {
    if (delegate) delegate->viewItemsSubMenuCancel(this);
    return true;
  }
  std::vector<ViewItemMenu*> shown;
  for (ViewItemMenu* line : lines_)
    if (!line->is_hidden() && line->is_enabled()) shown.push_back(line);
  // The highlighted line deepest in the menu: an open sub-menu's line before its parent.
  ViewItemMenu* current = nullptr;
  for (ViewItemMenu* line : shown)
    if (line->is_selected() && (!current || !line->is_root_item())) current = line;
  const auto highlight = [&](ViewItemMenu* line) {
    for (ViewItemMenu* other : lines_) other->set_unselected();
    line->set_selected();
    refresh_view_sub_menu(line);
    if (!line->is_root_item()) set_selected_state_for_uid(line->parent_uid());
    line->accessible_changed(ui::AccessibleChange::Focus);
  };
  if (event.key_code == ui::key::kDown || event.key_code == ui::key::kUp) {
    if (shown.empty()) return true;
    const bool down = event.key_code == ui::key::kDown;
    auto it = std::find(shown.begin(), shown.end(), current);
    ViewItemMenu* next = nullptr;
    if (it == shown.end())
      next = down ? shown.front() : shown.back();
    else if (down)
      next = std::next(it) == shown.end() ? *it : *std::next(it);
    else
      next = it == shown.begin() ? *it : *std::prev(it);
    highlight(next);
    return true;
  }
  const bool choose = event.key_code == ui::key::kReturn || event.key_code == ui::key::kKeypadEnter ||
                      event.key_code == ui::key::kSpace;
  if (choose && current) {
    if (current->is_sub_menu_parent()) {
      // Into its sub-menu: the first of its lines.
      for (ViewItemMenu* line : shown)
        if (!line->is_root_item() && line->parent_uid() == current->uid()) {
          highlight(line);
          break;
        }
    } else if (delegate) {
      delegate->viewItemsSubMenuClose(this, current->index(), current->section());
    }
  }
  return true;
}

bool ViewItemsSubMenu::mouse_up(const ui::MouseEvent& event) {
  ViewItemsSubMenuDelegate* delegate = delegate_.get();
  if (!delegate) return true;
  const ui::Point p = event.location;
  for (ViewItemMenu* line : lines_) {
    if (line->is_hidden() || !line->is_enabled() || line->is_sub_menu_parent()) continue;
    if (line->frame().contains(p)) {
      delegate->viewItemsSubMenuClose(this, line->index(), line->section());
      return true;
    }
  }
  delegate->viewItemsSubMenuCancel(this);
  return true;
}

}  // namespace pelmo::toolkit
