#include "platform/ui/rich_text_log.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

#include "platform/ui/font_native.h"
#include "platform/ui/fonts.h"
#include "platform/ui/knob_scroller.h"

namespace pelmo::ui {
namespace {

constexpr int kFontNameProperty = QTextFormat::UserProperty + 1;
constexpr int kFontSizeProperty = QTextFormat::UserProperty + 2;

}  // namespace

RichTextLog::RichTextLog(Rect frame) : View(frame) {
  edit_ = new QTextEdit(this);
  edit_->setFrameStyle(0);
  edit_->setGeometry(0, 0, width(), height());
  edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  make_knob_only_scroller(edit_->verticalScrollBar());
  edit_->viewport()->setAutoFillBackground(false);
  edit_->setStyleSheet("QTextEdit { background: transparent; color: white; }");
  // Tab leaves the log for the window's next control; it types no tab.
  edit_->setTabChangesFocus(true);
  set_editable(false);
  apply_typing_format();
}

void RichTextLog::become_first_responder() {
  if (!editable_) edit_->setFocus(Qt::TabFocusReason);
}

bool RichTextLog::move_caret_to_last_line(const std::string& line) {
  const QString wanted = QString::fromStdString(line).trimmed();
  for (QTextBlock block = edit_->document()->lastBlock(); block.isValid(); block = block.previous())
    if (block.text().trimmed() == wanted) {
      edit_->setTextCursor(QTextCursor(block));
      return true;
    }
  return false;
}

void RichTextLog::move_caret_to_last_paragraph() {
  QTextBlock block = edit_->document()->lastBlock();
  const auto blank = [](const QTextBlock& b) { return b.text().trimmed().isEmpty(); };
  while (blank(block) && block.previous().isValid()) block = block.previous();
  while (block.previous().isValid() && !blank(block.previous())) block = block.previous();
  edit_->setTextCursor(QTextCursor(block));
}

void RichTextLog::describe_by_lines_after_caret() {
  QStringList lines;
  for (QTextBlock block = edit_->textCursor().block().next(); block.isValid(); block = block.next())
    if (!block.text().trimmed().isEmpty()) lines << block.text().trimmed();
  edit_->setAccessibleDescription(lines.join(QStringLiteral(", ")));
}

void RichTextLog::set_text_name(const std::string& name) { edit_->setAccessibleName(QString::fromStdString(name)); }

void RichTextLog::set_typing_font(const Font& font) {
  typing_font_ = font;
  apply_typing_format();
}

// Typed text takes the edit's current format: the typing font in white, with the name and
// size the runs are read back with. The document's default font covers positions the
// current format does not reach (an emptied document).
void RichTextLog::apply_typing_format() {
  edit_->document()->setDefaultFont(qfont(typing_font_));
  QTextCharFormat f;
  f.setFont(qfont(typing_font_));
  f.setForeground(QColor(Qt::white));
  f.setProperty(kFontNameProperty, QString::fromStdString(typing_font_.name()));
  f.setProperty(kFontSizeProperty, typing_font_.size());
  edit_->setCurrentCharFormat(f);
}

void RichTextLog::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  edit_->setGeometry(0, 0, width(), height());
}

void RichTextLog::insert_run(const TextRun& run, bool at_start) {
  QTextCharFormat f;
  QFont font = bundle_font(run.font_name, run.size).value_or(default_font(run.size));
  f.setFont(font);
  QColor c;
  c.setRgbF(float(run.color.r), float(run.color.g), float(run.color.b), float(run.color.a));
  f.setForeground(c);
  f.setProperty(kFontNameProperty, QString::fromStdString(run.font_name));
  f.setProperty(kFontSizeProperty, run.size);
  QTextCursor cur(edit_->document());
  cur.movePosition(at_start ? QTextCursor::Start : QTextCursor::End);
  // The edit's own cursor, standing where the text goes in, would be carried past it, and
  // the edit scrolls to its cursor when first shown: a log filled before it shows would
  // open at its end. Unless someone is typing there, the cursor stays before the new text
  // and the scroll stays where it is.
  const QTextCursor own = edit_->textCursor();
  const int at = cur.position();
  const bool keep_own = !editable_ && !own.hasSelection() && own.position() == at;
  cur.insertText(QString::fromStdString(run.text), f);
  if (keep_own) {
    QScrollBar* bar = edit_->verticalScrollBar();
    const int top = bar->value();
    QTextCursor back(edit_->document());
    back.setPosition(at);
    edit_->setTextCursor(back);  // scrolls to the cursor
    bar->setValue(top);
  }
}

void RichTextLog::append_run(const TextRun& run) { insert_run(run, false); }
void RichTextLog::insert_run_at_start(const TextRun& run) { insert_run(run, true); }

void RichTextLog::clear() {
  edit_->document()->clear();
  apply_typing_format();
}

bool RichTextLog::has_text() const { return !edit_->document()->isEmpty(); }

std::string RichTextLog::plain_text() const { return edit_->toPlainText().toStdString(); }

std::vector<TextRun> RichTextLog::runs() const {
  std::vector<TextRun> out;
  for (QTextBlock b = edit_->document()->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      QTextCharFormat f = frag.charFormat();
      // Text typed where no format reached is in the typing font, white.
      const bool typed = !f.hasProperty(kFontNameProperty);
      QColor c = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(Qt::white);
      TextRun run{frag.text().toStdString(),
                  typed ? typing_font_.name() : f.property(kFontNameProperty).toString().toStdString(),
                  typed ? typing_font_.size() : f.property(kFontSizeProperty).toDouble(),
                  {c.redF(), c.greenF(), c.blueF(), c.alphaF()}};
      if (!out.empty() && out.back().font_name == run.font_name && out.back().size == run.size &&
          out.back().color == run.color)
        out.back().text += run.text;
      else
        out.push_back(std::move(run));
    }
    if (b.next().isValid()) {
      // The block break is the line end of the last run of the block.
      if (out.empty()) out.push_back({});
      out.back().text += "\n";
    }
  }
  return out;
}

void RichTextLog::set_editable(bool editable) {
  editable_ = editable;
  if (editable) selectable_ = true;
  apply_interaction();
}

bool RichTextLog::is_editable() const { return editable_; }

void RichTextLog::set_selectable(bool selectable) {
  selectable_ = selectable;
  if (!selectable) editable_ = false;
  apply_interaction();
}

void RichTextLog::apply_interaction() {
  edit_->setReadOnly(!editable_);
  // Read-only, the keys still move a caret through the text (the report read line by line).
  edit_->setTextInteractionFlags(
      editable_ ? Qt::TextEditorInteraction
      : selectable_ ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                    : Qt::TextSelectableByKeyboard);
}

double RichTextLog::height_for_width(double width) const {
  if (!has_text()) return 0;
  std::unique_ptr<QTextDocument> doc(edit_->document()->clone());
  doc->setDocumentMargin(0);
  doc->setTextWidth(std::max(1.0, width));
  return doc->size().height();
}

void RichTextLog::scroll_to_end() {
  QScrollBar* bar = edit_->verticalScrollBar();
  bar->setValue(bar->maximum());
}

}  // namespace pelmo::ui
