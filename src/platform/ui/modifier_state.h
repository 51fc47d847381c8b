// The modifier keys held now, in the program's modifier bits (events.h): for reports
// that are sent without an event, such as the repeats of a held button.
#pragma once

#include <cstdint>

namespace pelmo::ui {

std::uint64_t current_modifier_flags();

}  // namespace pelmo::ui
