// A one-shot timer that coalesces calls: the first start() arms it, further starts while it
// is armed change nothing, and when it fires it calls its delegate once with its tag on the
// main thread. So a stream of starts gives one call per wait, not one per start and not one
// after the stream ends. start() and stop() may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>

namespace pelmo::tasks {

class DelayActionDelegate {
 public:
  virtual ~DelayActionDelegate() = default;
  virtual void DelayAction_StartFunc(std::uint64_t tag) = 0;
};

class DelayAction {
 public:
  // Not armed, no delegate.
  DelayAction(double min_wait_time, std::uint64_t tag);
  ~DelayAction();  // a pending firing is dropped
  DelayAction(const DelayAction&) = delete;
  DelayAction& operator=(const DelayAction&) = delete;

  // Arms the timer unless it is armed already.
  void start();
  // Disarms; nothing when idle.
  void stop();
  // Armed: fires at once on the calling thread. Idle: nothing.
  void stop_and_fire_if_need();

  bool is_delay_action_in_progress() const;

  // Not owned: the delegate outlives the timer or is cleared first (a task owns its timers
  // and is their delegate).
  void set_delegateObj(DelayActionDelegate* delegate);
  DelayActionDelegate* delegateObj() const;

  std::uint64_t tag() const;
  void set_tag(std::uint64_t tag);
  double min_wait_time() const;
  void set_min_wait_time(double seconds);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pelmo::tasks
