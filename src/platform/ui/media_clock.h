// The media clock: steady seconds from an arbitrary origin, as the Space tap and the
// layer animations read it. Tests can fix its value.
#pragma once

#include <optional>

namespace pelmo::ui {

double media_time_now();

// A value makes media_time_now() answer it until cleared with std::nullopt.
void set_media_time_override(std::optional<double> seconds);

}  // namespace pelmo::ui
