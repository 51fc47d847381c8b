#include "platform/ui/accessible_view.h"

#include <QAccessible>

#include "platform/ui/view.h"

namespace pelmo::ui::detail {

// A combo box answers its chosen item as its value (and as its name when it has none of
// its own, as a screen reader reads a combo box by what it shows); a list item is named by
// its text and selected while it is the current line.
AccessibleChoice::AccessibleChoice(View& view, QAccessible::Role role) : AccessibleView(view, role) {}

// A combo box's label: the nearest text left of it on its line, among the views beside it
// (as "Bitrate unit" stands before its combo box).
const View* AccessibleChoice::label() const {
  if (!view_ || view_->accessible_role() != AccessibleRole::ComboBox || !view_->superview()) return nullptr;
  const QRect box = qt_widget(*view_)->geometry();
  const View* best = nullptr;
  int best_gap = 0;
  for (const View* v : view_->superview()->subviews()) {
    if (v == view_ || v->is_hidden() || v->accessible_role() != AccessibleRole::StaticText || v->accessible_text().empty())
      continue;
    const QRect r = qt_widget(*v)->geometry();
    const int middle = r.center().y();
    if (middle < box.top() || middle > box.bottom() || r.left() >= box.left()) continue;
    const int gap = box.left() - r.right();
    if (!best || gap < best_gap) {
      best = v;
      best_gap = gap;
    }
  }
  return best;
}

// Named by its own name, else by its label (without the colon that ends it), else by the
// item it shows.
QString AccessibleChoice::text(QAccessible::Text t) const {
  if (t == QAccessible::Name && view_ && view_->accessible_name().empty()) {
    if (const View* l = label()) {
      QString name = QString::fromStdString(l->accessible_text()).trimmed();
      if (name.endsWith(':')) name = name.chopped(1).trimmed();
      return name;
    }
    return QString::fromStdString(view_->accessible_text());
  }
  return AccessibleView::text(t);
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> AccessibleChoice::relations(QAccessible::Relation match) const {
  auto found = AccessibleView::relations(match);
  if (match & QAccessible::Label)
    if (const View* l = label())
      if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(qt_widget(*l))))
        found.append({a, QAccessible::Label});
  return found;
}

}  // namespace pelmo::ui::detail
