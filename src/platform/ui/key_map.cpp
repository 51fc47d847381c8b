#include "platform/ui/key_map.h"

#include "platform/ui/events.h"

namespace pelmo::ui {

std::optional<std::uint16_t> key_code_for_qt_key(int qt_key, bool keypad) {
  switch (qt_key) {
    case Qt::Key_Left: return key::kLeft;
    case Qt::Key_Right: return key::kRight;
    case Qt::Key_Up: return key::kUp;
    case Qt::Key_Down: return key::kDown;
    case Qt::Key_Home: return key::kHome;
    case Qt::Key_End: return key::kEnd;
    case Qt::Key_Escape: return key::kEscape;
    case Qt::Key_Space: return key::kSpace;
    case Qt::Key_J: return key::kJ;
    case Qt::Key_K: return key::kK;
    case Qt::Key_L: return key::kL;
    case Qt::Key_I: return key::kI;
    case Qt::Key_O: return key::kO;
    case Qt::Key_Z: return key::kZ;
    case Qt::Key_Plus: return keypad ? key::kKeypadPlus : key::kPlus;
    case Qt::Key_Minus: return keypad ? key::kKeypadMinus : key::kMinus;
    default: return std::nullopt;
  }
}

std::uint64_t modifier_flags_from_qt(Qt::KeyboardModifiers m) {
  std::uint64_t flags = 0;
  if (m & Qt::ShiftModifier) flags |= kModShift;
  if (m & Qt::MetaModifier) flags |= kModControl;
  if (m & Qt::AltModifier) flags |= kModOption;
  if (m & Qt::ControlModifier) flags |= kModCommand;
  return flags;
}

}  // namespace pelmo::ui
