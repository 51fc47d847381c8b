// Fonts of the bundle by name ("Roboto-Regular", "Roboto-Italic", "Roboto-LightItalic",
// "Roboto-Bold": the file names under resources/fonts), and text measuring. Sizes are
// in points, one point being one unit of view coordinates.
#pragma once

#include <QFont>

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/geometry.h"

namespace pelmo::ui {

// Registers every font file of resources/fonts with Qt. Repeated calls do nothing.
void load_bundle_fonts();

// The font of that name and size, or nothing when the bundle has no such font.
std::optional<QFont> bundle_font(std::string_view name, double size);

// bundle_font(), logging "Can't create font : NAME (for size : SIZE)" when it fails.
// Some widgets word that line without its closing parenthesis: `closing_paren` false.
std::optional<QFont> bundle_font_logged(std::string_view name, double size,
                                        bool closing_paren = true);

// A font for text whose named font is missing: the application's default at that size.
QFont default_font(double size);

// Height of one line of text in the font (ascent + descent).
double text_line_height(const QFont& font);

// Size of the text on one line per "\n" line, without wrapping.
Size text_size(std::string_view text, const QFont& font);

// Height of the text wrapped at word boundaries inside `width`.
double text_height_for_width(std::string_view text, const QFont& font, double width);

}  // namespace pelmo::ui
