// The time a thread waited for a processor: two threads kept busy on one processor wait
// for it in turns, a thread that sleeps does not.
#include "platform/base/thread_cpu_wait.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <thread>

namespace {

double busy_for(double seconds) {
  const double from = thread_cpu_wait_seconds();
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
  }
  return thread_cpu_wait_seconds() - from;
}

TEST(ThreadCpuWait, TwoBusyThreadsOnOneProcessorWaitInTurnsASleeperDoesNot) {
  if (thread_cpu_wait_seconds() == 0) GTEST_SKIP() << "the system keeps no scheduler statistics";
  const double slept_from = thread_cpu_wait_seconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Waking takes a moment on a busy machine, never the sleep itself.
  EXPECT_LT(thread_cpu_wait_seconds() - slept_from, 0.1);

  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  double waited[2] = {0, 0};
  std::thread other([&] {
    sched_setaffinity(0, sizeof one, &one);
    waited[1] = busy_for(0.4);
  });
  sched_setaffinity(0, sizeof one, &one);
  waited[0] = busy_for(0.4);
  other.join();
  // Sharing one processor, each waited for the other's turns: together at least a good part
  // of the time they ran side by side.
  EXPECT_GT(waited[0] + waited[1], 0.15) << waited[0] << " s and " << waited[1] << " s";
}

}  // namespace
