// The keyboard as the X server sees it, for what Qt's key events leave unsure.
#pragma once

#include <cstdint>
#include <optional>

namespace pelmo::ui {

// Whether the key of an X key code (a key event's native scan code) is down on the X
// server now; nothing when the application does not run on X11.
std::optional<bool> x11_key_is_down(std::uint32_t key_code);

}  // namespace pelmo::ui
