// Small rules every control follows: the "ERREUR : " refusal line, modifier flags as
// reports pass them, Option- and Command-clicks, and rounding for display.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/events.h"

namespace pelmo::toolkit {

// printf-style formatting into a string ("%f", "%ld", "%@" is not understood: pass
// strings with "%s" and .c_str()).
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A refused value: logs "ERREUR : <class_name> : <detail>" on the console. The widget
// keeps its state; nothing is clamped.
void log_refusal(std::string_view class_name, std::string_view detail);

// A console line as given.
void log_console(std::string_view line);

// Modifier flags as reports pass them: device-independent bits only.
inline std::uint64_t report_modifiers(std::uint64_t flags) {
  return flags & ui::kDeviceIndependentFlags;
}
// Option-click: back to the default value.
inline bool is_option_click(std::uint64_t flags) { return (flags & ui::kModOption) != 0; }
// Command-click: to the next value, where a control has steps.
inline bool is_command_click(std::uint64_t flags) { return (flags & ui::kModCommand) != 0; }

// The name a screen reader gives a control from its tooltip: the tooltip up to its first
// " / ", which starts the account of the modifier clicks ("Prev frame / Shift : ...").
std::string name_from_tooltip(std::string_view tooltip);

// Layout values rounded for display: halves go away from zero (2.5 -> 3, -2.5 -> -3).
inline double round_half_away(double v) { return std::round(v); }
inline long lround_half_away(double v) { return std::lround(v); }

}  // namespace pelmo::toolkit
