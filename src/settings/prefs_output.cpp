/*
 * Writes the text by its length, so no terminating NUL is needed.
 */
#include "settings/prefs_output.h"

#include <cstdio>

void prefs_print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }
