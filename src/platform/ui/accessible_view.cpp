/*
 * Connects views and windows to Qt's accessibility in both directions. Qt hands a widget to the
 * factory, which picks an interface class by the view's role; that interface then asks the view
 * for its name, state, value and actions at each query, and passes actions back to it. View and
 * interface hold plain pointers to each other, and whichever goes first must clear the other's, so
 * the methods test view_ before they use it. The other way, accessible_changed() turns a change in
 * a view into Qt events.
 */
#include "platform/ui/accessible_view.h"

#include <QAccessible>

#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace pelmo::ui {
namespace detail {

namespace {

QString from_std(const std::string& s) { return QString::fromStdString(s); }

// The interface of a view's kind.
QAccessibleInterface* interface_for(View& view) {
  // The role is read here once to choose the class, so a view that changes its role later keeps
  // the class of interface it already has.
  switch (view.accessible_role()) {
    case AccessibleRole::PushButton:
    case AccessibleRole::Link:
    case AccessibleRole::CheckBox: return new AccessibleButton(view);
    case AccessibleRole::Slider:
    case AccessibleRole::ProgressBar: return new AccessibleSlider(view, qt_role(view.accessible_role()));
    case AccessibleRole::EditableText: return new AccessibleEditableText(view);
    case AccessibleRole::StaticText: return new AccessibleLabel(view);
    case AccessibleRole::ComboBox:
    case AccessibleRole::List:
    case AccessibleRole::ListItem: return new AccessibleChoice(view, qt_role(view.accessible_role()));
    case AccessibleRole::Picture:
    case AccessibleRole::Alert:
    case AccessibleRole::Container: return new AccessibleView(view, qt_role(view.accessible_role()));
  }
  return nullptr;
}

QAccessibleInterface* factory(const QString&, QObject* object) {
  // The check makes the static_cast below valid, as Qt may ask about objects that are no widgets.
  // A null answer leaves the object to Qt's other factories, so an ordinary Qt widget keeps its
  // usual interface.
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (View* view = as_view(widget)) return interface_for(*view);
  if (Window* window = as_window(widget)) return new AccessibleWindow(*window);
  return nullptr;
}

QString action_name(AccessibleAction action) {
  switch (action) {
    case AccessibleAction::Press: return QAccessibleActionInterface::pressAction();
    case AccessibleAction::Toggle: return QAccessibleActionInterface::toggleAction();
    case AccessibleAction::Increase: return QAccessibleActionInterface::increaseAction();
    case AccessibleAction::Decrease: return QAccessibleActionInterface::decreaseAction();
  }
  return {};
}

}  // namespace

void install_accessible_factory() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(factory);
}


QAccessible::Role qt_role(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Container: return QAccessible::Grouping;
    case AccessibleRole::PushButton: return QAccessible::Button;
    case AccessibleRole::CheckBox: return QAccessible::CheckBox;
    case AccessibleRole::Slider: return QAccessible::Slider;
    case AccessibleRole::EditableText: return QAccessible::EditableText;
    case AccessibleRole::ComboBox: return QAccessible::ComboBox;
    case AccessibleRole::List: return QAccessible::List;
    case AccessibleRole::ListItem: return QAccessible::ListItem;
    case AccessibleRole::StaticText: return QAccessible::StaticText;
    case AccessibleRole::Picture: return QAccessible::Graphic;
    // A notification: AT-SPI readers speak one as it comes to show inside a window, where
    // an alert is spoken only as a window of its own (a message box) takes the keys.
    case AccessibleRole::Alert: return QAccessible::Notification;
    case AccessibleRole::ProgressBar: return QAccessible::ProgressBar;
    case AccessibleRole::Link: return QAccessible::Link;
  }
  // Reached only by a value that none of the cases names.
  return QAccessible::Client;
}

// The view gets a pointer back to this interface so that it can detach it. There is room for one:
// a second interface for the same view would replace the first in that pointer.
AccessibleView::AccessibleView(View& view, QAccessible::Role role)
    : QAccessibleWidget(qt_widget(view), role), view_(&view) {
  view.accessible_ = this;
}

// After detach() view_ is null, and the destructor leaves the departed view's memory alone.
AccessibleView::~AccessibleView() {
  if (view_) view_->accessible_ = nullptr;
}

bool AccessibleView::isValid() const { return view_ && QAccessibleWidget::isValid(); }

// Looks among the siblings of the control, then of its superview, then of the one above, and stops
// at the first level with a match. A text qualifies when its vertical middle lies within the
// control's height and it starts further left. For a control at x 100, texts whose right() is 60
// and 90 have gaps of 40 and 10, so the second wins; on equal gaps the earlier subview stays.
const View* AccessibleView::label() const {
  if (!view_ || !view_->accessible_name().empty()) return nullptr;
  const AccessibleRole role = view_->accessible_role();
  if (role != AccessibleRole::ComboBox && role != AccessibleRole::EditableText) return nullptr;
  const View* control = view_;
  for (int level = 0; level < 3 && control->superview(); ++level, control = control->superview()) {
    // geometry() is relative to the parent widget, so the box is taken anew at each level to
    // compare with the siblings there.
    const QRect box = qt_widget(*control)->geometry();
    const View* best = nullptr;
    int best_gap = 0;
    for (const View* v : control->superview()->subviews()) {
      if (v == control || v->is_hidden() || v->accessible_role() != AccessibleRole::StaticText ||
          v->accessible_text().empty())
        continue;
      const QRect r = qt_widget(*v)->geometry();
      const int middle = r.center().y();
      if (middle < box.top() || middle > box.bottom() || r.left() >= box.left()) continue;
      // Negative when the text reaches past the control's left edge; such a text beats one that
      // ends before it.
      const int gap = box.left() - r.right();
      if (!best || gap < best_gap) {
        best = v;
        best_gap = gap;
      }
    }
    if (best) return best;
  }
  return nullptr;
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> AccessibleView::relations(QAccessible::Relation match) const {
  auto found = QAccessibleWidget::relations(match);
  // match is a mask of the relations asked for. The label's interface is obtained through Qt,
  // which makes it with the factory if the label has none yet.
  if (match & QAccessible::Label)
    if (const View* l = label())
      if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(qt_widget(*l))))
        found.append({a, QAccessible::Label});
  return found;
}

QString AccessibleView::text(QAccessible::Text t) const {
  if (!view_) return {};
  switch (t) {
    case QAccessible::Name: {
      // label() answers null for a view with a name of its own, so that name is never hidden by a
      // nearby text.
      if (const View* l = label()) {
        // Named by its label, without the colon that ends it.
        QString name = from_std(l->accessible_text()).trimmed();
        // The second trim removes the space before the colon: "Bitrate unit :" becomes "Bitrate
        // unit " and then "Bitrate unit".
        if (name.endsWith(':')) name = name.chopped(1).trimmed();
        return name;
      }
      // For an unnamed text field the climb goes through containers only, and ends at the first
      // one with a name or at the first superview of another role.
      std::string own = view_->accessible_name();
      // A part of a control named as a whole (a spin box's field) reads as that control.
      if (own.empty() && view_->accessible_role() == AccessibleRole::EditableText)
        for (const View* v = view_->superview(); v && own.empty() && v->accessible_role() == AccessibleRole::Container;
             v = v->superview())
          own = v->accessible_name();
      return from_std(own);
    }
    case QAccessible::Description: {
      const std::string d = view_->accessible_description();
      return d.empty() ? QAccessibleWidget::text(t) : from_std(d);
    }
    case QAccessible::Value: {
      // The number of a range comes before the text, the same order as in the Value event of
      // accessible_changed().
      if (auto range = view_->accessible_range()) return QString::number(range->value);
      return from_std(view_->accessible_text());
    }
    default: return QAccessibleWidget::text(t);
  }
}

QAccessible::State AccessibleView::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  if (!view_) return s;
  // This and the next line only add to Qt's answer: a widget that Qt reports as invisible or
  // disabled stays so, whatever the view says.
  if (view_->is_transparent()) s.invisible = true;
  if (!view_->accessible_enabled()) s.disabled = true;
  // An empty optional means the view has no checked state at all; one that holds false is
  // checkable but unchecked.
  if (std::optional<bool> checked = view_->accessible_checked()) {
    s.checkable = true;
    s.checked = *checked;
  }
  s.focusable = view_->accepts_keyboard_focus() || view_->accepts_first_responder();
  // The control our focus ring is on, or the responder that has the keys.
  if (const Window* w = view_->host_window())
    s.focused = w->keyboard_focus_view() == view_ ||
                (w->first_responder() == view_ && qt_widget(*view_)->hasFocus());
  switch (view_->accessible_role()) {
    case AccessibleRole::ListItem:
      // The highlighted line of a list that has the keys has the focus.
      s.selectable = true;
      s.selected = view_->accessible_selected();
      // Replaces the focus worked out above. The parent widget is asked because the list holds the
      // keys, not its line, and a line that is not selected is never focused.
      s.focused = s.selected && qt_widget(*view_)->parentWidget() && qt_widget(*view_)->parentWidget()->hasFocus();
      break;
    case AccessibleRole::EditableText: s.editable = true; break;
    case AccessibleRole::StaticText: s.readOnly = true; break;
    default: break;
  }
  return s;
}

QStringList AccessibleView::actionNames() const {
  QStringList names;
  if (!view_) return names;
  for (AccessibleAction a : view_->accessible_actions()) names << action_name(a);
  return names;
}

// Only an action the view lists at this moment can run; another name does nothing. It returns
// right after performing, so the view is not read again once the action has had its effects.
void AccessibleView::doAction(const QString& name) {
  if (!view_ || !view_->accessible_enabled()) return;
  for (AccessibleAction a : view_->accessible_actions())
    if (action_name(a) == name) {
      view_->perform_accessible_action(a);
      return;
    }
}

}  // namespace detail

// Call it after the view has taken its new state: a Value event carries what the view answers now,
// and readers told of the other changes query the interface for the rest.
void View::accessible_changed(AccessibleChange change) {
  // A view not on screen (one still being made, whose kind its interface would take from a
  // base class) tells nothing: no one hears it.
  if (!QAccessible::isActive() || !isVisible()) return;
  switch (change) {
    case AccessibleChange::Name: {
      QAccessibleEvent e(this, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&e);
      break;
    }
    case AccessibleChange::Value: {
      QVariant value = QString::fromStdString(accessible_text());
      if (auto range = accessible_range()) value = range->value;
      QAccessibleValueChangeEvent e(this, value);
      QAccessible::updateAccessibility(&e);
      break;
    }
    case AccessibleChange::State: {
      // These bits mark what may have changed, not the new values. All three are flagged whichever
      // one changed, and the current values come from state().
      QAccessible::State changed;
      changed.checked = true;
      changed.disabled = true;
      changed.selected = true;
      QAccessibleStateChangeEvent e(this, changed);
      QAccessible::updateAccessibility(&e);
      break;
    }
    case AccessibleChange::Focus: {
      QAccessibleEvent e(this, QAccessible::Focus);
      QAccessible::updateAccessibility(&e);
      break;
    }
    case AccessibleChange::Alert: {
      // As a message box does as it shows: its new title and text, then the alert. Each
      // message shows anew (AT-SPI's readers hear an alert as it comes to show), also one
      // that replaces a message still shown.
      QAccessibleEvent name(this, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&name);
      QAccessibleEvent description(this, QAccessible::DescriptionChanged);
      QAccessible::updateAccessibility(&description);
      QAccessibleEvent shown(this, QAccessible::ObjectShow);
      QAccessible::updateAccessibility(&shown);
      QAccessibleEvent alert(this, QAccessible::Alert);
      QAccessible::updateAccessibility(&alert);
      break;
    }
  }
}

}  // namespace pelmo::ui
