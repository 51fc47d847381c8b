/*
 * Runs a callable on a pthread with a 1 MiB stack; the callable lives on the heap and passes to
 * the new thread, which frees it after the run.
 */
#include "tasks/file_test/tester_thread.h"

#include <memory>
#include <utility>

namespace pelmo::tasks {
namespace {

constexpr size_t kStackBytes = size_t{1} << 20;

void* run(void* p) {
  std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(p));
  (*fn)();
  return nullptr;
}

}  // namespace

bool TesterThread::start(std::function<void()> fn) {
  // Overwriting id_ while a thread is still joinable would lose its only handle.
  join();
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kStackBytes);
  auto owned = std::make_unique<std::function<void()>>(std::move(fn));
  const int r = pthread_create(&id_, &attr, run, owned.get());
  pthread_attr_destroy(&attr);
  if (r != 0) return false;
  owned.release();  // the thread owns it now
  joinable_ = true;
  return true;
}

void TesterThread::join() {
  if (!joinable_) return;
  pthread_join(id_, nullptr);
  joinable_ = false;
}

}  // namespace pelmo::tasks
