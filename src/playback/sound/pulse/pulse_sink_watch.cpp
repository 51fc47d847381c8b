/*
 * Finds out whether a PulseAudio server has a default sink, once or continuously.
 * pulse_default_sink_state opens a short-lived connection and drives its mainloop on the calling
 * thread until an answer, a failure or the deadline. PulseSinkWatch keeps a connection on a
 * threaded mainloop: once ready it subscribes and asks, and later events ask again. Its answers
 * meet in one atomic flag, which has_sink reads and which limits on_sink to changes from no sink
 * to a sink.
 */
#include "playback/sound/pulse/pulse_sink_watch.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <atomic>
#include <chrono>

namespace {

constexpr const char* kClientName = "Pelmo HAP Player sound check";

// libpulse passes a null info when the request failed, so that counts as no sink.
bool names_a_sink(const pa_server_info* info) {
  return info && info->default_sink_name && info->default_sink_name[0] != '\0';
}

// Dropping the reference does not cancel the request: its callback still runs.
void unref_op(pa_operation* op) {
  if (op) pa_operation_unref(op);
}

// Disconnecting calls the state callback once more (PA_CONTEXT_TERMINATED): it is taken off
// first, so the callback's data may already be gone.
struct ContextEnd {
  void operator()(pa_context* c) const {
    pa_context_set_state_callback(c, nullptr, nullptr);
    pa_context_disconnect(c);
    pa_context_unref(c);
  }
};
using ContextPtr = std::unique_ptr<pa_context, ContextEnd>;

struct MainloopFree {
  void operator()(pa_mainloop* m) const { pa_mainloop_free(m); }
};

// Starts as no_server, so a connection that ends before any answer needs only to set done.
struct Query {
  PulseSinkState state = PulseSinkState::no_server;
  bool done = false;
};

void query_server_info(pa_context*, const pa_server_info* info, void* userdata) {
  auto* q = static_cast<Query*>(userdata);
  q->state = names_a_sink(info) ? PulseSinkState::has_sink : PulseSinkState::no_sink;
  q->done = true;
}

void query_state(pa_context* c, void* userdata) {
  auto* q = static_cast<Query*>(userdata);
  switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
      unref_op(pa_context_get_server_info(c, query_server_info, q));
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      q->done = true;
      break;
    default:
      break;
  }
}

}  // namespace

PulseSinkState pulse_default_sink_state(int timeout_ms) {
  // Declared first, ended last: the context's callbacks write to it until the context goes.
  Query q;
  // Declared before the context, so it is freed after it: the context works through this loop's
  // API.
  std::unique_ptr<pa_mainloop, MainloopFree> loop(pa_mainloop_new());
  if (!loop) return PulseSinkState::no_server;
  ContextPtr ctx(pa_context_new(pa_mainloop_get_api(loop.get()), kClientName));
  if (!ctx) return PulseSinkState::no_server;
  pa_context_set_state_callback(ctx.get(), query_state, &q);
  if (pa_context_connect(ctx.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return PulseSinkState::no_server;
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!q.done) {
    // Taken anew each round, so events do not extend the wait: of 500 ms, 380000 µs remain after
    // 120 ms. pa_mainloop_prepare takes microseconds.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - clock::now()).count();
    if (left <= 0) return PulseSinkState::no_answer;
    if (pa_mainloop_prepare(loop.get(), static_cast<int>(left)) < 0 || pa_mainloop_poll(loop.get()) < 0 ||
        pa_mainloop_dispatch(loop.get()) < 0)
      return PulseSinkState::no_server;
  }
  return q.state;
}

// Everything the watch's thread touches; lives until the thread is stopped.
struct PulseSinkWatch::Loop {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* ctx = nullptr;
  std::function<void()> on_sink;
  std::atomic<bool> sink{false};  // written on the watch thread only

  // Stopping joins the thread, so the context can then be ended without the loop's lock. For the
  // same reason the watch must not be destroyed from on_sink, which runs on that thread.
  ~Loop() {
    if (!loop) return;
    pa_threaded_mainloop_stop(loop);
    if (ctx) {
      pa_context_disconnect(ctx);
      pa_context_unref(ctx);
    }
    pa_threaded_mainloop_free(loop);
  }
};

namespace {

using Loop = PulseSinkWatch::Loop;

void watch_server_info(pa_context*, const pa_server_info* info, void* userdata) {
  auto* l = static_cast<Loop*>(userdata);
  const bool sink = names_a_sink(info);
  // Answers no, yes, yes, no, yes call on_sink twice: the repeated yes finds the flag already set.
  if (l->sink.exchange(sink) || !sink) return;
  l->on_sink();
}

// A sink added or removed, or the server's default changed: ask for the default again.
void watch_event(pa_context* c, pa_subscription_event_type_t, uint32_t, void* userdata) {
  unref_op(pa_context_get_server_info(c, watch_server_info, userdata));
}

// Nothing here reconnects: after a lost connection the flag stays false, and a new watch is
// needed.
void watch_state(pa_context* c, void* userdata) {
  const pa_context_state_t state = pa_context_get_state(c);
  // A server that went away has no sink to connect to.
  if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) static_cast<Loop*>(userdata)->sink = false;
  if (state != PA_CONTEXT_READY) return;
  pa_context_set_subscribe_callback(c, watch_event, userdata);
  // Subscribed before asking, so a change after the answer brings an event of its own.
  unref_op(pa_context_subscribe(
      c, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
      nullptr));
  // A sink may have come since the caller last asked.
  unref_op(pa_context_get_server_info(c, watch_server_info, userdata));
}

}  // namespace

// A non-null result means the connection has begun, not that a server answered. on_sink may run
// before this returns.
std::unique_ptr<PulseSinkWatch> PulseSinkWatch::start(std::function<void()> on_sink) {
  auto l = std::make_unique<Loop>();
  l->on_sink = std::move(on_sink);
  l->loop = pa_threaded_mainloop_new();
  if (!l->loop) return nullptr;
  l->ctx = pa_context_new(pa_threaded_mainloop_get_api(l->loop), kClientName);
  if (!l->ctx) return nullptr;
  // The callback keeps the Loop's heap address, which stays the same when ownership moves to the
  // watch.
  pa_context_set_state_callback(l->ctx, watch_state, l.get());
  if (pa_context_connect(l->ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
  if (pa_threaded_mainloop_start(l->loop) < 0) return nullptr;
  std::unique_ptr<PulseSinkWatch> w(new PulseSinkWatch);
  w->loop_ = std::move(l);
  return w;
}

bool PulseSinkWatch::has_sink() const { return loop_->sink.load(); }

// Defined here, where Loop is a complete type and can be deleted.
PulseSinkWatch::~PulseSinkWatch() = default;
