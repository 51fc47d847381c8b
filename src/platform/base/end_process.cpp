#include "platform/base/end_process.h"

#include <unistd.h>

#include <cstdio>

namespace pelmo {

void end_process_now(int code) {
  // Not fflush(nullptr): it takes the lock of every open stream, and a read stuck in fread
  // holds its file's.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(code);
}

}  // namespace pelmo
