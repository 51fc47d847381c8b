// Qt keys to the program's key codes (the platform key numbers its tables use) and Qt
// modifiers to the program's modifier bits. Letters and named keys go by Qt key, so
// "+", "-" and "Z" work on any keyboard layout.
#pragma once

#include <QKeyEvent>

#include <cstdint>
#include <optional>

namespace pelmo::ui {

// The program's codes for the keys it handles.
namespace key {
inline constexpr std::uint16_t kO = 31;
inline constexpr std::uint16_t kI = 34;
inline constexpr std::uint16_t kL = 37;
inline constexpr std::uint16_t kJ = 38;
inline constexpr std::uint16_t kK = 40;
inline constexpr std::uint16_t kZ = 13;          // zoom to fit
inline constexpr std::uint16_t kPlus = 44;       // zoom in
inline constexpr std::uint16_t kMinus = 24;      // zoom out
inline constexpr std::uint16_t kKeypadPlus = 69;
inline constexpr std::uint16_t kKeypadMinus = 78;
inline constexpr std::uint16_t kSpace = 49;
inline constexpr std::uint16_t kEscape = 53;
inline constexpr std::uint16_t kHome = 115;
inline constexpr std::uint16_t kEnd = 119;
inline constexpr std::uint16_t kLeft = 123;
inline constexpr std::uint16_t kRight = 124;
inline constexpr std::uint16_t kDown = 125;
inline constexpr std::uint16_t kUp = 126;
}  // namespace key

// The program's code of a Qt key, or nothing for a key the program does not handle.
// `keypad` tells a key of the numeric keypad.
std::optional<std::uint16_t> key_code_for_qt_key(int qt_key, bool keypad);

// Shift 0x20000, Meta as Control 0x40000, Alt as Option 0x80000, Ctrl as Command
// 0x100000; nothing below 0x10000.
std::uint64_t modifier_flags_from_qt(Qt::KeyboardModifiers modifiers);

}  // namespace pelmo::ui
