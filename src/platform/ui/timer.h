// Timers on the main loop. A repeating timer keeps absolute deadlines on the steady clock,
// origin + k x interval (Qt timers count whole milliseconds, and a 1/23.976 s playback
// clock must not drift); a late call is made once, for the last deadline that has come,
// and the ones missed are skipped, as a platform timer would.
// start and stop may be called from any thread: the work is marshalled through the
// main queue, and the callback always runs on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace pelmo::ui {

class Timer {
 public:
  using Callback = std::function<void()>;

  Timer();
  ~Timer();  // stops; a pending start from another thread is dropped
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Replaces whatever the timer was doing. `seconds` below 0 count as 0.
  void start_once(double seconds, Callback callback);
  // The origin is `delay_seconds` from now and the first tick comes an interval after it. A
  // delay below 0 puts the origin in the past: the first call comes at once when a deadline
  // has passed, for the last that has come (as for a late call).
  void start_repeating(double interval_seconds, Callback callback, double delay_seconds = 0);
  void stop();
  // Moves the deadlines of a running repeating timer by `seconds` (earlier when negative);
  // a deadline moved into the past fires at once. False, nothing moved, when the timer is
  // not repeating or the move is an hour or more. Main thread only.
  bool shift_deadlines(double seconds);
  // A repeating timer's origin in steady-clock seconds (since the clock's epoch): deadline
  // k >= 1 is origin + k x interval. Main thread only, once started there.
  double origin() const;
  // In a repeating timer's callback: the deadline this call fires for (1 for the first after
  // the start), the last that had come when it fired. Every call's is later than the one
  // before; a deadline not come yet is never counted. Main thread only.
  uint64_t fired_deadline() const;

  // True from a start until the stop (or until a one-shot timer has fired).
  bool is_active() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pelmo::ui
