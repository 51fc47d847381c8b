// A block of work on a thread of its own, started at once and never queued behind
// other work: the playback loops (frame cache, mixing buffer, output mixer, device
// listener) run for as long as a file plays and must not wait for pool threads.
//
// The thread is made at the first start and kept until the worker goes away: each later
// start hands its block to it and wakes it. On a busy machine a new thread can wait a second
// or more for its first turn, where a woken one is run at once; and a thread given a
// priority (the sound's) keeps it from run to run.
//
// A block stuck in a read that hangs (a network share whose link stopped) is never waited
// for by a caller that must answer: its worker is let go (let_go), and goes with its thread
// once the block has returned, however late; the block must own what it still touches then.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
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
  ~Worker();  // requests stop, waits for the block, and ends the thread
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Runs `block` on the worker's thread. A block that is still running is stopped and
  // waited for first; a block that starts its own worker again is followed by the new one
  // once it returns. An exception thrown by the block is caught and logged on one line,
  // and the block ends.
  void start(Block block);

  void request_stop();
  bool stop_requested() const { return stop_.load(std::memory_order_acquire); }
  // For the block: sleeps `d`, or less when a stop is requested meanwhile, so a nap never
  // delays the caller of stop(). True when a stop was requested.
  bool nap(std::chrono::steady_clock::duration d) const;

  // True on the worker's own thread: inside its block, or after it in what the block held.
  bool is_own_thread() const { return thread_.joinable() && thread_.get_id() == std::this_thread::get_id(); }

  // True from start() until the block has returned.
  bool running() const { return running_.load(std::memory_order_acquire); }

  // Waits without a time limit for the block to return. Safe to call when idle; returns at
  // once when called by the block itself.
  void join();

  // Waits at most `d` for the block to return: true when it has (or none runs). False at
  // once when called by the block itself.
  bool join_for(std::chrono::steady_clock::duration d);

  // request_stop() then join().
  void stop() {
    request_stop();
    join();
  }

  // Asks the worker's block to stop and gives the worker up without waiting for it: an idle
  // worker goes at once; a block still running (in a read) keeps the worker, which goes with
  // its thread once the block returns. Whatever the block touches after its stop it must own
  // (the file and buffers through shared_ptr), and what it brings then must be dropped.
  static void let_go(std::unique_ptr<Worker> worker);

  // Blocks of any worker asked to stop that have not returned yet (a read that hangs, or a
  // step about to end): where it is not 0 at the program's end, something still reads and
  // must not see the program's objects destroyed under it.
  static std::size_t stopped_blocks_running();

 private:
  void run();  // the thread: each block handed to it, until the worker goes away

  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::mutex hand_mutex_;  // block_, quit_ and running_'s changes
  std::condition_variable handed_;
  std::condition_variable returned_;
  Block block_;
  bool quit_ = false;
  bool stop_counted_ = false;  // this block is one of stopped_blocks_running()
  bool let_go_ = false;        // owned by its thread: deleted once the block returns
  mutable std::mutex nap_mutex_;
  mutable std::condition_variable nap_wake_;
};

}  // namespace pelmo
