// What a view draws with in its draw(): coordinates are the view's own (origin at the
// bottom-left with y up, or at the top-left with y down when the view is flipped),
// colours are the program's, one unit is one point whatever the device pixel ratio.
// Text is always drawn upright. State changes (clip, alpha, translation) last until
// the matching restore() or the end of draw().
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/base/srgb_color.h"
#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/text_style.h"

namespace pelmo::ui {

// The program's colour from a preference colour.
inline Color color_from_srgb(const SrgbColor& c) { return {c.red, c.green, c.blue, c.alpha}; }

// A shape of straight and curved segments in view coordinates.
class Path {
 public:
  enum class Op { Move, Line, Curve, Close };
  struct Element {
    Op op;
    Point p[3];  // Move and Line: p[0]; Curve: control points p[0], p[1], end p[2]
  };

  Path& move_to(Point p);
  Path& line_to(Point p);
  Path& curve_to(Point control1, Point control2, Point end);  // cubic Bézier
  Path& close();
  Path& add_rect(Rect r);
  Path& add_rounded_rect(Rect r, double radius);
  Path& add_ellipse(Rect r);  // inscribed in r

  const std::vector<Element>& elements() const { return elements_; }
  bool empty() const { return elements_.empty(); }

 private:
  std::vector<Element> elements_;
};

struct TextStyle {
  Font font;
  Color color{1, 1, 1, 1};
  TextAlignment alignment = TextAlignment::Left;
  Truncation truncation = Truncation::Tail;
  bool vertically_centered = true;  // else the first line starts at the rectangle's top
};

class DrawContext {
 public:
  struct Native;
  // Made by the window-system layer for one draw() call.
  DrawContext(Native& native, Rect bounds, bool flipped, double device_pixel_ratio);
  ~DrawContext();
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  Rect bounds() const { return bounds_; }
  bool is_flipped() const { return flipped_; }
  double device_pixel_ratio() const { return device_pixel_ratio_; }

  // ---- state
  void save();
  void restore();
  void clip_to_rect(Rect r);         // intersects the current clip
  void set_alpha(double alpha);      // multiplies everything drawn next, 0..1
  void translate(double dx, double dy);
  void set_antialiasing(bool on);    // on by default; off for crisp 1-point rules

  // ---- shapes; line widths in points, strokes centred on the outline
  void fill_rect(Rect r, Color color);
  void stroke_rect(Rect r, Color color, double line_width = 1);
  void fill_rounded_rect(Rect r, double radius, Color color);
  void stroke_rounded_rect(Rect r, double radius, Color color, double line_width = 1);
  void fill_ellipse(Rect r, Color color);
  void stroke_ellipse(Rect r, Color color, double line_width = 1);
  void draw_line(Point from, Point to, Color color, double line_width = 1);
  void fill_path(const Path& path, Color color);
  void stroke_path(const Path& path, Color color, double line_width = 1);

  // ---- text: lines broken at "\n" (no wrapping), each truncated to the width of `r`
  // as the style says, aligned in `r`.
  void draw_text(std::string_view text, Rect r, const TextStyle& style);

  // ---- pictures of the bundle by name, scaled into `r`, from the resolution that fits
  // the device pixel ratio; answers false (drawing nothing) when the name is unknown.
  bool draw_picture(std::string_view name, Rect r, double alpha = 1);

 private:
  Native& native_;
  Rect bounds_;
  bool flipped_;
  double device_pixel_ratio_;
};

// Size in points of a picture of the bundle, or nothing when the name is unknown.
std::optional<Size> picture_size(std::string_view name);

}  // namespace pelmo::ui
