// The modifier flags of a click report sent without an event (the repeats of a held
// image button). The window-system layer does not yet tell the flags held now: none.
#pragma once

#include <cstdint>

namespace pelmo::toolkit {

inline std::uint64_t current_modifier_flags() { return 0; }

}  // namespace pelmo::toolkit
