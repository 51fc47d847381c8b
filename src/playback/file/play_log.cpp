/*
 * Formats a line into a small stack buffer and hands it to log_line; a line that does not fit is
 * formatted again into a string of the length the first pass reported.
 */
#include "playback/file/play_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/base/log.h"

namespace pelmo {

void play_log(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up `args`, so the second pass needs this copy, and each way out must
  // end it.
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    va_end(again);
    log_line(std::string_view(small, static_cast<size_t>(n)));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, again);
  va_end(again);
  big.resize(static_cast<size_t>(n));
  log_line(big);
}

}  // namespace pelmo
