// A font as the program names it: a font of the bundle ("Roboto-Regular",
// "Roboto-Italic", "Roboto-LightItalic", "Roboto-Bold") or the application's default
// font, at a size in points. Measures text for layout; a DrawContext draws with it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/text_style.h"

namespace pelmo::ui {

class Font {
 public:
  // The application's default font at 13 points.
  Font();

  // The bundle's font of that name and size, or nothing (no such font, size <= 0).
  static std::optional<Font> named(std::string_view name, double size);
  // named(), logging "Can't create font : NAME (for size : SIZE)" when it fails; some
  // widgets word that line without its closing parenthesis: `closing_paren` false.
  static std::optional<Font> named_logged(std::string_view name, double size,
                                          bool closing_paren = true);
  // The application's default font at that size.
  static Font system(double size);

  // The bundle name ("" for the default font) and the size in points.
  const std::string& name() const { return name_; }
  double size() const { return size_; }

  double ascent() const;
  double descent() const;
  double line_height() const;  // ascent + descent
  // Width of one line of text.
  double text_width(std::string_view text) const;
  // Size of the text, one line per "\n" line, without wrapping.
  Size text_size(std::string_view text) const;
  // Height of the text wrapped at word boundaries inside `width`.
  double height_for_width(std::string_view text, double width) const;
  // The text's lines wrapped inside `width`: broken at "\n", then between words, and
  // inside a word (a long path) only where it is wider than `width` alone.
  std::vector<std::string> wrapped_lines(std::string_view text, double width) const;
  // One line of text cut to fit `width` with an ellipsis where `mode` says (None: as
  // given).
  std::string truncated(std::string_view text, double width, Truncation mode) const;

  // The toolkit's native font object; for the window-system layer only.
  struct Native;
  const Native& native() const { return *native_; }
  static Font from_native(const Native& native, std::string name, double size);

 private:
  struct PrivateTag {};
  explicit Font(PrivateTag) {}
  std::string name_;
  double size_ = 13;
  std::shared_ptr<const Native> native_;
};

}  // namespace pelmo::ui
