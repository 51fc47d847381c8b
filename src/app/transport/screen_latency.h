// How long a frame takes from the clock's tick to the screen: the last few times measured as
// the player runs (the tick's start to the moment its picture was handed to the window
// system), of which the clock takes the median, so one slow frame does not move it.
#pragma once

#include <array>
#include <cstddef>

namespace pelmo::app {

class ScreenLatency {
 public:
  static constexpr std::size_t kKept = 15;
  // Longer than any frame is allowed to take: a larger figure measured a stall, not the path.
  static constexpr double kLongest = 0.25;

  // Notes one measure in seconds; a negative or too long one is dropped.
  void note(double seconds);
  // The median of the measures kept; 0 before any.
  double median() const;
  std::size_t count() const { return count_; }

 private:
  std::array<double, kKept> kept_{};
  std::size_t count_ = 0, next_ = 0;
};

}  // namespace pelmo::app
