/*
 * Keeps pending calls in a map sorted by deadline; one thread, started on first use, sleeps until
 * the earliest is due and hands it to post_to_main. Adding a call or quitting wakes that thread,
 * and mutex_ guards the map, the sequence number and quit_.
 */
#include "platform/base/delayed_main_call.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/base/main_queue.h"

namespace pelmo {
namespace {

using Clock = std::chrono::steady_clock;

// Deadlines in order; equal deadlines keep the order of their requests (the sequence
// number breaks ties).
class DelayedCalls {
 public:
  DelayedCalls() : thread_([this] { run(); }) {}

  // Calls still pending here are dropped, since run() tests quit_ before it looks at the map.
  ~DelayedCalls() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void add(Clock::time_point due, std::function<void()> fn) {
    {
      std::lock_guard lock(mutex_);
      calls_.emplace(Key{due, next_sequence_++}, std::move(fn));
    }
    changed_.notify_all();
  }

 private:
  struct Key {
    Clock::time_point due;
    std::uint64_t sequence;
    bool operator<(const Key& o) const { return due != o.due ? due < o.due : sequence < o.sequence; }
  };

  void run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (calls_.empty()) {
        changed_.wait(lock);
        continue;
      }
      auto first = calls_.begin();
      if (Clock::now() < first->first.due) {
        // An added call also ends this wait, so the loop picks the first entry afresh: a 1 s call
        // added during a 5 s wait goes first.
        changed_.wait_until(lock, first->first.due);
        continue;
      }
      std::function<void()> fn = std::move(first->second);
      calls_.erase(first);
      // The entry has left the map by now, so add() may change the map while the call is posted.
      lock.unlock();
      post_to_main(std::move(fn));
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Key, std::function<void()>> calls_;
  std::uint64_t next_sequence_ = 0;
  bool quit_ = false;
  std::thread thread_;  // last: started once the members above exist
};

DelayedCalls& delayed_calls() {
  static DelayedCalls calls;
  return calls;
}

}  // namespace

void post_to_main_after(double seconds, std::function<void()> fn) {
  // The negated test also turns NaN into 0, as NaN compares false with everything.
  if (!(seconds > 0)) seconds = 0;
  if (seconds > 1e9) seconds = 1e9;  // about 30 years: keeps the clock arithmetic in range
  auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  delayed_calls().add(Clock::now() + delay, std::move(fn));
}

}  // namespace pelmo
