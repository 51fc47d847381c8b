// How long a frame takes from the clock's tick to the screen: the last few times measured as
// the player runs (the tick's start to the moment its picture was handed to the window
// system), of which the clock takes the median, so one slow frame does not move it.
//
// The time depends on the picture's path to the screen: full screen draws several times the
// pixels of the window. Measures are kept for one path; the first measure of another forgets
// them, and until a few measures of the new path are in, the median of the old one stands.
// A still picture drawn while paused is measured too (from its draw to the screen: there is
// no tick), so a play started on a new path finds its draws measured; once play has measured
// that path, still pictures no longer count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pelmo::app {

// The picture's path to the screen: the size it is drawn at, and whether it goes to the
// window directly or is composed with the views over it.
struct ScreenPath {
  uint32_t width = 0, height = 0;
  bool direct = true;
  bool operator==(const ScreenPath&) const = default;
};

class ScreenLatency {
 public:
  static constexpr std::size_t kKept = 15;
  // Measures of a new path that replace the old path's median.
  static constexpr std::size_t kFresh = 3;
  // Longer than any frame is allowed to take: a larger figure measured a stall, not the path.
  static constexpr double kLongest = 0.25;

  // Notes one measure of play in seconds; a negative or too long one is dropped.
  void note(double seconds, ScreenPath path = {});
  // Notes the time a still picture took on `path`, unless play has measured that path.
  void note_still(double seconds, ScreenPath path = {});
  // The median of the measures kept (of the path before, while the new one has fewer than
  // kFresh); 0 before any.
  double median() const;
  std::size_t count() const { return count_; }

 private:
  void add(double seconds, ScreenPath path);
  double kept_median() const;

  std::array<double, kKept> kept_{};
  std::size_t count_ = 0, next_ = 0;
  ScreenPath path_;
  bool played_ = false;          // a measure of play is among those kept
  double previous_median_ = 0;   // the last path's, until kFresh measures of this one
};

}  // namespace pelmo::app
