// A painted text label: one or more lines (explicit "\n" breaks; wrapped to its width
// when asked), aligned left, centred or right, truncated at the head, middle or tail,
// and centred vertically as a block of lines in the bounds.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/text_style.h"
#include "platform/ui/view.h"

namespace pelmo::ui {

class TextLabel : public View {
 public:
  TextLabel(Rect frame, std::string text, Font font, Color color = {1, 1, 1, 1});
  TextLabel(Rect frame, std::string text, const QFont& font, Color color = {1, 1, 1, 1});

  const std::string& text() const { return text_; }
  void set_text(std::string text);
  const Font& font() const { return font_; }
  void set_font(Font font);
  Color text_color() const { return color_; }
  void set_text_color(Color color);
  void set_alignment(TextAlignment alignment);
  void set_truncation(Truncation truncation);
  void set_vertically_centered(bool on);
  // Lines wider than the label break onto the next (Font::wrapped_lines) rather than
  // being cut.
  void set_wraps(bool on);
  bool wraps() const { return wraps_; }
  // The lines as shown at the label's width.
  std::vector<std::string> shown_lines() const;
  // The height the text takes at `width` (wrapped when the label wraps).
  double text_height_for_width(double width) const;

  // Top of the first line, down from the top edge.
  double text_top() const;

  AccessibleRole accessible_role() const override { return AccessibleRole::StaticText; }
  std::string accessible_text() const override { return text_; }

 protected:
  void draw(DrawContext& context) override;

 private:
  std::string text_;
  Font font_;
  Color color_;
  TextAlignment alignment_ = TextAlignment::Left;
  Truncation truncation_ = Truncation::None;
  bool centered_ = true;
  bool wraps_ = false;
};

}  // namespace pelmo::ui
