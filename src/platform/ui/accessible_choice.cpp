#include "platform/ui/accessible_view.h"

#include <QAccessible>

#include "platform/ui/view.h"

namespace pelmo::ui::detail {

// A combo box answers its chosen item as its value (and as its name when it has none of
// its own, as a screen reader reads a combo box by what it shows); a list item is named by
// its text and selected while it is the current line.
AccessibleChoice::AccessibleChoice(View& view, QAccessible::Role role) : AccessibleView(view, role) {}

// Named by its own name, else by its label (AccessibleView), else by the item it shows.
QString AccessibleChoice::text(QAccessible::Text t) const {
  const QString own = AccessibleView::text(t);
  if (t == QAccessible::Name && own.isEmpty() && view_) return QString::fromStdString(view_->accessible_text());
  return own;
}

}  // namespace pelmo::ui::detail
