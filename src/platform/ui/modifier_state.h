// The modifier keys held now, in the program's modifier bits (events.h): for reports
// that are sent without an event, such as the repeats of a held button.
#pragma once

#include <cstdint>

namespace pelmo::ui {

std::uint64_t current_modifier_flags();

// The modifiers held when a key went down, as the application last saw it go down (or as
// a shortcut candidate) in any of its windows. A key's release takes them as well: the
// window system reports in a release only the modifiers still held then, and those are
// often let go first (typed chords, and any user's quick Shift+I). Forgotten when the
// application stops being active. track_modifier_keys() starts the watch (the application
// start does it once).
void track_modifier_keys();
std::uint64_t modifiers_at_press(int qt_key);

}  // namespace pelmo::ui
