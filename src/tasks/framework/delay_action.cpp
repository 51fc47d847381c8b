/*
 * Keeps the armed flag, a generation counter and the delegate in one mutex-guarded block, which
 * the timer owns and a queued call refers to only weakly. Arming takes a new generation and queues
 * a main-thread call carrying it; the firing compares that number under the lock, disarms, and
 * only then calls the delegate. Stopping and firing both advance the counter, so whichever takes
 * the lock first wins and the other finds nothing to do.
 */
#include "tasks/framework/delay_action.h"

#include <mutex>

#include "platform/base/delayed_main_call.h"
#include "platform/base/log.h"

namespace pelmo::tasks {

// Shared with the pending call on the main queue, which holds it weakly: a timer that is
// stopped, re-armed or destroyed before its call runs makes that call do nothing (the
// generation no longer matches).
struct DelayAction::State {
  mutable std::mutex mutex;
  bool armed = false;
  std::uint64_t generation = 0;
  DelayActionDelegate* delegate = nullptr;
  std::uint64_t tag = 0;
  double min_wait_time = 0;

  void fire(std::uint64_t expected_generation) {
    DelayActionDelegate* target;
    std::uint64_t fired_tag;
    {
      std::lock_guard lock(mutex);
      // Start, stop, start gives generations 1, 2 and 3: the first call arrives with 1 while the
      // timer is armed again, and the flag alone would let it fire early.
      if (!armed || generation != expected_generation) return;
      armed = false;
      ++generation;
      target = delegate;
      fired_tag = tag;
    }
    // Called after the lock is released, because the delegate may use this same timer and the
    // mutex is not recursive.
    if (target) target->DelayAction_StartFunc(fired_tag);
    else log_line("No delegate for func");
  }
};

DelayAction::DelayAction(double min_wait_time, std::uint64_t tag) : state_(std::make_shared<State>()) {
  state_->min_wait_time = min_wait_time;
  state_->tag = tag;
}

DelayAction::~DelayAction() { stop(); }

void DelayAction::start() {
  std::uint64_t generation;
  double wait;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->armed) return;
    state_->armed = true;
    generation = ++state_->generation;
    wait = state_->min_wait_time;
  }
  std::weak_ptr<State> weak = state_;
  post_to_main_after(wait, [weak, generation] {
    if (auto state = weak.lock()) state->fire(generation);
  });
}

void DelayAction::stop() {
  std::lock_guard lock(state_->mutex);
  if (!state_->armed) return;
  state_->armed = false;
  ++state_->generation;
}

void DelayAction::stop_and_fire_if_need() {
  std::uint64_t generation;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->armed) return;
    generation = state_->generation;
  }
  // If another thread fires or stops the timer after the lock above is released, the generation no
  // longer matches and nothing fires twice.
  state_->fire(generation);
}

bool DelayAction::is_delay_action_in_progress() const {
  std::lock_guard lock(state_->mutex);
  return state_->armed;
}

void DelayAction::set_delegateObj(DelayActionDelegate* delegate) {
  std::lock_guard lock(state_->mutex);
  state_->delegate = delegate;
}

DelayActionDelegate* DelayAction::delegateObj() const {
  std::lock_guard lock(state_->mutex);
  return state_->delegate;
}

std::uint64_t DelayAction::tag() const {
  std::lock_guard lock(state_->mutex);
  return state_->tag;
}

void DelayAction::set_tag(std::uint64_t tag) {
  std::lock_guard lock(state_->mutex);
  state_->tag = tag;
}

double DelayAction::min_wait_time() const {
  std::lock_guard lock(state_->mutex);
  return state_->min_wait_time;
}

void DelayAction::set_min_wait_time(double seconds) {
  std::lock_guard lock(state_->mutex);
  state_->min_wait_time = seconds;
}

}  // namespace pelmo::tasks
