// printf-style one-line logging for the sound source classes.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/base/log.h"

// Formats into a 512-byte stack buffer and passes one line to the logger: longer text is cut at
// 511 characters, a formatting error gives an empty line and trailing newlines go.
__attribute__((format(printf, 1, 2))) inline void audio_src_log(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  const int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::string_view line(buf, n < 0 ? 0 : (static_cast<size_t>(n) < sizeof buf ? n : sizeof buf - 1));
  while (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  pelmo::log_line(line);
}
