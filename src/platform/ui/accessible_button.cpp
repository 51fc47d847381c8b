#include "platform/ui/accessible_view.h"

#include "platform/ui/view.h"

namespace pelmo::ui::detail {

// The role is the view's (a push button, or a check box); the checked state, the name and
// the Press or Toggle action come from the view through the base.
AccessibleButton::AccessibleButton(View& view) : AccessibleView(view, qt_role(view.accessible_role())) {}

}  // namespace pelmo::ui::detail
