// A private PulseAudio server with one null sink, for tests that listen to what really
// reached a sound device: started in its own runtime folder, recorded from the sink's
// monitor with parec, stopped by the destructor.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pelmo::testing {

class PulseNullSink {
 public:
  // Starts the server and waits until it answers; `failure()` says why when it did not.
  // Without `with_sink` the server has no sink at all until add_sink.
  explicit PulseNullSink(const std::string& runtime_dir, bool with_sink = true);
  ~PulseNullSink();
  PulseNullSink(const PulseNullSink&) = delete;
  PulseNullSink& operator=(const PulseNullSink&) = delete;

  // The null sink's name.
  static constexpr const char* kSink = "pelmo_null";
  // The null sink's monitor, the source that records what reached the sink.
  static constexpr const char* kMonitorSource = "pelmo_null.monitor";

  bool running() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }

  // Records the monitor (stereo, 32-bit float, 48000 Hz) into `raw_path` until stop_recording.
  bool start_recording(const std::string& raw_path);
  std::vector<float> stop_recording();  // interleaved L, R
  // Loads the null sink into a server started without it; it becomes the default.
  bool add_sink();
  // Unloads it again: the server has no sink.
  bool remove_sink();
  // Ends the server at once, as a crashed or stopped sound server goes away.
  void kill_server();

 private:
  std::string runtime_dir_;
  std::string raw_path_;
  std::string failure_;
  pid_t server_ = -1;
  pid_t recorder_ = -1;
};

}  // namespace pelmo::testing
