// A scrolling log of styled runs over QTextEdit: each run keeps the bundle font name,
// the size and the colour it was appended with, so a report writer can read them back.
// Its vertical scroller is the toolkit's thin knob, shown only while the text overflows.
#pragma once

#include <QTextEdit>

#include <string>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/view.h"

namespace pelmo::ui {

struct TextRun {
  std::string text;
  std::string font_name;  // a bundle font ("Roboto-Regular")
  double size = 12;
  Color color{1, 1, 1, 1};
  bool operator==(const TextRun&) const = default;
};

class RichTextLog : public View {
 public:
  explicit RichTextLog(Rect frame);

  // The font of text typed into the log (white), and of the runs() of that text; the
  // application's default font until set.
  void set_typing_font(const Font& font);

  // A run whose font is missing is drawn in the default font and keeps its font name.
  void append_run(const TextRun& run);
  void insert_run_at_start(const TextRun& run);
  void clear();
  bool has_text() const;
  std::string plain_text() const;
  // The runs in order; neighbouring runs of one style come back joined.
  std::vector<TextRun> runs() const;

  // Editable implies selectable: making the log editable makes it selectable, making it
  // unselectable makes it read-only; making it read-only leaves selection as it is.
  void set_editable(bool editable);
  bool is_editable() const;
  void set_selectable(bool selectable);
  bool is_selectable() const { return selectable_; }
  // Height of the whole text laid out in `width` (0 for an empty log).
  double height_for_width(double width) const;
  // Appending leaves the scroll where it is; owners that follow their log call this.
  void scroll_to_end();

  QTextEdit* qt_text_edit() const { return edit_; }

  // A read-only log with text is a report to read: Tab reaches it in a dialog, and its
  // caret then moves by the keys, so that a screen reader reads it line by line under the
  // name given here.
  bool accepts_keyboard_focus() const override { return !editable_ && has_text(); }
  void become_first_responder() override;
  void set_text_name(const std::string& name);
  // Puts the caret at the start of the last paragraph (a report's results, after its last
  // blank line), where a screen reader reads from when the log takes the keys.
  void move_caret_to_last_paragraph();
  // Puts the caret at the start of the last line that reads `line` (a heading); false, the
  // caret left alone, when there is none.
  bool move_caret_to_last_line(const std::string& line);
  // Describes the log by its lines after the caret's (blank ones left out, joined by ", "):
  // a screen reader speaks the description after the caret's line as the log takes the
  // keys, so a report's verdict is heard at once.
  void describe_by_lines_after_caret();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void insert_run(const TextRun& run, bool at_start);
  void apply_interaction();
  void apply_typing_format();
  QTextEdit* edit_ = nullptr;
  Font typing_font_;
  bool editable_ = false;
  bool selectable_ = false;
};

}  // namespace pelmo::ui
