// The default sink of the PulseAudio server, asked through libpulse itself. The sound
// library (libsoundio 2.0.0) crashes its own thread, and the program with it, when it
// connects to a server that has no default sink: the context asks first, and when the
// server has no sink it watches for one before it lets the library connect.
#pragma once

#include <functional>
#include <memory>

enum class PulseSinkState { no_server, no_sink, has_sink };

// Asks the server the environment names, waiting at most `timeout_ms`; a server that does
// not answer in time counts as none. Never starts a server.
PulseSinkState pulse_default_sink_state(int timeout_ms);

// Watches the server's sinks on a thread of its own (libpulse's event loop, no polling).
class PulseSinkWatch {
 public:
  // `on_sink` runs on the watch's thread, once, when the server has a default sink. Null
  // when the server cannot be reached.
  static std::unique_ptr<PulseSinkWatch> start(std::function<void()> on_sink);
  // Ends the thread; never call it from `on_sink`.
  ~PulseSinkWatch();
  PulseSinkWatch(const PulseSinkWatch&) = delete;
  PulseSinkWatch& operator=(const PulseSinkWatch&) = delete;

  struct Loop;

 private:
  PulseSinkWatch() = default;
  std::unique_ptr<Loop> loop_;
};
