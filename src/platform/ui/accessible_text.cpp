#include "platform/ui/accessible_view.h"

#include <QLineEdit>

#include <algorithm>

#include "platform/ui/view.h"

namespace pelmo::ui::detail {

// ---- editable text

// Its editor (the line edit that takes the typing) is read by Qt's own interface: it carries
// the field's name, as the field is named (by its own name or its label).
AccessibleEditableText::AccessibleEditableText(View& view)
    : AccessibleView(view, QAccessible::EditableText) {
  for (QLineEdit* editor : qt_widget(view)->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
    if (editor->accessibleName().isEmpty()) editor->setAccessibleName(text(QAccessible::Name));
}

void* AccessibleEditableText::interface_cast(QAccessible::InterfaceType t) {
  if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
  return AccessibleView::interface_cast(t);
}

QString AccessibleEditableText::whole() const {
  return view_ ? QString::fromStdString(view_->accessible_text()) : QString();
}

QString AccessibleEditableText::text(int start, int end) const {
  const QString all = whole();
  start = std::clamp(start, 0, int(all.size()));
  end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
  return all.mid(start, end - start);
}

int AccessibleEditableText::characterCount() const { return int(whole().size()); }

// No attributes, in one run over the whole text.
QString AccessibleEditableText::attributes(int, int* start, int* end) const {
  *start = 0;
  *end = characterCount();
  return {};
}

QString AccessibleEditableText::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                             int* end) const {
  if (boundary != QAccessible::LineBoundary && boundary != QAccessible::ParagraphBoundary &&
      boundary != QAccessible::NoBoundary)
    return QAccessibleTextInterface::textAtOffset(offset, boundary, start, end);
  const QString all = whole();
  *start = 0;
  *end = int(all.size());
  return all;
}

// An edit of the text applies the whole new text, as typing it and pressing Return does.
void AccessibleEditableText::apply(const QString& text) {
  if (view_ && view_->accessible_enabled()) view_->set_accessible_text(text.toStdString());
}

void AccessibleEditableText::deleteText(int start, int end) { replaceText(start, end, {}); }

void AccessibleEditableText::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void AccessibleEditableText::replaceText(int start, int end, const QString& text) {
  QString all = whole();
  start = std::clamp(start, 0, int(all.size()));
  end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
  apply(all.replace(start, end - start, text));
}

// ---- static text

AccessibleLabel::AccessibleLabel(View& view) : AccessibleView(view, QAccessible::StaticText) {}

// Named by the text it shows, unless it was given a name of its own.
QString AccessibleLabel::text(QAccessible::Text t) const {
  if (t == QAccessible::Name && view_ && view_->accessible_name().empty())
    return QString::fromStdString(view_->accessible_text());
  return AccessibleView::text(t);
}

}  // namespace pelmo::ui::detail
