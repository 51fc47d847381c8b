#include "playback/sound/sound_context.h"

#include <memory>
#include <string>

#include "platform/base/log.h"
#include "platform/base/main_queue.h"
#include "playback/sound/pulse/pulse_server_watch.h"
#include "playback/sound/pulse/pulse_sink_watch.h"

namespace {

struct SoundContextHub {
  SoundContextHooks hooks;
  // The output devices and the default one at the last reported change.
  std::string outputs_seen;
  bool outputs_reported = false;
  // Shared with the flushes posted to the main queue: null once the context is gone.
  std::shared_ptr<SoundIo*> alive;
  // Set while the PulseAudio server has no sink: the library is not connected until one comes.
  std::unique_ptr<PulseSinkWatch> sink_watch;
  // The PulseAudio server took the connection and did not answer: it is not asked again.
  bool pulse_silent = false;
  // Set while the connection to the PulseAudio server is lost: the library is not connected
  // until a server answers again. Also set while the context plays to the dummy backend for
  // want of a server: it connects to the server once one answers.
  std::unique_ptr<PulseServerWatch> server_watch;
  // Connected to the dummy backend because no sound server answered.
  bool on_fallback = false;
};

// How long the main thread waits for the PulseAudio server to say whether it has a sink; at
// most once per context when the server does not answer.
constexpr int kPulseQueryMs = 2000;

SoundContextHub* hub_of(SoundIo* s) { return static_cast<SoundContextHub*>(s->userdata); }

// Backend thread: only wake the main thread. A context disconnected meanwhile has no
// events (and the library asserts on a flush then).
void on_events_signal(SoundIo* s) {
  std::weak_ptr<SoundIo*> alive = hub_of(s)->alive;
  pelmo::post_to_main([alive] {
    if (auto p = alive.lock(); p && *p && (*p)->current_backend != SoundIoBackendNone) soundio_flush_events(*p);
  });
}

// The output devices (ids, raw or shared) and the index of the default one, as one text.
std::string output_devices_signature(SoundIo* s) {
  std::string sig = std::to_string(soundio_default_output_device_index(s));
  const int n = soundio_output_device_count(s);
  for (int i = 0; i < n; ++i) {
    SoundIoDevice* d = soundio_get_output_device(s, i);
    if (!d) continue;
    sig += '\n';
    sig += d->is_raw ? "raw:" : "shared:";
    sig += d->id ? d->id : "";
    soundio_device_unref(d);
  }
  return sig;
}

// The library rescans its devices after every event of the sound server, a stream starting
// or a recorder connecting included, and calls this after each scan: only a change of the
// output devices or of the default one is reported. Otherwise every start of play would
// look like a new sound card to the player.
void on_devices_change(SoundIo* s) {
  SoundContextHub* h = hub_of(s);
  std::string sig = output_devices_signature(s);
  if (h->outputs_reported && sig == h->outputs_seen) return;
  h->outputs_seen = std::move(sig);
  h->outputs_reported = true;
  if (auto& fn = h->hooks.on_devices_change) fn();
}

void watch_for_pulse_server(SoundIo* s);

// Main thread, after the flush that reported the loss: the library's PulseAudio connection
// cannot be mended, the context disconnects (the output has dropped its stream and device
// in its handler) and connects again once a server answers.
void reconnect_after_loss(SoundIo* s) {
  if (s->current_backend != SoundIoBackendPulseAudio) return;
  soundio_disconnect(s);
  hub_of(s)->outputs_reported = false;
  watch_for_pulse_server(s);
}

void on_backend_disconnect(SoundIo* s, int err) {
  SoundContextHub* h = hub_of(s);
  if (h->hooks.on_backend_disconnect_monitor) h->hooks.on_backend_disconnect_monitor(err);
  if (h->hooks.on_backend_disconnect) h->hooks.on_backend_disconnect(err);
  if (s->current_backend != SoundIoBackendPulseAudio) return;
  std::weak_ptr<SoundIo*> alive = h->alive;
  pelmo::post_to_main([alive] {
    if (auto p = alive.lock(); p && *p) reconnect_after_loss(*p);
  });
}

// Main thread, before the library connects to a PulseAudio server that appeared: true when
// the context is free for it, leaving the dummy backend it fell back on (the output drops
// its stream and device first).
bool free_for_pulse(SoundIo* s) {
  SoundContextHub* h = hub_of(s);
  if (s->current_backend == SoundIoBackendNone) return true;
  if (!h->on_fallback || s->current_backend != SoundIoBackendDummy) return false;
  if (h->hooks.on_fallback_leave_monitor) h->hooks.on_fallback_leave_monitor();
  soundio_disconnect(s);
  h->on_fallback = false;
  return true;
}

// Main thread: connecting to the server that appeared failed. A context that left its dummy
// backend for it goes back there, and waits for the server again.
void back_to_fallback(SoundIo* s, int err) {
  pelmo::log_line(std::string("ERROR : Failed to connect to PulseAudio (") + soundio_strerror(err) + ")");
  SoundContextHub* h = hub_of(s);
  if (soundio_connect_backend(s, SoundIoBackendDummy) == 0) {
    h->on_fallback = true;
    h->outputs_reported = false;
    soundio_flush_events(s);
  }
  watch_for_pulse_server(s);
}

// Main thread: the server has a sink now. The library connects to it and reports its
// devices as a change, so the output opens on them.
void connect_on_pulse_sink(SoundIo* s) {
  SoundContextHub* h = hub_of(s);
  // The sink may have gone again since the watch reported it: the watch, still connected,
  // knows without a question that would block this thread, and reports the next sink.
  if (!h->sink_watch || !h->sink_watch->has_sink()) return;
  h->sink_watch.reset();
  const bool was_fallback = h->on_fallback;
  if (!free_for_pulse(s)) return;
  if (int err = soundio_connect_backend(s, SoundIoBackendPulseAudio)) {
    if (was_fallback)
      back_to_fallback(s, err);
    else
      pelmo::log_line(std::string("ERROR : Failed to connect to PulseAudio (") + soundio_strerror(err) + ")");
    return;
  }
  h->outputs_reported = false;
  soundio_flush_events(s);
}

void wait_for_pulse_sink(SoundIo* s);

// Main thread: a PulseAudio server answers again. With a sink the library connects to it
// and reports its devices as a change, so the output opens on them; without one, the
// context waits for a sink as at start-up.
void connect_on_pulse_server(SoundIo* s, PulseSinkState state) {
  SoundContextHub* h = hub_of(s);
  h->server_watch.reset();
  // A context on its fallback keeps it until the server has a sink to play to.
  if (state == PulseSinkState::no_sink) {
    if (s->current_backend == SoundIoBackendNone || h->on_fallback) wait_for_pulse_sink(s);
    return;
  }
  const bool was_fallback = h->on_fallback;
  if (!free_for_pulse(s)) return;
  if (int err = soundio_connect_backend(s, SoundIoBackendPulseAudio)) {
    if (was_fallback)
      back_to_fallback(s, err);
    else
      pelmo::log_line(std::string("ERROR : Failed to connect to PulseAudio (") + soundio_strerror(err) + ")");
    watch_for_pulse_server(s);
    return;
  }
  h->outputs_reported = false;
  soundio_flush_events(s);
}

void watch_for_pulse_server(SoundIo* s) {
  SoundContextHub* h = hub_of(s);
  if (h->server_watch) return;
  std::weak_ptr<SoundIo*> alive = h->alive;
  h->server_watch = PulseServerWatch::start([alive](PulseSinkState state) {
    pelmo::post_to_main([alive, state] {
      if (auto p = alive.lock(); p && *p) connect_on_pulse_server(*p, state);
    });
  });
  if (!h->server_watch) pelmo::log_line("ERROR : Can't watch for the PulseAudio server");
}

void wait_for_pulse_sink(SoundIo* s) {
  SoundContextHub* h = hub_of(s);
  if (h->sink_watch) return;
  std::weak_ptr<SoundIo*> alive = h->alive;
  h->sink_watch = PulseSinkWatch::start([alive] {
    pelmo::post_to_main([alive] {
      if (auto p = alive.lock(); p && *p) connect_on_pulse_sink(*p);
    });
  });
  if (!h->sink_watch) pelmo::log_line("ERROR : Can't watch the PulseAudio server for an output");
}

}  // namespace

SoundIo* sound_context_create() {
  SoundIo* s = soundio_create();
  if (!s) return nullptr;
  auto* hub = new (std::nothrow) SoundContextHub;
  if (!hub) {
    soundio_destroy(s);
    return nullptr;
  }
  hub->alive = std::make_shared<SoundIo*>(s);
  s->userdata = hub;
  s->app_name = "Pelmo HAP Player";
  s->on_events_signal = on_events_signal;
  s->on_devices_change = on_devices_change;
  s->on_backend_disconnect = on_backend_disconnect;
  return s;
}

void sound_context_destroy(SoundIo* soundio) {
  if (!soundio) return;
  auto* hub = hub_of(soundio);
  *hub->alive = nullptr;
  soundio_destroy(soundio);
  delete hub;
}

SoundContextHooks& sound_context_hooks(SoundIo* soundio) { return hub_of(soundio)->hooks; }

int sound_context_connect(SoundIo* soundio, const SoundIoBackend* order, size_t n, bool* is_fallback,
                          std::string* tried) {
  static constexpr SoundIoBackend kDefault[] = {SoundIoBackendPulseAudio, SoundIoBackendJack, SoundIoBackendAlsa,
                                                SoundIoBackendDummy};
  if (!order) {
    order = kDefault;
    n = sizeof kDefault / sizeof kDefault[0];
  }
  if (is_fallback) *is_fallback = false;
  if (soundio->current_backend != SoundIoBackendNone) return 0;
  SoundContextHub* h = hub_of(soundio);
  auto failed = [tried](SoundIoBackend backend) {
    if (!tried) return;
    if (!tried->empty()) *tried += ", ";
    *tried += soundio_backend_name(backend);
  };
  int err = SoundIoErrorInvalid;
  bool pulse_absent = false;  // tried, and no server answered
  for (size_t i = 0; i < n; ++i) {
    if (!soundio_have_backend(order[i])) continue;
    if (order[i] == SoundIoBackendPulseAudio) {
      const PulseSinkState pulse =
          h->pulse_silent ? PulseSinkState::no_answer : pulse_default_sink_state(kPulseQueryMs);
      if (pulse == PulseSinkState::no_sink) {
        // The library crashes on a server without a sink. That server is the system's sound:
        // no other backend is tried, the context connects once the server has a sink.
        wait_for_pulse_sink(soundio);
        failed(order[i]);
        return SoundIoErrorNoSuchDevice;
      }
      if (pulse == PulseSinkState::no_answer) {
        // The library would wait half a minute for that server on this thread, then fail as
        // it does here: the server is left out, and not asked again.
        h->pulse_silent = true;
        err = SoundIoErrorInitAudioBackend;
        failed(order[i]);
        continue;
      }
    }
    err = soundio_connect_backend(soundio, order[i]);
    if (err == 0) {
      h->on_fallback = order[i] == SoundIoBackendDummy && n > 1;
      if (is_fallback) *is_fallback = h->on_fallback;
      // Nothing is heard: once a sound server starts, the sound goes there.
      if (h->on_fallback && pulse_absent) watch_for_pulse_server(soundio);
      return 0;
    }
    if (order[i] == SoundIoBackendPulseAudio) pulse_absent = true;
    failed(order[i]);
  }
  return err;
}

const char* sound_context_backend_name(const SoundIo* soundio) {
  return soundio_backend_name(soundio ? soundio->current_backend : SoundIoBackendNone);
}
