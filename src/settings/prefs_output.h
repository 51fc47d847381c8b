// Where the preferences code reports: fallback messages of the file reader go to
// standard output as printed (some without a line end, so the next output continues
// the line); everything else is one console log line (pelmo::log_line).
#pragma once

#include <string_view>

void prefs_print(std::string_view text);
