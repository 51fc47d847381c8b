/*
 * Builds fonts from the bundle or the default font and measures, wraps and shortens text with Qt's
 * metrics. Text comes in as UTF-8, is converted to QString for Qt and goes back as UTF-8. The
 * factories fill native_, which the measuring methods dereference, and copies of a Font share that
 * const object.
 */
#include "platform/ui/font.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include "platform/ui/font_native.h"
#include "platform/ui/fonts.h"

namespace pelmo::ui {
namespace {

// The length is passed because a string_view need not end in a zero.
QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

Qt::TextElideMode elide_mode(Truncation mode) {
  switch (mode) {
    case Truncation::Head: return Qt::ElideLeft;
    case Truncation::Middle: return Qt::ElideMiddle;
    case Truncation::Tail: return Qt::ElideRight;
    case Truncation::None: break;
  }
  return Qt::ElideNone;
}

}  // namespace

Font::Font() : Font(system(13)) {}

std::optional<Font> Font::named(std::string_view name, double size) {
  std::optional<QFont> q = bundle_font(name, size);
  if (!q) return std::nullopt;
  // Starting from the default font sets size_; the name and native font are then replaced.
  Font f = system(size);
  f.name_ = std::string(name);
  f.native_ = std::make_shared<const Native>(Native{*q});
  return f;
}

std::optional<Font> Font::named_logged(std::string_view name, double size, bool closing_paren) {
  // This lookup serves the log line and the failure; named() looks the font up again to build the
  // result.
  std::optional<QFont> q = bundle_font_logged(name, size, closing_paren);
  if (!q) return std::nullopt;
  return named(name, size);
}

Font Font::system(double size) {
  // The tagged constructor leaves native_ unset for the lines below. Font() would call system()
  // again without end.
  Font f(PrivateTag{});
  f.size_ = size;
  f.native_ = std::make_shared<const Native>(Native{default_font(size)});
  return f;
}

Font Font::from_native(const Native& native, std::string name, double size) {
  Font f(PrivateTag{});
  f.name_ = std::move(name);
  f.size_ = size;
  f.native_ = std::make_shared<const Native>(native);
  return f;
}

double Font::ascent() const { return QFontMetricsF(native_->font).ascent(); }
double Font::descent() const { return QFontMetricsF(native_->font).descent(); }
double Font::line_height() const { return text_line_height(native_->font); }

double Font::text_width(std::string_view text) const {
  return QFontMetricsF(native_->font).horizontalAdvance(qstr(text));
}

Size Font::text_size(std::string_view text) const { return ui::text_size(text, native_->font); }

double Font::height_for_width(std::string_view text, double width) const {
  return text_height_for_width(text, native_->font, width);
}

std::vector<std::string> Font::wrapped_lines(std::string_view text, double width) const {
  std::vector<std::string> out;
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  for (const QString& paragraph : qstr(text).split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, native_->font);
    layout.setTextOption(option);
    layout.beginLayout();
    const std::size_t before = out.size();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // A width of zero or less is laid out as 1 point, so wrapping still advances through the
      // text. The width must be set before the next createLine(), which continues where this line
      // ends.
      line.setLineWidth(std::max(1.0, width));
      // The space where a line breaks ends that line; it is not shown.
      QString shown = paragraph.mid(line.textStart(), line.textLength());
      while (!shown.isEmpty() && shown.back().isSpace()) shown.chop(1);
      out.push_back(shown.toStdString());
    }
    layout.endLayout();
    // Keeps an entry for each "\n" line even if layout made none: "a\n\nb" gives "a", "", "b".
    if (out.size() == before) out.emplace_back();  // an empty line
  }
  return out;
}

std::string Font::truncated(std::string_view text, double width, Truncation mode) const {
  // Returns the bytes untouched, without the trip through QString that the other modes make.
  if (mode == Truncation::None) return std::string(text);
  return QFontMetricsF(native_->font).elidedText(qstr(text), elide_mode(mode), width).toStdString();
}

}  // namespace pelmo::ui
