/*
 * Posting and draining share one deque guarded by a mutex. Each block, like the wakeup function,
 * is called after the mutex is released, so it may post again without deadlock.
 */
#include "platform/base/main_queue.h"

#include <deque>
#include <mutex>
#include <utility>

namespace pelmo {
namespace {

struct MainQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> blocks;
  std::function<void()> wakeup;
};

MainQueue& main_queue() {
  static MainQueue q;
  return q;
}

}  // namespace

void post_to_main(std::function<void()> fn) {
  MainQueue& q = main_queue();
  std::function<void()> wakeup;
  {
    std::lock_guard lock(q.mutex);
    q.blocks.push_back(std::move(fn));
    // Copied under the lock, so a concurrent set_main_queue_wakeup() cannot replace the function
    // while it is being called.
    wakeup = q.wakeup;
  }
  if (wakeup) wakeup();
}

std::size_t drain_main_queue() {
  MainQueue& q = main_queue();
  std::size_t ran = 0;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(q.mutex);
      if (q.blocks.empty()) return ran;
      fn = std::move(q.blocks.front());
      q.blocks.pop_front();
    }
    if (fn) fn();
    ++ran;
  }
}

void set_main_queue_wakeup(std::function<void()> wakeup) {
  MainQueue& q = main_queue();
  std::lock_guard lock(q.mutex);
  q.wakeup = std::move(wakeup);
}

}  // namespace pelmo
