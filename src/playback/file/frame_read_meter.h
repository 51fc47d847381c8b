// How fast a movie's frames come off the disk: the bytes and seconds of its last few reads,
// less the time the reader waited for a processor, and a read still going on, which counts
// as slow as it has lasted. The playback clock asks it when frames stop coming, to tell a
// slow disk from a busy processor, at any load. Thread-safe: the frame cache's worker and
// the main thread read frames while the clock asks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

class FrameReadMeter {
 public:
  static constexpr std::size_t kKept = 16;

  // Times in seconds on any one clock (the steady clock in the player). `cpu_waited`: the
  // reading thread's time spent waiting for a processor so far (thread_cpu_wait_seconds):
  // what it waited for during the read is the machine's, not the disk's, and is left out.
  void read_started(double now, double cpu_waited = 0);
  void read_done(uint64_t bytes, double now, double cpu_waited = 0);
  // Bytes per second over the reads kept and the one going on (up to `now`); negative
  // before any read.
  double bytes_per_second(double now) const;
  // Seconds the read going on has lasted at `now`; 0 when none.
  double lasting(double now) const;

  static double now();

 private:
  struct Read {
    uint64_t bytes;
    double seconds;
  };
  mutable std::mutex lock_;
  std::array<Read, kKept> kept_{};
  std::size_t count_ = 0, next_ = 0;
  double started_ = -1;  // the read going on; -1 when none
  double started_cpu_waited_ = 0;
};
