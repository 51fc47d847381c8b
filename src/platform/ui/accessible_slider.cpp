/*
 * Gives Qt the numeric side of a view that has a range. The four getters ask the view again at
 * each call, so nothing is cached here, and a write goes back through the view's own setter.
 */
#include "platform/ui/accessible_view.h"

#include <algorithm>

#include "platform/ui/view.h"

namespace pelmo::ui::detail {

AccessibleSlider::AccessibleSlider(View& view, QAccessible::Role role) : AccessibleView(view, role) {}

void* AccessibleSlider::interface_cast(QAccessible::InterfaceType t) {
  // Cast before it becomes a void*: this second base lies at another address than the object's
  // start.
  if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
  return AccessibleView::interface_cast(t);
}

static AccessibleRange range_of(const View* view) {
  if (!view) return {};
  return view->accessible_range().value_or(AccessibleRange{});
}

QVariant AccessibleSlider::currentValue() const { return range_of(view_).value; }
QVariant AccessibleSlider::maximumValue() const { return range_of(view_).maximum; }
QVariant AccessibleSlider::minimumValue() const { return range_of(view_).minimum; }
QVariant AccessibleSlider::minimumStepSize() const { return range_of(view_).step; }

// A value that is no number is dropped. With a range of 0 to 100, a request for 130 sets 100.
void AccessibleSlider::setCurrentValue(const QVariant& value) {
  bool ok = false;
  const double v = value.toDouble(&ok);
  if (!ok || !view_ || !view_->accessible_enabled()) return;
  const AccessibleRange r = range_of(view_);
  view_->set_accessible_value(std::clamp(v, r.minimum, r.maximum));
}

}  // namespace pelmo::ui::detail
