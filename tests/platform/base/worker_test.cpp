#include "platform/base/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace pelmo {
namespace {

TEST(Worker, RunsUntilStopRequested) {
  std::atomic<int> loops{0};
  Worker w;
  w.start([&](const Worker& self) {
    while (!self.stop_requested()) {
      loops.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  while (loops.load() < 3) std::this_thread::yield();
  EXPECT_TRUE(w.running());
  w.stop();
  EXPECT_FALSE(w.running());
  const int after = loops.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(loops.load(), after);
}

// A block napping for long is woken by the stop: the caller of stop() does not wait out the
// nap. A nap with no stop lasts its time, and a worker started again naps again.
TEST(Worker, AStopEndsANap) {
  Worker w;
  for (int round = 0; round < 2; ++round) {
    std::atomic<int> naps{0};
    std::atomic<bool> woken{false};
    w.start([&](const Worker& self) {
      naps += !self.nap(std::chrono::milliseconds(1));
      woken = self.nap(std::chrono::hours(1));
    });
    while (w.running() && naps.load() == 0) std::this_thread::yield();
    const auto before = std::chrono::steady_clock::now();
    w.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30)) << round;
    EXPECT_EQ(naps.load(), 1) << round;
    EXPECT_TRUE(woken.load()) << round;
  }
}

TEST(Worker, ExceptionEndsTheWorkerQuietly) {
  Worker w;
  w.start([](const Worker&) { throw std::runtime_error("decoder failed"); });
  w.join();
  EXPECT_FALSE(w.running());
  // The same worker can be started again.
  std::atomic<bool> ran{false};
  w.start([&](const Worker&) { ran = true; });
  w.join();
  EXPECT_TRUE(ran.load());
}

TEST(Worker, RestartClearsTheStopRequest) {
  Worker w;
  w.start([](const Worker& self) {
    while (!self.stop_requested()) std::this_thread::yield();
  });
  w.stop();
  std::atomic<bool> saw_stop{true};
  w.start([&](const Worker& self) { saw_stop = self.stop_requested(); });
  w.join();
  EXPECT_FALSE(saw_stop.load());
}

}  // namespace
}  // namespace pelmo
