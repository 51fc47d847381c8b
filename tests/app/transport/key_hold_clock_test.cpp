/*
 * Checks that a key's hold is timed by the stamps of its press and release, so late handling does
 * not stretch it, with the handling times as the fallback.
 */
#include "app/transport/key_hold_clock.h"

#include <gtest/gtest.h>

namespace pelmo::app {
namespace {

TEST(KeyHoldClock, AHoldIsTheEventsIntervalWhenBothHaveTimes) {
  struct Case {
    const char* name;
    std::uint64_t press_ms, release_ms;
    double press_now, release_now;
    double held;
  };
  // In 32 bits 0x10 - 0xFFFFFFF0 is 32 ms. A stamp of 0 means no time; that, or a release stamped
  // before its press, falls back to the handling times.
  const Case cases[] = {
      {"handled late", 1000, 1005, 10.0, 10.3, 0.005},
      {"handled together", 1000, 1500, 10.0, 10.001, 0.5},
      {"across the 32-bit wrap", 0xFFFFFFF0u, 0x10u, 10.0, 10.3, 0.032},
      {"no time on the press", 0, 1005, 10.0, 10.3, 0.3},
      {"no time on the release", 1000, 0, 10.0, 10.3, 0.3},
      {"a release stamped before its press", 5000, 1000, 10.0, 10.1, 0.1},
  };
  for (const Case& c : cases) {
    KeyHoldClock clock;
    const double pressed = clock.pressed(c.press_now, c.press_ms);
    EXPECT_DOUBLE_EQ(pressed, c.press_now) << c.name;
    EXPECT_NEAR(clock.released(c.release_now, c.release_ms) - pressed, c.held, 1e-9) << c.name;
  }
}

}  // namespace
}  // namespace pelmo::app
