#include "platform/base/thread_cpu_wait.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

double thread_cpu_wait_seconds() {
  // The scheduler's statistics of this thread: time on a processor, time waiting in a run
  // queue, timeslices, in nanoseconds.
  const int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[96];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  unsigned long long ran = 0, waited = 0;
  if (std::sscanf(text, "%llu %llu", &ran, &waited) != 2) return 0;
  return static_cast<double>(waited) * 1e-9;
}
