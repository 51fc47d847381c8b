/*
 * Turns the program's shapes, colours, text and pictures into calls on one QPainter. A Path only
 * records elements; qpath() converts them when fill_path() or stroke_path() draws, and the rounded
 * and elliptical shapes go that way too. The constructor saves the painter and sets up the
 * coordinates, and the destructor restores it, so a save() in between needs its own restore()
 * first. In y-up views text and pictures get a second, temporary flip.
 */
#include "platform/ui/draw_context.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "platform/ui/draw_context_native.h"
#include "platform/ui/font_native.h"
#include "platform/ui/pictures.h"

namespace pelmo::ui {
namespace {

// Components are clamped to 0..1 first, the range setRgbF() takes for ordinary colours: a red of
// 1.2 is drawn as 1.
QColor qcolor(Color c) {
  QColor q;
  q.setRgbF(float(std::clamp(c.r, 0.0, 1.0)), float(std::clamp(c.g, 0.0, 1.0)),
            float(std::clamp(c.b, 0.0, 1.0)), float(std::clamp(c.a, 0.0, 1.0)));
  return q;
}

QRectF qrect(Rect r) { return {r.x, r.y, r.width, r.height}; }
QPointF qpoint(Point p) { return {p.x, p.y}; }

QPainterPath qpath(const Path& path) {
  QPainterPath q;
  for (const Path::Element& e : path.elements()) {
    switch (e.op) {
      case Path::Op::Move: q.moveTo(qpoint(e.p[0])); break;
      case Path::Op::Line: q.lineTo(qpoint(e.p[0])); break;
      case Path::Op::Curve: q.cubicTo(qpoint(e.p[0]), qpoint(e.p[1]), qpoint(e.p[2])); break;
      case Path::Op::Close: q.closeSubpath(); break;
    }
  }
  return q;
}

QPen pen(Color color, double width) {
  QPen p(qcolor(color));
  p.setWidthF(width);
  // Mitred joins keep the corners of stroked rectangles square, and flat caps end a line exactly
  // at its end points.
  p.setJoinStyle(Qt::MiterJoin);
  p.setCapStyle(Qt::FlatCap);
  return p;
}

}  // namespace

// ---- Path

Path& Path::move_to(Point p) {
  elements_.push_back({Op::Move, {p, {}, {}}});
  return *this;
}

Path& Path::line_to(Point p) {
  elements_.push_back({Op::Line, {p, {}, {}}});
  return *this;
}

Path& Path::curve_to(Point c1, Point c2, Point end) {
  elements_.push_back({Op::Curve, {c1, c2, end}});
  return *this;
}

Path& Path::close() {
  elements_.push_back({Op::Close, {}});
  return *this;
}

Path& Path::add_rect(Rect r) {
  return move_to({r.x, r.y})
      .line_to({r.x + r.width, r.y})
      .line_to({r.x + r.width, r.y + r.height})
      .line_to({r.x, r.y + r.height})
      .close();
}

Path& Path::add_rounded_rect(Rect r, double radius) {
  // At most half the shorter side, so opposite corners never overlap: 40 by 10 with radius 8 uses
  // 5, which makes the short sides half circles. A radius of 0 or less becomes a plain rectangle.
  radius = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
  if (radius <= 0) return add_rect(r);
  constexpr double k = 0.5522847498;  // control distance of a quarter circle
  const double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height, c = radius * k;
  move_to({x0 + radius, y0});
  line_to({x1 - radius, y0});
  // Each corner's control points lie c along the tangents from the arc's ends. With radius 10, c
  // is about 5.52, so for x1 = 100 and y0 = 0 the arc from (90, 0) to (100, 10) has controls
  // (95.52, 0) and (100, 4.48).
  curve_to({x1 - radius + c, y0}, {x1, y0 + radius - c}, {x1, y0 + radius});
  line_to({x1, y1 - radius});
  curve_to({x1, y1 - radius + c}, {x1 - radius + c, y1}, {x1 - radius, y1});
  line_to({x0 + radius, y1});
  curve_to({x0 + radius - c, y1}, {x0, y1 - radius + c}, {x0, y1 - radius});
  line_to({x0, y0 + radius});
  curve_to({x0, y0 + radius - c}, {x0 + radius - c, y0}, {x0 + radius, y0});
  return close();
}

Path& Path::add_ellipse(Rect r) {
  constexpr double k = 0.5522847498;
  const double rx = r.width / 2, ry = r.height / 2, cx = r.x + rx, cy = r.y + ry;
  // Starts at the right-hand extreme and goes round in four quarter curves, each ending where the
  // next begins; the handles are k times the half-width or half-height, so unequal sides give a
  // true ellipse shape.
  move_to({cx + rx, cy});
  curve_to({cx + rx, cy + ry * k}, {cx + rx * k, cy + ry}, {cx, cy + ry});
  curve_to({cx - rx * k, cy + ry}, {cx - rx, cy + ry * k}, {cx - rx, cy});
  curve_to({cx - rx, cy - ry * k}, {cx - rx * k, cy - ry}, {cx, cy - ry});
  curve_to({cx + rx * k, cy - ry}, {cx + rx, cy - ry * k}, {cx + rx, cy});
  return close();
}

// ---- DrawContext

DrawContext::DrawContext(Native& native, Rect bounds, bool flipped, double device_pixel_ratio)
    : native_(native), bounds_(bounds), flipped_(flipped), device_pixel_ratio_(device_pixel_ratio) {
  QPainter& p = native_.painter;
  // Paired with the restore() in the destructor: hints, transform, clip and opacity set during the
  // draw do not leak to the painter's next user.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!flipped_) {  // y up: the bottom edge of the bounds is y = 0
    // The translation comes first because later QPainter transforms apply to points earlier. With
    // height 100, y = 0 is negated and moved to 100, the bottom edge in y-down terms, and y = 100
    // lands on 0.
    p.translate(0, bounds_.height);
    p.scale(1, -1);
  }
}

DrawContext::~DrawContext() { native_.painter.restore(); }

void DrawContext::save() { native_.painter.save(); }
void DrawContext::restore() { native_.painter.restore(); }

void DrawContext::clip_to_rect(Rect r) { native_.painter.setClipRect(qrect(r), Qt::IntersectClip); }

// Replaces the current opacity rather than compounding it: 0.5 set twice is still 0.5. A save()
// and restore() pair brings the former value back.
void DrawContext::set_alpha(double alpha) { native_.painter.setOpacity(std::clamp(alpha, 0.0, 1.0)); }

void DrawContext::translate(double dx, double dy) { native_.painter.translate(dx, dy); }

void DrawContext::set_antialiasing(bool on) {
  native_.painter.setRenderHint(QPainter::Antialiasing, on);
}

void DrawContext::fill_rect(Rect r, Color color) { native_.painter.fillRect(qrect(r), qcolor(color)); }

void DrawContext::stroke_rect(Rect r, Color color, double line_width) {
  stroke_path(Path().add_rect(r), color, line_width);
}

void DrawContext::fill_rounded_rect(Rect r, double radius, Color color) {
  fill_path(Path().add_rounded_rect(r, radius), color);
}

void DrawContext::stroke_rounded_rect(Rect r, double radius, Color color, double line_width) {
  stroke_path(Path().add_rounded_rect(r, radius), color, line_width);
}

void DrawContext::fill_ellipse(Rect r, Color color) { fill_path(Path().add_ellipse(r), color); }

void DrawContext::stroke_ellipse(Rect r, Color color, double line_width) {
  stroke_path(Path().add_ellipse(r), color, line_width);
}

void DrawContext::draw_line(Point from, Point to, Color color, double line_width) {
  QPainter& p = native_.painter;
  // setPen() changes the painter's state, so it is bracketed here; fillPath() and strokePath()
  // take their brush or pen as an argument and need no such pair.
  p.save();
  p.setPen(pen(color, line_width));
  p.drawLine(qpoint(from), qpoint(to));
  p.restore();
}

void DrawContext::fill_path(const Path& path, Color color) {
  native_.painter.fillPath(qpath(path), qcolor(color));
}

void DrawContext::stroke_path(const Path& path, Color color, double line_width) {
  native_.painter.strokePath(qpath(path), pen(color, line_width));
}

// Text and pictures are drawn upright: in a y-up view the rectangle gets a local
// transform that turns it back to y down.
static void enter_upright(QPainter& p, Rect r, bool flipped) {
  if (flipped) return;
  // Maps y to 2 * r.y + r.height - y, which swaps the rectangle's edges and leaves it in place:
  // for r.y = 10 and height 20, 10 goes to 30 and 30 to 10. The caller must save the painter
  // before and restore it after.
  p.translate(0, 2 * r.y + r.height);
  p.scale(1, -1);
}

void DrawContext::draw_text(std::string_view text, Rect r, const TextStyle& style) {
  QPainter& p = native_.painter;
  p.save();
  enter_upright(p, r, flipped_);
  p.setFont(qfont(style.font));
  p.setPen(qcolor(style.color));
  const double line_h = style.font.line_height();
  std::vector<std::string_view> lines;
  // Empty text still gives one empty line, and a trailing "\n" adds one; both count in the
  // vertical centring below.
  for (std::size_t start = 0;;) {
    std::size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  double top = r.y;
  // Two lines of 15 in a height of 40 start 5 below the top. Text taller than the rectangle gives
  // a negative offset and overhangs equally above and below.
  if (style.vertically_centered) top = r.y + (r.height - line_h * double(lines.size())) / 2;
  const Qt::Alignment h = style.alignment == TextAlignment::Center  ? Qt::AlignHCenter
                          : style.alignment == TextAlignment::Right ? Qt::AlignRight
                                                                    : Qt::AlignLeft;
  for (std::string_view line : lines) {
    std::string shown = style.font.truncated(line, r.width, style.truncation);
    p.drawText(QRectF(r.x, top, r.width, line_h), int(h | Qt::AlignTop | Qt::TextSingleLine),
               QString::fromStdString(shown));
    top += line_h;
  }
  p.restore();
}

bool DrawContext::draw_picture(std::string_view name, Rect r, double alpha) {
  // Looked up before save(), so the early return leaves the painter's state stack balanced.
  std::optional<QImage> image = named_picture_for_ratio(name, device_pixel_ratio_);
  if (!image) return false;
  QPainter& p = native_.painter;
  p.save();
  enter_upright(p, r, flipped_);
  // Multiplied into the opacity from set_alpha(), unlike set_alpha() itself: 0.5 there and 0.5
  // here draw the picture at 0.25.
  p.setOpacity(p.opacity() * std::clamp(alpha, 0.0, 1.0));
  p.drawImage(qrect(r), *image);
  p.restore();
  return true;
}

std::optional<Size> picture_size(std::string_view name) { return named_picture_point_size(name); }

}  // namespace pelmo::ui
