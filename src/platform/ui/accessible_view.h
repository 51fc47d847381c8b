// The program's views and windows in Qt's accessibility (and through it AT-SPI, which
// screen readers read): a factory gives each view an interface of its kind, filled from the
// view's own answers (accessibility.h), and each window one that names it by its title.
// Without it every view would be an unnamed "filler": Qt knows nothing of what we draw.
#pragma once

#include <QAccessibleWidget>

#include "platform/ui/accessibility.h"

namespace pelmo::ui {

class View;
class Window;

namespace detail {

// Installs the factory (once); the first view or window made calls it.
void install_accessible_factory();

// What every kind of view shares: role, name, description, state, the actions the view
// lists. The view may go before Qt drops the interface: it detaches itself then, and the
// interface answers as an invalid one.
class AccessibleView : public QAccessibleWidget {
 public:
  AccessibleView(View& view, QAccessible::Role role);
  ~AccessibleView() override;
  // Called by the view as it goes.
  void detach() { view_ = nullptr; }
  View* view() const { return view_; }

  bool isValid() const override;
  QString text(QAccessible::Text t) const override;
  QAccessible::State state() const override;
  QStringList actionNames() const override;
  void doAction(const QString& action_name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  // A combo box or a text field is labelled by its label (label()).
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override;

 protected:
  // The label of a combo box or a text field without a name of its own: the nearest text
  // left of it on its line, beside it or beside the control it is part of (a spin box's
  // field), as "Bitrate unit :" stands before its combo box.
  const View* label() const;

  View* view_;
};

// Push buttons, toggles and check boxes: Press or Toggle, the checked state. A push button
// that holds a state is a check box with a Toggle action, as Qt reads a checkable button:
// a screen reader then speaks its state.
class AccessibleButton : public AccessibleView {
 public:
  explicit AccessibleButton(View& view);
  QAccessible::Role role() const override;
  QStringList actionNames() const override;
  void doAction(const QString& action_name) override;

 private:
  bool is_toggle() const;
};

// A slider (its value, range and step; Increase and Decrease) or a progress bar (its value
// read only).
class AccessibleSlider : public AccessibleView, public QAccessibleValueInterface {
 public:
  AccessibleSlider(View& view, QAccessible::Role role);
  void* interface_cast(QAccessible::InterfaceType t) override;
  QVariant currentValue() const override;
  void setCurrentValue(const QVariant& value) override;
  QVariant maximumValue() const override;
  QVariant minimumValue() const override;
  QVariant minimumStepSize() const override;
};

// Text the user can type into: read as a whole, replaced as if typed and applied.
class AccessibleEditableText : public AccessibleView,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
 public:
  explicit AccessibleEditableText(View& view);
  void* interface_cast(QAccessible::InterfaceType t) override;
  // QAccessibleTextInterface: the text has no caret or selection of its own.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override;
  int characterCount() const override;
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override;
  // One line: the line at any offset is the whole text.
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override;
  // QAccessibleEditableTextInterface
  void deleteText(int start, int end) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int start, int end, const QString& text) override;
  using AccessibleView::text;

 private:
  QString whole() const;
  void apply(const QString& text);
};

// A label: named by its text.
class AccessibleLabel : public AccessibleView {
 public:
  explicit AccessibleLabel(View& view);
  QString text(QAccessible::Text t) const override;
};

// A combo box (its value the chosen item), a list and a list's items.
class AccessibleChoice : public AccessibleView {
 public:
  AccessibleChoice(View& view, QAccessible::Role role);
  QString text(QAccessible::Text t) const override;
};

// A window: the main window, or a dialog (sheets, panels, windows with a cancel or
// default action) named by its title.
class AccessibleWindow : public QAccessibleWidget {
 public:
  explicit AccessibleWindow(Window& window);
  ~AccessibleWindow() override;
  void detach() { window_ = nullptr; }
  bool isValid() const override;
  QAccessible::Role role() const override;
  QString text(QAccessible::Text t) const override;

 private:
  Window* window_;
};

QAccessible::Role qt_role(AccessibleRole role);

}  // namespace detail
}  // namespace pelmo::ui
