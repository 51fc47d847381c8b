#include "platform/base/worker.h"

#include <exception>
#include <string>

#include "platform/base/log.h"

namespace pelmo {

Worker::~Worker() { stop(); }

void Worker::start(Block block) {
  stop();
  stop_.store(false, std::memory_order_release);
  running_.store(true, std::memory_order_release);
  thread_ = std::thread([this, block = std::move(block)] {
    try {
      block(*this);
    } catch (const std::exception& e) {
      log_line(std::string("ERROR : worker ended by exception : ") + e.what());
    } catch (...) {
      log_line("ERROR : worker ended by unknown exception");
    }
    running_.store(false, std::memory_order_release);
  });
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
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      // A block that stops its own worker: the thread cannot join itself.
      thread_.detach();
      return;
    }
    thread_.join();
  }
}

}  // namespace pelmo
