#include "platform/base/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/cpu_info.h"

namespace pelmo {
namespace {

// One parallel_for call. Indices are claimed with fetch_add by the caller and by
// any pool thread that picks the job up; the caller waits until every claimed
// index has finished.
struct Job {
  const std::function<void(std::size_t)>* fn = nullptr;
  std::size_t n = 0;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::exception_ptr error;

  // Runs claimed indices until none are left. Returns when this thread has no more.
  void run() {
    for (;;) {
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= n) return;
      try {
        (*fn)(i);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!error) error = std::current_exception();
      }
      if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == n) {
        std::lock_guard lock(mutex);
        finished.notify_all();
      }
    }
  }
  bool exhausted() const { return next.load(std::memory_order_relaxed) >= n; }
};

class Pool {
 public:
  explicit Pool(std::size_t threads) {
    threads_.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { loop(); });
  }
  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  std::size_t size() const { return threads_.size(); }

  void submit(const std::shared_ptr<Job>& job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(job);
    }
    wake_.notify_all();
  }

 private:
  void loop() {
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock lock(mutex_);
        for (;;) {
          // Drop jobs whose indices are all claimed; help with the oldest other one.
          while (!jobs_.empty() && jobs_.front()->exhausted()) jobs_.pop_front();
          if (!jobs_.empty()) {
            job = jobs_.front();
            break;
          }
          if (quit_) return;
          wake_.wait(lock);
        }
      }
      job->run();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> jobs_;
  bool quit_ = false;
};

Pool& pool() {
  // The caller is one of the hardware threads, so the pool has one fewer.
  static Pool instance(std::max<std::size_t>(1, logical_core_count()) - 1);
  return instance;
}

}  // namespace

std::size_t parallel_pool_size() { return pool().size(); }

void parallel_for(std::size_t n, const std::function<void(std::size_t)>& fn) {
  if (n == 0) return;
  Pool& p = pool();
  auto job = std::make_shared<Job>();
  job->fn = &fn;
  job->n = n;
  p.submit(job);
  job->run();
  std::unique_lock lock(job->mutex);
  job->finished.wait(lock, [&] { return job->done.load(std::memory_order_acquire) == n; });
  if (job->error) std::rethrow_exception(job->error);
}

}  // namespace pelmo
