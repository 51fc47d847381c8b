// When frames stop coming during play. A tick with no frame ready holds the picture on its
// last frame and play goes on with its sound; only when no new frame has come for about a
// second is the user told, once, with the cause measured: a disk that reads the movie's
// frames slower than the movie needs them, or the processor that decodes them. A disk
// slower than the movie still delivers a frame every few ticks: frames missed again and
// again for about a second are told too, when the disk is the cause.
#pragma once

#include <cstdint>

namespace pelmo::app {

enum class StallCause { disk, decoding };

// The cause of frames that do not come: the disk when its measured read rate (bytes per
// second, negative when nothing was measured) is below the rate the movie is read at.
StallCause stall_cause(double disk_bytes_per_second, double movie_bytes_per_second);

struct StallMessage {
  const char* title;
  const char* content;
  bool pauses;  // only a slow disk pauses: decoding behind plays on, frames skipped
};
StallMessage stall_message(StallCause cause);

// Counts in clock ticks, so a main thread that fires them late counts the time all the same.
class FrameStallWatch {
 public:
  // How long the picture holds before the user is told.
  static constexpr double kLasts = 1.0;

  // Play starts (or starts over): the frame on screen is the clock's tick 0.
  void start() {
    last_shown_ = 0;
    told_ = false;
    misses_ = 0;
  }
  void frame_shown(uint64_t tick) {
    last_shown_ = tick;
    told_ = false;
  }
  // A tick with no frame ready: true once per stall, when it has lasted kLasts seconds.
  bool no_frame(uint64_t tick, double interval);
  // A tick with no frame ready, as no_frame, counted as a miss: true once per run of misses,
  // when it has lasted kLasts seconds. A run goes on while no kLasts pass between two misses,
  // and counts at least kRunMisses.
  bool missed(uint64_t tick, double interval);
  // Seconds the picture has been held at tick `tick`.
  double held(uint64_t tick, double interval) const {
    return tick > last_shown_ ? double(tick - last_shown_) * interval : 0;
  }

 private:
  uint64_t last_shown_ = 0;
  bool told_ = false;
  static constexpr uint32_t kRunMisses = 4;
  uint64_t run_start_ = 0, last_miss_ = 0;
  uint32_t misses_ = 0;  // in the run; 0 when none
  bool run_told_ = false;
};

}  // namespace pelmo::app
