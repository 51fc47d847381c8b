#include "platform/ui/accessible_view.h"

#include "platform/ui/view.h"

namespace pelmo::ui::detail {

// A combo box answers its chosen item as its value (and as its name when it has none of
// its own, as a screen reader reads a combo box by what it shows); a list item is named by
// its text and selected while it is the current line.
AccessibleChoice::AccessibleChoice(View& view, QAccessible::Role role) : AccessibleView(view, role) {}

QString AccessibleChoice::text(QAccessible::Text t) const {
  if (t == QAccessible::Name && view_ && view_->accessible_name().empty())
    return QString::fromStdString(view_->accessible_text());
  return AccessibleView::text(t);
}

}  // namespace pelmo::ui::detail
