// The program's key codes: the platform key numbers its tables use, which name keys by
// their position on an ANSI keyboard. Letters, digits and symbols are found by the
// character they carry (so Shift+1 is the "1" key); "Z", "+" and "-" are the player's
// zoom keys and keep the positions 13, 44 and 24 its shortcut tables name them by. "="
// shares 44 with "+" (they are one key on most layouts, and users press it for "+");
// the characters those positions carry on an ANSI keyboard ("W", "/") move to free
// numbers, so no other key zooms.
#pragma once

#include <cstdint>

namespace pelmo::ui::key {

inline constexpr std::uint16_t kA = 0;
inline constexpr std::uint16_t kS = 1;
inline constexpr std::uint16_t kD = 2;
inline constexpr std::uint16_t kF = 3;
inline constexpr std::uint16_t kH = 4;
inline constexpr std::uint16_t kG = 5;
inline constexpr std::uint16_t kW = 6;  // 13 is "Z"
inline constexpr std::uint16_t kX = 7;
inline constexpr std::uint16_t kC = 8;
inline constexpr std::uint16_t kV = 9;
inline constexpr std::uint16_t kSlash = 10;  // 44 is "+" and "="
inline constexpr std::uint16_t kB = 11;
inline constexpr std::uint16_t kQ = 12;
inline constexpr std::uint16_t kZ = 13;  // zoom to fit
inline constexpr std::uint16_t kE = 14;
inline constexpr std::uint16_t kR = 15;
inline constexpr std::uint16_t kY = 16;
inline constexpr std::uint16_t kT = 17;
inline constexpr std::uint16_t k1 = 18;
inline constexpr std::uint16_t k2 = 19;
inline constexpr std::uint16_t k3 = 20;
inline constexpr std::uint16_t k4 = 21;
inline constexpr std::uint16_t k6 = 22;
inline constexpr std::uint16_t k5 = 23;
inline constexpr std::uint16_t kMinus = 24;  // zoom out
inline constexpr std::uint16_t k9 = 25;
inline constexpr std::uint16_t k7 = 26;
inline constexpr std::uint16_t kAnsiMinus = 27;  // "_" (the "-" character goes to 24)
inline constexpr std::uint16_t k8 = 28;
inline constexpr std::uint16_t k0 = 29;
inline constexpr std::uint16_t kRightBracket = 30;
inline constexpr std::uint16_t kO = 31;
inline constexpr std::uint16_t kU = 32;
inline constexpr std::uint16_t kLeftBracket = 33;
inline constexpr std::uint16_t kI = 34;
inline constexpr std::uint16_t kP = 35;
inline constexpr std::uint16_t kReturn = 36;
inline constexpr std::uint16_t kL = 37;
inline constexpr std::uint16_t kJ = 38;
inline constexpr std::uint16_t kQuote = 39;
inline constexpr std::uint16_t kK = 40;
inline constexpr std::uint16_t kSemicolon = 41;
inline constexpr std::uint16_t kBackslash = 42;
inline constexpr std::uint16_t kComma = 43;
inline constexpr std::uint16_t kPlus = 44;  // zoom in
inline constexpr std::uint16_t kEqual = 44;  // the "+" key unshifted: zoom in too
inline constexpr std::uint16_t kN = 45;
inline constexpr std::uint16_t kM = 46;
inline constexpr std::uint16_t kPeriod = 47;
inline constexpr std::uint16_t kTab = 48;
inline constexpr std::uint16_t kSpace = 49;
inline constexpr std::uint16_t kGrave = 50;
inline constexpr std::uint16_t kBackspace = 51;  // the platform's "Delete"
inline constexpr std::uint16_t kEscape = 53;
inline constexpr std::uint16_t kF17 = 64;
inline constexpr std::uint16_t kKeypadDecimal = 65;
inline constexpr std::uint16_t kKeypadMultiply = 67;
inline constexpr std::uint16_t kKeypadPlus = 69;
inline constexpr std::uint16_t kKeypadClear = 71;
inline constexpr std::uint16_t kKeypadDivide = 75;
inline constexpr std::uint16_t kKeypadEnter = 76;
inline constexpr std::uint16_t kKeypadMinus = 78;
inline constexpr std::uint16_t kKeypadEquals = 81;
inline constexpr std::uint16_t kKeypad0 = 82;
inline constexpr std::uint16_t kKeypad1 = 83;
inline constexpr std::uint16_t kKeypad2 = 84;
inline constexpr std::uint16_t kKeypad3 = 85;
inline constexpr std::uint16_t kKeypad4 = 86;
inline constexpr std::uint16_t kKeypad5 = 87;
inline constexpr std::uint16_t kKeypad6 = 88;
inline constexpr std::uint16_t kKeypad7 = 89;
inline constexpr std::uint16_t kKeypad8 = 91;
inline constexpr std::uint16_t kKeypad9 = 92;
inline constexpr std::uint16_t kF5 = 96;
inline constexpr std::uint16_t kF6 = 97;
inline constexpr std::uint16_t kF7 = 98;
inline constexpr std::uint16_t kF3 = 99;
inline constexpr std::uint16_t kF8 = 100;
inline constexpr std::uint16_t kF9 = 101;
inline constexpr std::uint16_t kF11 = 103;
inline constexpr std::uint16_t kF13 = 105;
inline constexpr std::uint16_t kF14 = 107;
inline constexpr std::uint16_t kF10 = 109;
inline constexpr std::uint16_t kF12 = 111;
inline constexpr std::uint16_t kF15 = 113;
inline constexpr std::uint16_t kHelp = 114;  // Insert
inline constexpr std::uint16_t kHome = 115;
inline constexpr std::uint16_t kPageUp = 116;
inline constexpr std::uint16_t kForwardDelete = 117;
inline constexpr std::uint16_t kF4 = 118;
inline constexpr std::uint16_t kEnd = 119;
inline constexpr std::uint16_t kF2 = 120;
inline constexpr std::uint16_t kPageDown = 121;
inline constexpr std::uint16_t kF1 = 122;
inline constexpr std::uint16_t kLeft = 123;
inline constexpr std::uint16_t kRight = 124;
inline constexpr std::uint16_t kDown = 125;
inline constexpr std::uint16_t kUp = 126;
// A key with no place in the table (media keys, keys of other layouts): it still
// reaches the first responder with its characters.
inline constexpr std::uint16_t kUnknown = 0xFFFF;

}  // namespace pelmo::ui::key
