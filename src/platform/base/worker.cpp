#include "platform/base/worker.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/base/log.h"

namespace pelmo {

Worker::~Worker() {
  stop();
  {
    std::lock_guard lock(hand_mutex_);
    quit_ = true;
    block_ = nullptr;
  }
  handed_.notify_all();
  if (!thread_.joinable()) return;
  // A block that destroys its own worker: the thread cannot join itself.
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
}

void Worker::start(Block block) {
  stop();
  std::lock_guard lock(hand_mutex_);
  stop_.store(false, std::memory_order_release);
  block_ = std::move(block);
  running_.store(true, std::memory_order_release);
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  handed_.notify_all();
}

void Worker::run() {
  std::unique_lock lock(hand_mutex_);
  for (;;) {
    handed_.wait(lock, [this] { return block_ || quit_; });
    if (quit_) return;
    Block block = std::exchange(block_, nullptr);
    lock.unlock();
    try {
      block(*this);
    } catch (const std::exception& e) {
      log_line(std::string("ERROR : worker ended by exception : ") + e.what());
    } catch (...) {
      log_line("ERROR : worker ended by unknown exception");
    }
    // What the block holds goes before a join() returns.
    block = nullptr;
    lock.lock();
    if (!block_) {
      running_.store(false, std::memory_order_release);
      returned_.notify_all();
    }
  }
}

void Worker::request_stop() {
  {
    // Under the lock, so a block about to nap cannot miss the request.
    std::lock_guard lock(nap_mutex_);
    stop_.store(true, std::memory_order_release);
  }
  nap_wake_.notify_all();
}

bool Worker::nap(std::chrono::steady_clock::duration d) const {
  std::unique_lock lock(nap_mutex_);
  return nap_wake_.wait_for(lock, d, [this] { return stop_requested(); });
}

void Worker::join() {
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) return;
  std::unique_lock lock(hand_mutex_);
  returned_.wait(lock, [this] { return !running_.load(std::memory_order_acquire); });
}

}  // namespace pelmo
