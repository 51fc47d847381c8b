// A private PulseAudio server with one null sink, for tests that listen to what really
// reached a sound device: started in its own runtime folder, recorded from the sink's
// monitor with parec, stopped by the destructor. The server is PulseAudio itself, or
// PipeWire answering PulseAudio clients (pipewire, its session manager and pipewire-pulse
// on a session bus of their own), as Debian's desktops run it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pelmo::testing {

enum class SoundServerKind { pulseaudio, pipewire };

class PulseNullSink {
 public:
  // Starts the server and waits until it answers; `failure()` says why when it did not.
  // Without `with_sink` the server has no sink at all until add_sink. The sink's speakers
  // are `channel_map` (PulseAudio's position names joined by commas), stereo when empty.
  explicit PulseNullSink(const std::string& runtime_dir, bool with_sink = true,
                         SoundServerKind kind = SoundServerKind::pulseaudio, std::string channel_map = "");
  ~PulseNullSink();
  PulseNullSink(const PulseNullSink&) = delete;
  PulseNullSink& operator=(const PulseNullSink&) = delete;

  // The null sink's name.
  static constexpr const char* kSink = "pelmo_null";
  // The null sink's monitor, the source that records what reached the sink.
  static constexpr const char* kMonitorSource = "pelmo_null.monitor";

  bool running() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }

  // Records the monitor (the sink's channels, 32-bit float, 48000 Hz) into `raw_path` until
  // stop_recording.
  bool start_recording(const std::string& raw_path);
  std::vector<float> stop_recording();  // interleaved, in the sink's channel order (L, R)
  // Loads the null sink into a server started without it; it becomes the default.
  bool add_sink();
  // Unloads it again: the server has no sink.
  bool remove_sink();
  // Ends the server at once, as a crashed or stopped sound server goes away.
  void kill_server();
  // Stops the server's process until continue_server (SIGSTOP, SIGCONT), as a machine too
  // busy to run it does: it neither asks for sound nor reports meanwhile, and its sink's
  // clock runs on. The destructor continues a server left stopped.
  bool stop_server();
  bool continue_server();
  // PipeWire only: every period of its graph is `frames` long from now on (as Bluetooth
  // and power-saving set-ups make it); false when that could not be set.
  bool force_quantum(int frames);

 private:
  std::string runtime_dir_;
  std::string channel_map_;  // PulseAudio's names of the sink's channels
  int channels_ = 2;
  std::string raw_path_;
  std::string failure_;
  SoundServerKind kind_;
  pid_t server_ = -1;  // the process answering PulseAudio clients
  bool server_stopped_ = false;
  pid_t recorder_ = -1;
  // PipeWire's own processes: its bus, the graph and the session manager.
  pid_t bus_ = -1;
  pid_t graph_ = -1;
  pid_t session_ = -1;
  bool start_pipewire(const std::string& log_path);
  bool wait_until_answering(const std::string& log_path);
};

}  // namespace pelmo::testing
