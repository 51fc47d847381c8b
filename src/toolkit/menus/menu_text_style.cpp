/*
 * Builds the style afresh on each call but makes the font only on the first, since the static
 * keeps it for later calls.
 */
#include "toolkit/menus/menu_text_style.h"

namespace pelmo::toolkit {

ui::TextStyle menu_text_style() {
  static const ui::Font font = ui::Font::named_logged("Roboto-Regular", 14, false)
                                   .value_or(ui::Font::system(14));
  ui::TextStyle style;
  style.font = font;
  style.color = {1, 1, 1, 1};
  style.alignment = ui::TextAlignment::Center;
  style.truncation = ui::Truncation::Tail;
  return style;
}

}  // namespace pelmo::toolkit
