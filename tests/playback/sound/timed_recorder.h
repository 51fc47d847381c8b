// Records a PulseAudio source with parec through a pipe and notes when each piece arrives
// on the steady clock, so a sample of the recording can be placed in time beside events of
// the program under test (the frames its clock shows).
//
// A sink takes its samples at its own steady rate: sample i is taken at T0 + i / rate. parec
// cannot have sample i before the sink took it, so every read gives an upper bound of T0:
// (arrival time) - (samples received so far) / rate. The smallest bound among the reads near
// a sample is the estimate; its error is the quickest delivery from the sink to this
// process (well under a millisecond) plus at most the block the sink renders ahead of its
// clock (the null sink renders up to its latency ahead: 5 ms as parec asks for here).
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelmo::testing {

class TimedRecorder {
 public:
  TimedRecorder() = default;
  ~TimedRecorder();
  TimedRecorder(const TimedRecorder&) = delete;
  TimedRecorder& operator=(const TimedRecorder&) = delete;

  static constexpr int kLatencyMs = 5;

  // Starts recording `source` (stereo, 32-bit float, `rate` Hz); false when parec cannot run.
  bool start(const std::string& source, int rate = 48000);
  // Ends parec and the reader; the samples stay readable.
  void stop();

  const std::vector<float>& samples() const { return samples_; }  // interleaved L, R; after stop
  size_t frames_received() const;  // stereo samples so far, while recording
  // What parec is doing, for a test that gives up waiting: running with the frames so far,
  // or how it ended.
  std::string state() const;
  // Steady-clock seconds (the clock of std::chrono::steady_clock, as seconds since its
  // epoch) at which the sink took stereo sample `frame`; estimated from the reads within
  // `window` seconds of it. NaN when no read is near.
  double sink_time_of(size_t frame, double window = 2.0) const;

 private:
  struct Arrival {
    double time;    // steady seconds
    size_t frames;  // stereo samples received up to and including this read
  };
  void read_loop(int fd);

  int rate_ = 48000;
  mutable pid_t pid_ = -1;
  mutable int exit_status_ = 0;  // parec's wait status once it ended of itself
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<float> samples_;
  std::vector<Arrival> arrivals_;
};

}  // namespace pelmo::testing
