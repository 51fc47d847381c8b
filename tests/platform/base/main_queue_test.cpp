/*
 * Checks that post_to_main queues blocks from any thread and that drain_main_queue runs them on
 * the caller's thread, returning how many ran. Every test starts with a drain because the queue is
 * shared by the process, and leftovers would upset the counts.
 */
#include "platform/base/main_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace pelmo {
namespace {

TEST(MainQueue, RunsBlocksInPostingOrder) {
  drain_main_queue();
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) post_to_main([&order, i] { order.push_back(i); });
  // A block posted while draining runs in the same drain, after the earlier ones.
  post_to_main([&] { post_to_main([&] { order.push_back(99); }); });
  // Five numbered blocks, the block that posts and the one it posts make 7.
  EXPECT_EQ(drain_main_queue(), 7u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 99}));
}

TEST(MainQueue, PostsFromOtherThreadsKeepEachThreadsOrder) {
  drain_main_queue();
  std::vector<std::pair<int, int>> seen;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) post_to_main([&seen, t, i] { seen.emplace_back(t, i); });
    });
  }
  // Once the threads have joined, all 400 blocks are queued, and only the drain below touches
  // seen, so it needs no lock.
  for (auto& th : threads) th.join();
  drain_main_queue();
  ASSERT_EQ(seen.size(), 400u);
  int last[4] = {-1, -1, -1, -1};
  for (auto [t, i] : seen) {
    EXPECT_EQ(i, last[t] + 1);
    last[t] = i;
  }
}

TEST(MainQueue, WakeupIsCalledForEachPost) {
  drain_main_queue();
  std::atomic<int> wakeups{0};
  set_main_queue_wakeup([&] { wakeups.fetch_add(1); });
  post_to_main([] {});
  post_to_main([] {});
  // Removes the callback while the counter it captures is still alive.
  set_main_queue_wakeup(nullptr);
  EXPECT_EQ(wakeups.load(), 2);
  EXPECT_EQ(drain_main_queue(), 2u);
}

}  // namespace
}  // namespace pelmo
