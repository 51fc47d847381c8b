/*
 * Draws one line of a pop-up menu and passes an accessible press on to the pop-up that holds it.
 * The constructor copies what it needs from the item, so drawing never goes back to the list.
 * Highlighting changes only the layer's background colour, while draw paints the text and marks
 * over it.
 */
#include "toolkit/menus/view_item_menu.h"

#include <algorithm>

#include "platform/ui/layer.h"
#include "platform/ui/notification_center.h"
#include "toolkit/menus/menu_text_style.h"
#include "toolkit/menus/view_items_sub_menu.h"

namespace pelmo::toolkit {

namespace {
constexpr double kMarkInset = 4;
constexpr double kCheckMarkBottom = 2;
}  // namespace

ViewItemMenu::ViewItemMenu(ui::Rect frame, const DataItemMenu& item)
    : Control(frame),
      is_sub_menu_parent_(item.is_sub_menu_parent()),
      name_(item.name()),
      checked_(item.checked()) {
  set_disabled_alpha(std::nullopt);  // only the text fades
  layer().set_masks_to_bounds(true);
  set_tooltip_notification_name(kSetTooltipNotifSubMenuLabel);
  if (item.tooltip()) set_tooltip(*item.tooltip());
  if (!item.enabled()) disable();
  set_unselected();
}

void ViewItemMenu::enabled_state_changed(bool) { set_needs_display(); }

void ViewItemMenu::set_selected() {
  selected_ = true;
  layer().set_background_color(palette::kHighlight);
}

void ViewItemMenu::set_unselected() {
  selected_ = false;
  layer().set_background_color(palette::kControlBackground);
}

bool ViewItemMenu::is_uid_in_array(const std::vector<std::size_t>& uids) const {
  return std::find(uids.begin(), uids.end(), uid_) != uids.end();
}

void ViewItemMenu::draw(ui::DrawContext& context) {
  const ui::Rect b = bounds();
  // The saved state confines the faded alpha to the text; the marks below are drawn after it is
  // undone.
  context.save();
  if (!is_enabled()) context.set_alpha(kDisabledAlphaLabel);
  context.draw_text(name_, b, menu_text_style());
  context.restore();
  if (is_sub_menu_parent_) {
    context.draw_picture("SUBMENU_TRIANGLE",
                         {b.width - kSubMenuMarkSize - kMarkInset, 0, kSubMenuMarkSize, kSubMenuMarkSize});
  }
  if (checked_) {
    context.draw_picture("SUBMENU_CHECKED",
                         {kMarkInset, kCheckMarkBottom, kSubMenuMarkSize, kSubMenuMarkSize});
  }
}

// Leaving a line clears the tooltip as every control does: "setTooltipNotif", no object.
void ViewItemMenu::mouse_exited(const ui::MouseEvent&) {
  if (!tooltip().empty()) ui::NotificationCenter::default_center().post(kSetTooltipNotif);
}

}  // namespace pelmo::toolkit

namespace pelmo::toolkit {

std::optional<bool> ViewItemMenu::accessible_checked() const {
  // An unchecked line reports no check state at all, not an unchecked one.
  if (!checked_) return std::nullopt;
  return true;
}

bool ViewItemMenu::perform_accessible_action(ui::AccessibleAction action) {
  auto* menu = dynamic_cast<ViewItemsSubMenu*>(superview());
  if (action != ui::AccessibleAction::Press || !menu) return false;
  // This may lead the owner to remove the pop-up, and this line with it, so no member is used
  // afterwards.
  menu->choose_line(this);
  return true;
}

}  // namespace pelmo::toolkit
