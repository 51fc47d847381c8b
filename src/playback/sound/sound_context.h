// The sound library context and its events. libsoundio wants its events flushed and its
// devices queried from one thread only: here the main thread. The backend's wake-up signal
// posts a flush to the main queue, and the device-change and disconnect handlers (the
// library's own disconnect handler aborts) run there.
#pragma once

#include <soundio/soundio.h>

#include <cstddef>
#include <functional>
#include <string>

// Handlers called on the main thread, inside soundio_flush_events.
struct SoundContextHooks {
  std::function<void()> on_devices_change;                     // the controller's
  std::function<void(int err)> on_backend_disconnect;          // the controller's
  std::function<void(int err)> on_backend_disconnect_monitor;  // the output's own
  // The output's own: the context is about to leave the Dummy output it fell back on for
  // a sound server that appeared; the output drops its stream and device.
  std::function<void()> on_fallback_leave_monitor;
};

// soundio_create with the event plumbing installed; null when out of memory.
SoundIo* sound_context_create();
// Disconnects and frees; pending flushes posted to the main queue then do nothing.
void sound_context_destroy(SoundIo* soundio);
// The hooks of a context made by sound_context_create.
SoundContextHooks& sound_context_hooks(SoundIo* soundio);

// Connects to the first backend of `order` that answers. Without an order: PulseAudio
// (which PipeWire serves), JACK, ALSA, and the dummy backend last, with *is_fallback set so
// the user is told that nothing will be heard. Returns 0 or the libsoundio error of the last
// backend tried; `tried` (when given) receives the names of the backends that failed.
// A PulseAudio server without any sink stops the search with SoundIoErrorNoSuchDevice: the
// context then watches the server and, once a sink comes, connects to it on the main
// thread and reports its devices through `on_devices_change`. When the connection to the
// PulseAudio server is lost, after `on_backend_disconnect`, the context disconnects and, once a
// server answers again, connects to it the same way. A PulseAudio server that takes
// the connection and does not answer within two seconds is left out, then and at later calls.
// A context that fell back on the dummy backend because no PulseAudio server ran watches
// for one: once a server answers with a sink, the context leaves the dummy backend (after
// `on_fallback_leave_monitor`) and connects to it as above.
int sound_context_connect(SoundIo* soundio, const SoundIoBackend* order, size_t n, bool* is_fallback,
                          std::string* tried = nullptr);
// Name of the backend in use ("PulseAudio", "JACK", "ALSA", "Dummy"), "None" when not connected.
const char* sound_context_backend_name(const SoundIo* soundio);
