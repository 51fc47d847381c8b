#include "playback/sound/sound_context.h"

#include <memory>

#include "platform/base/main_queue.h"

namespace {

struct SoundContextHub {
  SoundContextHooks hooks;
  // Shared with the flushes posted to the main queue: null once the context is gone.
  std::shared_ptr<SoundIo*> alive;
};

SoundContextHub* hub_of(SoundIo* s) { return static_cast<SoundContextHub*>(s->userdata); }

// Backend thread: only wake the main thread.
void on_events_signal(SoundIo* s) {
  std::weak_ptr<SoundIo*> alive = hub_of(s)->alive;
  pelmo::post_to_main([alive] {
    if (auto p = alive.lock(); p && *p) soundio_flush_events(*p);
  });
}

void on_devices_change(SoundIo* s) {
  if (auto& fn = hub_of(s)->hooks.on_devices_change) fn();
}

void on_backend_disconnect(SoundIo* s, int err) {
  SoundContextHub* h = hub_of(s);
  if (h->hooks.on_backend_disconnect_monitor) h->hooks.on_backend_disconnect_monitor(err);
  if (h->hooks.on_backend_disconnect) h->hooks.on_backend_disconnect(err);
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
  int err = SoundIoErrorInvalid;
  for (size_t i = 0; i < n; ++i) {
    if (!soundio_have_backend(order[i])) continue;
    err = soundio_connect_backend(soundio, order[i]);
    if (err == 0) {
      if (is_fallback) *is_fallback = order[i] == SoundIoBackendDummy && n > 1;
      return 0;
    }
    if (tried) {
      if (!tried->empty()) *tried += ", ";
      *tried += soundio_backend_name(order[i]);
    }
  }
  return err;
}

const char* sound_context_backend_name(const SoundIo* soundio) {
  return soundio_backend_name(soundio ? soundio->current_backend : SoundIoBackendNone);
}
