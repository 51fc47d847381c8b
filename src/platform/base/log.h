// One-line console logging for the platform and application layers.
// Engine code (media, processing) prints its own diagnostics on standard output.
#pragma once

#include <string_view>

namespace pelmo {

// Writes `line` and a line end to standard error as one write, so lines from
// several threads never interleave.
void log_line(std::string_view line);

}  // namespace pelmo
