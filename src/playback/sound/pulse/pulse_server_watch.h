// Waits for a PulseAudio server to answer, after the connection to the one the program used
// was lost (the server stopped, crashed or is being restarted). The wait is a thread of its
// own asleep in poll(): it wakes when something is created in the folder of the server's
// socket and, in any case, once a second, and asks the server then. A server that never
// comes back costs a failed connection attempt a second.
#pragma once

#include <functional>
#include <memory>

#include "playback/sound/pulse/pulse_sink_watch.h"

class PulseServerWatch {
 public:
  // `on_answer` runs once, on the watch's thread, when a server answers: has_sink or
  // no_sink. Null when the thread cannot be started.
  static std::unique_ptr<PulseServerWatch> start(std::function<void(PulseSinkState)> on_answer);
  // Wakes the thread and waits for it; never call it from `on_answer`.
  ~PulseServerWatch();
  PulseServerWatch(const PulseServerWatch&) = delete;
  PulseServerWatch& operator=(const PulseServerWatch&) = delete;

 private:
  PulseServerWatch() = default;
  void run();

  std::function<void(PulseSinkState)> on_answer_;
  int wake_fd_ = -1;
  struct Thread;
  std::unique_ptr<Thread> thread_;
};
