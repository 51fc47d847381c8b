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

double TextLabel::text_top() const {
  if (!centered_) return 0;
  double lines = double(std::count(text_.begin(), text_.end(), '\n') + 1);
  return (frame().height - font_.line_height() * lines) / 2;
}

void TextLabel::draw(DrawContext& context) {
  TextStyle style{font_, color_, alignment_, truncation_, false};
  Rect r = bounds();
  r.y = text_top();
  r.height = std::max(0.0, bounds().height - r.y);
  context.draw_text(text_, r, style);
}

}  // namespace pelmo::ui
