// Qt keys to the program's key codes (the platform key numbers its tables use) and Qt
// modifiers to the program's modifier bits. Letters, digits and symbols go by the
// character they carry (Qt key), so "+", "-" and "Z" work on any keyboard layout.
#pragma once

#include <QKeyEvent>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/key_codes.h"

namespace pelmo::ui {

// The program's code of a Qt key; `keypad` tells a key of the numeric keypad.
// Modifier keys alone answer nothing; other keys without a place answer key::kUnknown.
std::optional<std::uint16_t> key_code_for_qt_key(int qt_key, bool keypad);

// The characters of a key event as the program passes them (events.h): Qt's text,
// with Return, Enter, Tab and Backspace given their control characters.
std::string key_characters(int qt_key, const QString& qt_text);

// Shift 0x20000, Meta as Control 0x40000, Alt as Option 0x80000, Ctrl as Command
// 0x100000; nothing below 0x10000.
std::uint64_t modifier_flags_from_qt(Qt::KeyboardModifiers modifiers);

}  // namespace pelmo::ui
