// A WAV file played through the whole sound chain (track set, mixing buffer, output mixer,
// PulseAudio device) on a test server, with the sink's monitor recorded meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "playback/sound/audio_monitor_output.h"
#include "playback/sound/audio_src_buffer.h"
#include "processing/audio/audio_monitor.h"
#include "pulse_server.h"
#include "timed_recorder.h"

namespace pelmo::testing {

struct PulseChainPlay {
  double wav_seconds = 0;  // the file's length: the track set's range
  int32_t step = 1;        // play step: 1 forwards, -1 backwards, 2 double speed
  double from = 0.1;       // where play starts, in seconds of the file
  int play_ms = 4000;      // how long it plays
  // Called every 10 ms while it plays, with the output (empty: nothing).
  std::function<void(AudioMonitor&)> while_playing;
};

struct PulseChainRecording {
  std::vector<float> samples;  // interleaved, in the sink's channel order
  AudioLayout source_layout = 0;  // the track set's guess
  uint32_t device_channels = 0;   // of the output stream
  // The output's own account: underflows the server reported, callbacks given less than
  // the device could take. A hole with neither is the server's or the recorder's.
  uint32_t underflows = 0, short_callbacks = 0;
  uint32_t min_request_frames = 0;  // the server's least request of the stream, 0 unknown
  bool waits_when_dry = false;      // the server waits for the stream's sound when it ran dry
  // The recording's growth while it played (when the frames so far were first seen): it
  // places a recorded frame on the steady clock, and shows when the server stopped
  // delivering (a sink recorded in 50-ms fragments grows every 50 ms, or every period of
  // the graph when that is longer).
  std::vector<RecorderRead> growth;
  std::vector<double> growth_times() const;
  // Steady seconds at which the sink took `frame`; NaN outside the play.
  double sink_time_of(size_t frame) const;
  std::string output_account() const;
};

// The chain of a WAV file on the test server's default sink, played as the controller
// plays it, with the library's events flushed on this thread as the main loop does.
class PulseChain {
 public:
  // Fails the calling test (wrap it in ASSERT_NO_FATAL_FAILURE) when the chain cannot be built.
  void build(const std::string& wav, double wav_seconds, PulseChainRecording* out);
  ~PulseChain();  // the buffer, the monitor, then the context
  // Play from `from` seconds of the file at `step`: the mixing buffer, the mixer, the stream.
  void start(double from, int32_t step);
  // The mixing buffer's worker, the stream, the mixer's worker.
  void pause();
  // Runs the main queue for `ms`, calling `each` (when set) every 10 ms.
  void run_for(int ms, const std::function<void(AudioMonitor&)>& each = {});
  AudioMonitor& monitor() { return *mon_; }

 private:
  SoundIo* ctx_ = nullptr;
  std::unique_ptr<AudioMonitor> mon_;
  std::unique_ptr<AudioSrcBuffer> buf_;
};

// Fails the calling test (wrap it in ASSERT_NO_FATAL_FAILURE) when the chain does not play.
void play_wav_through_pulse(PulseNullSink& server, const std::string& wav, const std::string& raw_path,
                            const PulseChainPlay& play, PulseChainRecording* out);

}  // namespace pelmo::testing
