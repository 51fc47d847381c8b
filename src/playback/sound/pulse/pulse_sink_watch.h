// The default sink of the PulseAudio server, asked through libpulse itself. The sound
// library (libsoundio 2.0.0) crashes its own thread, and the program with it, when it
// connects to a server that has no default sink: the context asks first, and when the
// server has no sink it watches for one before it lets the library connect.
#pragma once

#include <functional>
#include <memory>

// no_answer: a server took the connection and said nothing within the time given.
enum class PulseSinkState { no_server, no_answer, no_sink, has_sink };

// Asks the server the environment names, waiting at most `timeout_ms`. Never starts a server.
PulseSinkState pulse_default_sink_state(int timeout_ms);

// Watches the server's sinks on a thread of its own (libpulse's event loop, no polling).
class PulseSinkWatch {
 public:
  // `on_sink` runs on the watch's thread when the server has a default sink, and again each
  // time one comes after the server had none. Null when the server cannot be reached.
  static std::unique_ptr<PulseSinkWatch> start(std::function<void()> on_sink);
  // Whether the server had a default sink at its last answer (false once the connection is
  // lost); callable from any thread.
  bool has_sink() const;
  // Ends the thread; never call it from `on_sink`.
  ~PulseSinkWatch();
  PulseSinkWatch(const PulseSinkWatch&) = delete;
  PulseSinkWatch& operator=(const PulseSinkWatch&) = delete;

  struct Loop;

 private:
  PulseSinkWatch() = default;
  std::unique_ptr<Loop> loop_;
};
