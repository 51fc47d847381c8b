// A block of work on a thread of its own, started at once and never queued behind
// other work: the playback loops (frame cache, mixing buffer, output mixer, device
// listener) run for as long as a file plays and must not wait for pool threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pelmo {

class Worker {
 public:
  // The block receives the worker so it can poll stop_requested().
  using Block = std::function<void(const Worker&)>;

  Worker() = default;
  ~Worker();  // requests stop and joins
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Starts `block` on a new thread. A worker that is still running is stopped and
  // joined first. An exception thrown by the block is caught and logged on one line,
  // and the worker ends.
  void start(Block block);

  void request_stop();
  bool stop_requested() const { return stop_.load(std::memory_order_acquire); }
  // For the block: sleeps `d`, or less when a stop is requested meanwhile, so a nap never
  // delays the caller of stop(). True when a stop was requested.
  bool nap(std::chrono::steady_clock::duration d) const;

  // True from start() until the block has returned.
  bool running() const { return running_.load(std::memory_order_acquire); }

  // Waits without a time limit for the block to return. Safe to call when idle.
  void join();

  // request_stop() then join().
  void stop() {
    request_stop();
    join();
  }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  mutable std::mutex nap_mutex_;
  mutable std::condition_variable nap_wake_;
};

}  // namespace pelmo
