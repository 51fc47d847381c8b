#include "platform/ui/accessible_view.h"

#include <algorithm>

#include "platform/ui/view.h"

namespace pelmo::ui::detail {

// The role is the view's (a push button, or a check box); the checked state, the name and
// the Press or Toggle action come from the view through the base.
AccessibleButton::AccessibleButton(View& view) : AccessibleView(view, qt_role(view.accessible_role())) {}

bool AccessibleButton::is_toggle() const {
  return view_ && view_->accessible_role() == AccessibleRole::PushButton && view_->accessible_checked().has_value();
}

QAccessible::Role AccessibleButton::role() const {
  return is_toggle() ? QAccessible::CheckBox : AccessibleView::role();
}

// A toggle toggles first; its press, where it has one, stays for those who press it.
QStringList AccessibleButton::actionNames() const {
  QStringList names = AccessibleView::actionNames();
  const QString toggle = QAccessibleActionInterface::toggleAction();
  if (is_toggle() && !names.contains(toggle) && names.contains(QAccessibleActionInterface::pressAction()))
    names.prepend(toggle);
  return names;
}

void AccessibleButton::doAction(const QString& action_name) {
  if (!view_ || !view_->accessible_enabled()) return;
  const std::vector<AccessibleAction> own = view_->accessible_actions();
  const bool toggles_itself = std::find(own.begin(), own.end(), AccessibleAction::Toggle) != own.end();
  if (is_toggle() && action_name == QAccessibleActionInterface::toggleAction() && !toggles_itself) {
    view_->perform_accessible_action(AccessibleAction::Press);
    return;
  }
  AccessibleView::doAction(action_name);
}

}  // namespace pelmo::ui::detail
