// The engine's console output (media, processing, playback diagnostics). Every text goes
// through one function: to standard output by default, exactly as printed (a few texts end
// without a line end, so the next one continues the line). The application may route the
// texts elsewhere and tests may capture them by installing a sink.
#pragma once

#include <string_view>

// Receives each text as printed; called from whatever thread printed it.
using EngineConsoleSink = void (*)(std::string_view text);

// Installs `sink` for every later text; null goes back to standard output. Returns the sink
// installed before.
EngineConsoleSink engine_console_set_sink(EngineConsoleSink sink);

void engine_print(std::string_view text);
// printf-style formatting, then engine_print.
void engine_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
