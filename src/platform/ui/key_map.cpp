/*
 * Translates Qt keyboard events into the program's key codes, characters and modifier bits. A code
 * is looked up in stages: the keypad table when the key comes from the keypad, then the range of
 * letters, then a switch over digits, symbols and named keys. The functions keep no state, so they
 * can be called in any order.
 */
#include "platform/ui/key_map.h"

#include "platform/ui/events.h"

namespace pelmo::ui {
namespace {

// An empty answer here is not final: the caller goes on to the main table. A keypad 5 gives
// kKeypad5, while a keypad Home is not listed and ends as kHome.
std::optional<std::uint16_t> keypad_code(int qt_key) {
  switch (qt_key) {
    case Qt::Key_0: return key::kKeypad0;
    case Qt::Key_1: return key::kKeypad1;
    case Qt::Key_2: return key::kKeypad2;
    case Qt::Key_3: return key::kKeypad3;
    case Qt::Key_4: return key::kKeypad4;
    case Qt::Key_5: return key::kKeypad5;
    case Qt::Key_6: return key::kKeypad6;
    case Qt::Key_7: return key::kKeypad7;
    case Qt::Key_8: return key::kKeypad8;
    case Qt::Key_9: return key::kKeypad9;
    // Both characters name the one decimal key, which carries a period or a comma depending on the
    // layout.
    case Qt::Key_Period:
    case Qt::Key_Comma: return key::kKeypadDecimal;
    case Qt::Key_Asterisk: return key::kKeypadMultiply;
    case Qt::Key_Plus: return key::kKeypadPlus;
    case Qt::Key_Minus: return key::kKeypadMinus;
    case Qt::Key_Slash: return key::kKeypadDivide;
    case Qt::Key_Equal: return key::kKeypadEquals;
    case Qt::Key_Enter: return key::kKeypadEnter;
    case Qt::Key_Clear: return key::kKeypadClear;
    default: return std::nullopt;  // arrows, Home... of the keypad: as the main keys
  }
}

}  // namespace

std::optional<std::uint16_t> key_code_for_qt_key(int qt_key, bool keypad) {
  // The keypad table must come first, because Qt gives keypad and main keys the same codes: Key_1
  // with `keypad` set gives kKeypad1 here and would give k1 further down.
  if (keypad)
    if (auto code = keypad_code(qt_key)) return code;
  // Indexed by the distance from Key_A, so the entries must stay in alphabetical order: Key_C is
  // Key_A + 2 and picks kC. The program's own codes need not be consecutive.
  static constexpr std::uint16_t kLetters[26] = {
      key::kA, key::kB, key::kC, key::kD, key::kE, key::kF, key::kG, key::kH, key::kI,
      key::kJ, key::kK, key::kL, key::kM, key::kN, key::kO, key::kP, key::kQ, key::kR,
      key::kS, key::kT, key::kU, key::kV, key::kW, key::kX, key::kY, key::kZ};
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return kLetters[qt_key - Qt::Key_A];
  switch (qt_key) {
    // digits and the symbols Shift gives on their keys
    case Qt::Key_1: case Qt::Key_Exclam: return key::k1;
    // The pairs follow the US layout: Shift+2 arrives as Key_At and still gives k2, wherever the
    // layout puts that character.
    case Qt::Key_2: case Qt::Key_At: return key::k2;
    case Qt::Key_3: case Qt::Key_NumberSign: return key::k3;
    case Qt::Key_4: case Qt::Key_Dollar: return key::k4;
    case Qt::Key_5: case Qt::Key_Percent: return key::k5;
    case Qt::Key_6: case Qt::Key_AsciiCircum: return key::k6;
    case Qt::Key_7: case Qt::Key_Ampersand: return key::k7;
    case Qt::Key_8: case Qt::Key_Asterisk: return key::k8;
    case Qt::Key_9: case Qt::Key_ParenLeft: return key::k9;
    case Qt::Key_0: case Qt::Key_ParenRight: return key::k0;
    // the zoom keys, named by the characters the shortcut tables show
    case Qt::Key_Plus: return key::kPlus;
    // Minus and underscore are not folded together like the pairs below, nor are plus and equal.
    // Each of the four keeps its own code, so Shift on such a key can change the answer.
    case Qt::Key_Minus: return key::kMinus;
    case Qt::Key_Equal: return key::kEqual;
    case Qt::Key_Underscore: return key::kAnsiMinus;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return key::kLeftBracket;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return key::kRightBracket;
    case Qt::Key_Backslash: case Qt::Key_Bar: return key::kBackslash;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return key::kSemicolon;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return key::kQuote;
    case Qt::Key_Comma: case Qt::Key_Less: return key::kComma;
    case Qt::Key_Period: case Qt::Key_Greater: return key::kPeriod;
    case Qt::Key_Slash: case Qt::Key_Question: return key::kSlash;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return key::kGrave;
    // named keys
    case Qt::Key_Return: return key::kReturn;
    // Enter gives the keypad code even when `keypad` is false; Return stays a separate key.
    case Qt::Key_Enter: return key::kKeypadEnter;
    // Qt reports Shift+Tab as Key_Backtab. Both give one code, and Shift is told by the modifier
    // flags.
    case Qt::Key_Tab: case Qt::Key_Backtab: return key::kTab;
    case Qt::Key_Space: return key::kSpace;
    case Qt::Key_Backspace: return key::kBackspace;
    case Qt::Key_Escape: return key::kEscape;
    case Qt::Key_Delete: return key::kForwardDelete;
    case Qt::Key_Insert: case Qt::Key_Help: return key::kHelp;
    case Qt::Key_Home: return key::kHome;
    case Qt::Key_End: return key::kEnd;
    case Qt::Key_PageUp: return key::kPageUp;
    case Qt::Key_PageDown: return key::kPageDown;
    case Qt::Key_Left: return key::kLeft;
    case Qt::Key_Right: return key::kRight;
    case Qt::Key_Up: return key::kUp;
    case Qt::Key_Down: return key::kDown;
    case Qt::Key_Clear: return key::kKeypadClear;
    case Qt::Key_F1: return key::kF1;
    case Qt::Key_F2: return key::kF2;
    case Qt::Key_F3: return key::kF3;
    case Qt::Key_F4: return key::kF4;
    case Qt::Key_F5: return key::kF5;
    case Qt::Key_F6: return key::kF6;
    case Qt::Key_F7: return key::kF7;
    case Qt::Key_F8: return key::kF8;
    case Qt::Key_F9: return key::kF9;
    case Qt::Key_F10: return key::kF10;
    case Qt::Key_F11: return key::kF11;
    case Qt::Key_F12: return key::kF12;
    case Qt::Key_F13: return key::kF13;
    case Qt::Key_F14: return key::kF14;
    case Qt::Key_F15: return key::kF15;
    case Qt::Key_F17: return key::kF17;
    // modifier keys alone change flags, they type nothing
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Meta: case Qt::Key_Alt:
    case Qt::Key_AltGr: case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_Super_L:
    case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
      return std::nullopt;
    default: return key::kUnknown;
  }
}

// The key alone decides the listed cases, and Qt's text for them is ignored. Backspace gives 0x7f
// rather than 0x08, and Shift+Tab gives 0x19, so its character differs from that of Tab.
std::string key_characters(int qt_key, const QString& qt_text) {
  switch (qt_key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return "\r";
    case Qt::Key_Tab: return "\t";
    case Qt::Key_Backtab: return "\x19";
    case Qt::Key_Backspace: return "\x7f";
    default: break;
  }
  // The text goes on as UTF-8; a key without text gives an empty string.
  return qt_text.toStdString();
}

// Bits add up: Shift with Ctrl gives 0x20000 | 0x100000 = 0x120000. Other Qt modifiers, such as
// KeypadModifier, are dropped, so the keypad state has to reach key_code_for_qt_key() by its own
// argument.
std::uint64_t modifier_flags_from_qt(Qt::KeyboardModifiers m) {
  std::uint64_t flags = 0;
  if (m & Qt::ShiftModifier) flags |= kModShift;
  if (m & Qt::MetaModifier) flags |= kModControl;
  if (m & Qt::AltModifier) flags |= kModOption;
  if (m & Qt::ControlModifier) flags |= kModCommand;
  return flags;
}

}  // namespace pelmo::ui
