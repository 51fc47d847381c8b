#include "platform/base/worker.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/base/log.h"

namespace pelmo {
namespace {

// The process-wide count behind stopped_blocks_running().
std::atomic<std::size_t> g_stopped_blocks_running{0};

}  // namespace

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
    if (stop_counted_) {
      stop_counted_ = false;
      g_stopped_blocks_running.fetch_sub(1, std::memory_order_acq_rel);
    }
    if (!block_) {
      running_.store(false, std::memory_order_release);
      returned_.notify_all();
      if (let_go_) {
        // Nobody owns the worker any more: it goes with its thread, which touches nothing
        // of it after this.
        thread_.detach();
        lock.unlock();
        delete this;
        return;
      }
    }
  }
}

void Worker::let_go(std::unique_ptr<Worker> worker) {
  if (!worker) return;
  worker->request_stop();
  {
    std::lock_guard lock(worker->hand_mutex_);
    if (worker->running_.load(std::memory_order_acquire)) {
      worker->let_go_ = true;
      (void)worker.release();  // the thread deletes it once the block returns
      return;
    }
  }
  // Idle: its thread waits for no block and ends at once.
}

std::size_t Worker::stopped_blocks_running() { return g_stopped_blocks_running.load(std::memory_order_acquire); }

void Worker::request_stop() {
  {
    std::lock_guard hand(hand_mutex_);
    if (running_.load(std::memory_order_acquire) && !stop_counted_) {
      stop_counted_ = true;
      g_stopped_blocks_running.fetch_add(1, std::memory_order_acq_rel);
    }
  }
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

bool Worker::join_for(std::chrono::steady_clock::duration d) {
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) return !running();
  std::unique_lock lock(hand_mutex_);
  return returned_.wait_for(lock, d, [this] { return !running_.load(std::memory_order_acquire); });
}

}  // namespace pelmo
