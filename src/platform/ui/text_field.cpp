/*
 * Keeps a QLineEdit inside a View and turns Qt's focus and key events into editing sessions with
 * one begin and one end report. The event filter watches the line edit and asks the host window to
 * change its first responder; the window's answer comes back through become_first_responder() and
 * resign_first_responder(). Without a window, or when the field isn't the first responder, the
 * session is started or ended directly. The flag editing_ is the state these paths share: it makes
 * a second begin or end do nothing.
 */
#include "platform/ui/text_field.h"

#include <QAccessible>

#include <QFocusEvent>
#include <QKeyEvent>

#include "platform/ui/font_native.h"
#include "platform/ui/window.h"

namespace pelmo::ui {

class TextField::Filter : public QObject {
 public:
  explicit Filter(TextField* field) : QObject(field), field_(field) {}

  // Returning true consumes the event, so the QLineEdit never sees Return or Tab; focus events
  // return false because the line edit must still handle them itself.
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(e);
        int k = ke->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
          field_->end_session_from_key();
          return true;
        }
        if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
          // The next text field of the window takes over; the edit ends either way.
          const bool back = k == Qt::Key_Backtab || (ke->modifiers() & Qt::ShiftModifier);
          if (Window* w = field_->host_window(); w && w->first_responder() == field_)
            w->select_next_key_view(back);
          else
            field_->end_session_from_key();
          return true;
        }
        return false;
      }
      case QEvent::FocusIn:
        // Focus given by Qt (a click into an editable field): it becomes first responder.
        if (field_->editable_ && !field_->editing_) {
          // The !editing_ test above stops the loop: become_first_responder() sets editing_ before
          // it moves the focus, so the FocusIn that follows asks for nothing.
          if (Window* w = field_->host_window())
            w->make_first_responder(field_);
          else
            field_->become_first_responder();
        }
        return false;
      case QEvent::FocusOut: {
        Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        // Another window or a popup taking the focus keeps the edit going.
        if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason) return false;
        if (field_->editing_) {
          Window* w = field_->host_window();
          if (w && w->first_responder() == field_)
            w->clear_first_responder();
          else
            field_->end_editing();
        }
        return false;
      }
      default:
        return false;
    }
  }

 private:
  TextField* field_;
};

TextField::TextField(Rect frame) : View(frame) {
  edit_ = new QLineEdit(this);
  edit_->setFrame(false);
  edit_->setGeometry(0, 0, width(), height());
  // No native focus ring on macOS; the transparent base below lets whatever is behind the field
  // show through.
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette pal = edit_->palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, Qt::white);
  edit_->setPalette(pal);
  filter_ = new Filter(this);
  edit_->installEventFilter(filter_);
  // textEdited fires for the user's edits only, not for setText(), so set_text() and
  // insert_at_caret() give no report.
  QObject::connect(edit_, &QLineEdit::textEdited, this, [this](const QString&) {
    if (on_text_changed) on_text_changed();
  });
  set_editable(false);
}

TextField::~TextField() {
  // The line edit is a child widget and outlives this destructor's body; without this, events
  // during its teardown could reach the filter while the field is half destroyed.
  edit_->removeEventFilter(filter_);
}

void TextField::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  edit_->setGeometry(0, 0, width(), height());
}

std::string TextField::text() const { return edit_->text().toStdString(); }

void TextField::set_text(const std::string& text) { edit_->setText(QString::fromStdString(text)); }

void TextField::set_editable(bool editable) {
  editable_ = editable;
  edit_->setReadOnly(!editable);
  // When not editable, clicks pass through the line edit to the field itself.
  edit_->setAttribute(Qt::WA_TransparentForMouseEvents, !editable);
  edit_->setFocusPolicy(editable ? Qt::ClickFocus : Qt::NoFocus);
  setFocusPolicy(editable ? Qt::ClickFocus : Qt::NoFocus);
  setFocusProxy(editable ? edit_ : nullptr);
  // Losing editability in the middle of a session ends it, with its end report.
  if (!editable && editing_) {
    Window* w = host_window();
    if (w && w->first_responder() == this)
      w->clear_first_responder();
    else
      end_editing();
  }
}

void TextField::set_font(const QFont& font) { edit_->setFont(font); }

void TextField::set_font(const Font& font) { edit_->setFont(qfont(font)); }

void TextField::set_text_color(Color color) {
  QPalette pal = edit_->palette();
  QColor c;
  c.setRgbF(float(color.r), float(color.g), float(color.b), float(color.a));
  pal.setColor(QPalette::Text, c);
  edit_->setPalette(pal);
}

void TextField::set_alignment(TextAlignment alignment) {
  Qt::Alignment h = alignment == TextAlignment::Center  ? Qt::AlignHCenter
                    : alignment == TextAlignment::Right ? Qt::AlignRight
                                                        : Qt::AlignLeft;
  edit_->setAlignment(h | Qt::AlignVCenter);
}

// With a window, the result is the window's answer, so false can also mean that the first
// responder did not change.
bool TextField::begin_editing() {
  if (!editable_) return false;
  if (Window* w = host_window()) return w->make_first_responder(this);
  become_first_responder();
  return true;
}

void TextField::become_first_responder() {
  if (editing_) return;
  // Set before setFocus(), whose FocusIn event comes back through the filter.
  editing_ = true;
  // The field's own interface first: it names the editor that a screen reader hears focused.
  if (QAccessible::isActive()) QAccessible::queryAccessibleInterface(this);
  edit_->setFocus(Qt::OtherFocusReason);
  if (on_begin_editing) on_begin_editing();
}

bool TextField::resign_first_responder() {
  end_editing();
  return true;
}

void TextField::end_editing() {
  if (!editing_) return;
  // Cleared before the callback, so an end requested from inside on_end_editing returns at once
  // and the report stays single.
  editing_ = false;
  edit_->deselect();
  if (on_end_editing) on_end_editing();
}

void TextField::end_session_from_key() {
  Window* w = host_window();
  if (w && w->first_responder() == this)
    w->clear_first_responder();
  else
    end_editing();
}

std::size_t TextField::caret_position() const {
  if (!editing_) return 0;
  // With a selection the caret is its start, wherever Qt's cursor stands: selecting characters 2
  // to 5 gives 2.
  return edit_->hasSelectedText() ? std::size_t(edit_->selectionStart())
                                  : std::size_t(edit_->cursorPosition());
}

bool TextField::has_selection() const { return editing_ && edit_->hasSelectedText(); }

std::size_t TextField::selection_start() const { return caret_position(); }

std::size_t TextField::selection_length() const {
  // Counts QString's UTF-16 units, as do the caret and set_selection(), so a character outside the
  // basic plane counts as 2.
  return has_selection() ? std::size_t(edit_->selectedText().size()) : 0;
}

// Clamps to the text instead of failing: in "hello", start 3 and length 10 select "lo", while
// start 9 leaves no length and puts the caret at the end, 5.
void TextField::set_selection(std::size_t start, std::size_t length) {
  qsizetype n = edit_->text().size();
  qsizetype s = std::min<qsizetype>(qsizetype(start), n);
  qsizetype l = std::min<qsizetype>(qsizetype(length), n - s);
  if (l > 0)
    edit_->setSelection(int(s), int(l));
  else
    edit_->setCursorPosition(int(s));
}

void TextField::insert_at_caret(const std::string& text) {
  QString t = edit_->text();
  // Read before setText(), which drops the selection and moves the cursor. Replacing "bc" in
  // "abcd" with "xyz" gives "axyzd" and caret 4. Outside a session both values are 0, so the text
  // goes in at the front.
  qsizetype p = qsizetype(caret_position());
  qsizetype l = qsizetype(selection_length());
  p = std::min(p, t.size());
  l = std::min(l, t.size() - p);
  QString ins = QString::fromStdString(text);
  t.replace(p, l, ins);
  edit_->setText(t);
  edit_->setCursorPosition(int(p + ins.size()));
}

}  // namespace pelmo::ui
