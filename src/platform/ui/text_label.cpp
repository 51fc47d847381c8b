/*
 * Lays out and paints a label's text. The setters only store a value and ask for a redraw; lines
 * and heights are worked out afresh at each call, so nothing cached can go stale. Drawing takes
 * its top from the text's height at the current width, then hands the text over in one piece.
 */
#include "platform/ui/text_label.h"

#include <algorithm>

#include "platform/ui/font_native.h"

namespace pelmo::ui {

TextLabel::TextLabel(Rect frame, std::string text, Font font, Color color)
    : View(frame, true), text_(std::move(text)), font_(std::move(font)), color_(color) {}

TextLabel::TextLabel(Rect frame, std::string text, const QFont& font, Color color)
    : TextLabel(frame, std::move(text), font_from_qt(font), color) {}

void TextLabel::set_text(std::string text) {
  text_ = std::move(text);
  set_needs_display();
}
void TextLabel::set_font(Font font) {
  font_ = std::move(font);
  set_needs_display();
}
void TextLabel::set_text_color(Color color) {
  color_ = color;
  set_needs_display();
}
void TextLabel::set_alignment(TextAlignment alignment) {
  alignment_ = alignment;
  set_needs_display();
}
void TextLabel::set_truncation(Truncation truncation) {
  truncation_ = truncation;
  set_needs_display();
}
void TextLabel::set_vertically_centered(bool on) {
  centered_ = on;
  set_needs_display();
}

void TextLabel::set_wraps(bool on) {
  wraps_ = on;
  set_needs_display();
}

// Empty text gives one empty line, and a trailing break adds one: "a\n" is "a" and "".
// text_height_for_width() counts the same way, breaks plus one.
std::vector<std::string> TextLabel::shown_lines() const {
  if (wraps_) return font_.wrapped_lines(text_, frame().width);
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t nl = text_.find('\n', start);
    lines.push_back(text_.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) return lines;
    start = nl + 1;
  }
}

double TextLabel::text_height_for_width(double width) const {
  const std::size_t lines = wraps_ ? font_.wrapped_lines(text_, width).size()
                                   : std::size_t(std::count(text_.begin(), text_.end(), '\n') + 1);
  return font_.line_height() * double(lines);
}

// Negative when the block is taller than the frame: three lines of 10 in a height of 20 start at
// -5, so the overflow is shared between top and bottom.
double TextLabel::text_top() const {
  if (!centered_) return 0;
  return (frame().height - text_height_for_width(frame().width)) / 2;
}

void TextLabel::draw(DrawContext& context) {
  TextStyle style{font_, color_, alignment_, truncation_, false};
  Rect r = bounds();
  r.y = text_top();
  // Reaches from the text's top to the label's bottom edge: with height 20 and top 5 it is 15.
  r.height = std::max(0.0, bounds().height - r.y);
  if (!wraps_) {
    context.draw_text(text_, r, style);
    return;
  }
  const std::vector<std::string> lines = shown_lines();
  std::string shown;
  // Joined with explicit breaks, so the drawing gets the same lines that the height was measured
  // from.
  for (std::size_t i = 0; i < lines.size(); ++i) shown += (i ? "\n" : "") + lines[i];
  context.draw_text(shown, r, style);
}

}  // namespace pelmo::ui
