#include "platform/ui/text_label.h"

#include <QFontMetricsF>
#include <QPainter>

#include "platform/ui/fonts.h"

namespace pelmo::ui {

TextLabel::TextLabel(Rect frame, std::string text, QFont font, Color color)
    : View(frame), text_(std::move(text)), font_(std::move(font)), color_(color) {}

void TextLabel::set_text(std::string text) {
  text_ = std::move(text);
  update();
}
void TextLabel::set_font(QFont font) {
  font_ = std::move(font);
  update();
}
void TextLabel::set_text_color(Color color) {
  color_ = color;
  update();
}
void TextLabel::set_alignment(TextAlignment alignment) {
  alignment_ = alignment;
  update();
}
void TextLabel::set_truncation(Truncation truncation) {
  truncation_ = truncation;
  update();
}
void TextLabel::set_vertically_centered(bool on) {
  centered_ = on;
  update();
}

double TextLabel::text_top() const {
  if (!centered_) return 0;
  QStringList lines = QString::fromStdString(text_).split(QLatin1Char('\n'));
  double block = text_line_height(font_) * lines.size();
  return (frame().height - block) / 2;
}

void TextLabel::draw(QPainter& p) {
  QFontMetricsF m(font_);
  double lh = text_line_height(font_);
  double w = frame().width;
  double y = text_top();
  p.setFont(font_);
  QColor c;
  c.setRgbF(float(color_.r), float(color_.g), float(color_.b), float(color_.a));
  p.setPen(c);
  int align = alignment_ == TextAlignment::Center  ? Qt::AlignHCenter
              : alignment_ == TextAlignment::Right ? Qt::AlignRight
                                                   : Qt::AlignLeft;
  for (const QString& line : QString::fromStdString(text_).split(QLatin1Char('\n'))) {
    QString shown = line;
    if (truncation_ != Truncation::None && m.horizontalAdvance(line) > w) {
      Qt::TextElideMode mode = truncation_ == Truncation::Head     ? Qt::ElideLeft
                               : truncation_ == Truncation::Middle ? Qt::ElideMiddle
                                                                   : Qt::ElideRight;
      shown = m.elidedText(line, mode, w);
    }
    p.drawText(QRectF(0, y, w, lh), align | Qt::AlignTop | Qt::TextSingleLine, shown);
    y += lh;
  }
}

}  // namespace pelmo::ui
