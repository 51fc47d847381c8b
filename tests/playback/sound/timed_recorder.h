// Records a PulseAudio source with parec through a pipe and notes when each piece arrives
// on the steady clock, so a sample of the recording can be placed in time beside events of
// the program under test (the frames its clock shows).
//
// A sink takes its samples at its own steady rate while it runs: sample i is taken no later
// than a read that holds sample j >= i, less (j - i) / rate. Each read from the one that
// brings a sample on gives such a bound; the smallest within a window after it is the
// estimate. Its error is the quickest delivery from the sink to this process (well under a
// millisecond) plus at most the block the sink renders ahead of its clock (the null sink
// renders up to its latency ahead: 5 ms as parec asks for here). Only later reads place a
// sample: a sink whose timeline stops before it (suspended, or PipeWire's graph restarting
// when a stream joins it, tens of milliseconds) would make earlier reads place it too soon,
// while a stop after it only makes the later bounds larger.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelmo::testing {

// One read of a recording: when it arrived (steady seconds) and the stereo samples received
// up to and including it.
struct RecorderRead {
  double time;
  size_t frames;
};

// When the sink took stereo sample `frame`, by the reads that hold it or come after it within
// `window` seconds (see above); NaN when none has come.
double sink_time_from_reads(const std::vector<RecorderRead>& reads, int rate, size_t frame, double window);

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
  // epoch) at which the sink took stereo sample `frame`; estimated from the reads that hold
  // it or come after it, within `window` seconds. NaN when none has come.
  double sink_time_of(size_t frame, double window = 2.0) const;
  // Steady seconds of each read: when the server delivered (a few milliseconds apart while
  // the sink runs, a period of its graph when that is longer).
  std::vector<double> read_times() const;

 private:
  void read_loop(int fd);

  int rate_ = 48000;
  mutable pid_t pid_ = -1;
  mutable int exit_status_ = 0;  // parec's wait status once it ended of itself
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<float> samples_;
  std::vector<RecorderRead> arrivals_;
};

}  // namespace pelmo::testing
