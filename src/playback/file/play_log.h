// printf-style lines for the playback classes, written through the platform's log.
#pragma once

namespace pelmo {

void play_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pelmo
