// An editable text field over QLineEdit. Editing runs in sessions: a session begins
// when the field becomes its window's first responder and ends exactly once, with one
// end report, on Return, Tab (which moves to the window's next text field), a click elsewhere or the first responder being cleared,
// also when the text did not change. Each keystroke that changes the text is reported.
// A field that is not editable takes no focus and leaves its clicks to mouse_down().
#pragma once

#include <QLineEdit>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/font.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"

namespace pelmo::ui {

class TextField : public View {
 public:
  explicit TextField(Rect frame);
  ~TextField() override;

  std::string text() const;
  void set_text(const std::string& text);  // no report
  bool is_editable() const { return editable_; }
  void set_editable(bool editable);
  void set_font(const Font& font);
  void set_font(const QFont& font);
  void set_text_color(Color color);
  void set_alignment(TextAlignment alignment);

  // Makes the field its window's first responder (editable fields only).
  bool begin_editing();
  bool is_editing_text() const override { return editing_; }

  // Caret and selection while editing (characters); 0 and none otherwise.
  std::size_t caret_position() const;
  bool has_selection() const;
  std::size_t selection_start() const;
  std::size_t selection_length() const;
  void set_selection(std::size_t start, std::size_t length);
  // Replaces the selection (if any) with `text` at the caret; the caret ends after it.
  void insert_at_caret(const std::string& text);

  std::function<void()> on_begin_editing;
  std::function<void()> on_text_changed;
  std::function<void()> on_end_editing;

  bool accepts_first_responder() const override { return editable_; }
  bool is_tab_stop() const override { return editable_; }
  bool resign_first_responder() override;
  void become_first_responder() override;

  QLineEdit* qt_line_edit() const { return edit_; }

  AccessibleRole accessible_role() const override { return AccessibleRole::EditableText; }
  std::string accessible_text() const override { return text(); }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  class Filter;
  void end_editing();
  void end_session_from_key();

  QLineEdit* edit_ = nullptr;
  Filter* filter_ = nullptr;
  bool editable_ = false;
  bool editing_ = false;
};

}  // namespace pelmo::ui
