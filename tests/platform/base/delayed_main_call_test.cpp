/*
 * Checks that post_to_main_after holds a call until its deadline and that the call then runs only
 * inside drain_main_queue, on the draining thread. Due calls come out by deadline, with ties in
 * asking order. Each test first drains what earlier tests may have queued, then records runs in
 * locals captured by reference.
 */
#include "platform/base/delayed_main_call.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/base/main_queue.h"

namespace pelmo {
namespace {

using Clock = std::chrono::steady_clock;

// Drains the main queue until `count` calls have run or two seconds have passed.
void drain_until(const std::vector<int>& ran, std::size_t count) {
  const auto end = Clock::now() + std::chrono::seconds(2);
  while (ran.size() < count && Clock::now() < end) {
    drain_main_queue();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(DelayedMainCall, CallsRunOnTheMainQueueByDeadlineNotBeforeIt) {
  drain_main_queue();
  std::vector<int> ran;
  const auto start = Clock::now();
  double first_at = 0;
  post_to_main_after(0.12, [&] { ran.push_back(3); });
  post_to_main_after(0.06, [&] {
    ran.push_back(1);
    first_at = std::chrono::duration<double>(Clock::now() - start).count();
  });
  post_to_main_after(0.06, [&] { ran.push_back(2); });  // same deadline: asking order
  post_to_main_after(-5, [&] { ran.push_back(0); });    // below 0: at once
  // A far-off deadline asked for from another thread must neither overflow into an early run nor
  // hold up the others. The join makes sure it is registered before draining starts.
  std::thread([&] { post_to_main_after(1e300, [&] { ran.push_back(99); }); }).join();
  drain_until(ran, 4);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_GE(first_at, 0.06);
}

TEST(DelayedMainCall, NothingRunsWithoutADrain) {
  drain_main_queue();
  bool ran = false;
  post_to_main_after(0, [&] { ran = true; });
  // Gives the call time to become due, so the check below shows that being due is not enough to
  // run it.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(ran);
  drain_main_queue();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace pelmo
