// Inside the window-system layer: the Qt font behind a Font.
#pragma once

#include <QFont>

#include "platform/ui/font.h"

namespace pelmo::ui {

struct Font::Native {
  QFont font;
};

inline const QFont& qfont(const Font& font) { return font.native().font; }

// A font of the layer's own Qt code as a Font.
inline Font font_from_qt(const QFont& font) {
  return Font::from_native(Font::Native{font}, {}, font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF());
}

}  // namespace pelmo::ui
