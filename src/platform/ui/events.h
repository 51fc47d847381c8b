// Input events as the program's views receive them: positions in the view's own
// coordinates (and in window coordinates, y up), modifier flags in the program's bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace pelmo::ui {

// Modifier flags; reports pass them masked with kDeviceIndependentFlags.
inline constexpr std::uint64_t kModShift = 0x20000;
inline constexpr std::uint64_t kModControl = 0x40000;   // the Meta key
inline constexpr std::uint64_t kModOption = 0x80000;    // the Alt key
inline constexpr std::uint64_t kModCommand = 0x100000;  // the Ctrl key
inline constexpr std::uint64_t kDeviceIndependentFlags = 0xFFFF0000;

enum class MouseButton { Left, Right, Other };

struct MouseEvent {
  MouseButton button = MouseButton::Left;
  Point location;            // in the receiving view's coordinates
  Point location_in_window;  // window coordinates, origin bottom-left, y up
  int click_count = 1;       // 2 on both presses' second press and its release
  std::uint64_t modifiers = 0;
};

enum class ScrollPhase { None, Began, Changed, Ended };

struct ScrollEvent {
  Point location;
  Point location_in_window;
  double delta_x = 0;            // lines: one wheel notch is 1
  double delta_y = 0;
  double scrolling_delta_x = 0;  // points (trackpads), or lines for a wheel
  double scrolling_delta_y = 0;
  ScrollPhase phase = ScrollPhase::None;  // None for a wheel and for momentum scrolling
  bool momentum = false;                  // inertia after a trackpad gesture
  std::uint64_t modifiers = 0;
};

struct MagnifyEvent {
  Point location;
  Point location_in_window;
  double magnification = 0;  // relative change, 0.1 = 10 % larger
  std::uint64_t modifiers = 0;
};

struct KeyEvent {
  std::uint16_t key_code = 0;  // the program's key code (key_codes.h)
  std::uint64_t modifiers = 0;  // device-independent flags only
  bool is_repeat = false;       // an automatic repeat of a held key
  // The characters the key types, UTF-8, as the keyboard layout and Shift give them
  // ("A" for Shift+A); "\r" for Return and Enter, "\t" for Tab, "\x7f" for Backspace,
  // empty for keys that type nothing (arrows, Home, function keys).
  std::string text;
  // When the window system says the key went down or up, in its milliseconds (the X
  // server's time, a 32-bit count that wraps); 0 when the event carries no time.
  std::uint64_t timestamp_ms = 0;
};

// A drag of files over a view: where it is and the files' paths in pasteboard order.
struct FileDrag {
  Point location_in_window;  // window coordinates, origin bottom-left, y up
  std::vector<std::string> paths;
};

}  // namespace pelmo::ui
