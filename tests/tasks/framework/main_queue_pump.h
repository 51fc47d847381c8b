// Test helpers: the test's thread plays the main thread and drains the main queue while it
// waits for something to happen.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/base/main_queue.h"

namespace pelmo::tasks::testing {

// Drains the main queue until `done` is true or `timeout_s` has passed; answers `done`.
inline bool pump_until(const std::function<bool()>& done, double timeout_s = 10.0) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    drain_main_queue();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Drains the main queue for `seconds`.
inline void pump_for(double seconds) {
  pump_until([] { return false; }, seconds);
}

inline double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace pelmo::tasks::testing
