// One decoding thread of the file tester, with a small stack: a 4K test starts a thread per
// frame, and with the default 8 MiB stacks the C library cannot keep the stacks of two banks
// for reuse, so every start maps and unmaps a stack. 1 MiB is far more than a frame check
// needs, and keeps thread starts cheap.
#pragma once

#include <pthread.h>

#include <functional>

namespace pelmo::tasks {

class TesterThread {
 public:
  TesterThread() = default;
  ~TesterThread() { join(); }  // never left running
  TesterThread(const TesterThread&) = delete;
  TesterThread& operator=(const TesterThread&) = delete;
  TesterThread(TesterThread&& other) noexcept : id_(other.id_), joinable_(other.joinable_) {
    other.joinable_ = false;
  }
  TesterThread& operator=(TesterThread&&) = delete;

  // Runs `fn` on a new thread (after joining a previous one); false when no thread could be
  // started, and `fn` did not run.
  bool start(std::function<void()> fn);
  bool joinable() const { return joinable_; }
  void join();

 private:
  pthread_t id_{};
  bool joinable_ = false;
};

}  // namespace pelmo::tasks
