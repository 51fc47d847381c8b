#include "media/console/engine_console.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// The one process-wide routing choice of the engine's texts.
std::atomic<EngineConsoleSink> g_sink{nullptr};

}  // namespace

EngineConsoleSink engine_console_set_sink(EngineConsoleSink sink) { return g_sink.exchange(sink); }

void engine_print(std::string_view text) {
  if (EngineConsoleSink sink = g_sink.load()) {
    sink(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void engine_printf(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buf) {
    engine_print(std::string_view(buf, static_cast<size_t>(n)));
    return;
  }
  // A longer text: format again into a buffer of its size.
  std::string text(static_cast<size_t>(n), '\0');
  va_start(ap, format);
  std::vsnprintf(text.data(), text.size() + 1, format, ap);
  va_end(ap);
  engine_print(text);
}
