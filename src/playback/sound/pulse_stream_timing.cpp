#include "playback/sound/pulse_stream_timing.h"

#include <pulse/stream.h>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

// libsoundio 2.0.0 keeps a PulseAudio stream's pa_stream as the first member of its private
// backend data, which follows the public stream record (aligned for pointers). Only that
// release is read this way; any other falls back on the library's own latency.
pa_stream* pa_stream_of(SoundIoOutStream* os) {
  if (!os || !os->device || !os->device->soundio) return nullptr;
  if (os->device->soundio->current_backend != SoundIoBackendPulseAudio) return nullptr;
  static const bool known_build =
      soundio_version_major() == 2 && soundio_version_minor() == 0 && soundio_version_patch() == 0;
  if (!known_build) return nullptr;
  constexpr size_t kAlign = alignof(void*);
  constexpr size_t kOffset = (sizeof(SoundIoOutStream) + kAlign - 1) / kAlign * kAlign;
  pa_stream* s = *reinterpret_cast<pa_stream**>(reinterpret_cast<char*>(os) + kOffset);
  if (!s || pa_stream_get_state(s) != PA_STREAM_READY) return nullptr;
  const pa_sample_spec* spec = pa_stream_get_sample_spec(s);
  if (!spec || static_cast<int>(spec->rate) != os->sample_rate ||
      static_cast<int>(spec->channels) != os->layout.channel_count)
    return nullptr;
  return s;
}

constexpr int64_t kAskEveryNs = 100'000'000;
// Reports come every tenth of a second while the stream runs: one much older is stale.
constexpr int64_t kStaleNs = 1'000'000'000;

int64_t ns_of(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

}  // namespace

std::optional<PulseStreamReport> pulse_stream_report(SoundIoOutStream* os, int64_t& asked_ns) {
  pa_stream* s = pa_stream_of(os);
  if (!s) return std::nullopt;
  const pa_timing_info* ti = pa_stream_get_timing_info(s);
  timespec wall{}, steady{};
  clock_gettime(CLOCK_REALTIME, &wall);
  clock_gettime(CLOCK_MONOTONIC, &steady);
  const int64_t wall_ns = ns_of(wall);
  const int64_t report_wall_ns =
      ti ? int64_t{ti->timestamp.tv_sec} * 1'000'000'000 + int64_t{ti->timestamp.tv_usec} * 1000 : 0;
  // libpulse asks for a report only every second and a half once a stream runs: the stream
  // asks for one whenever the last, and the last asking, are older than kAskEveryNs, so a
  // report taken just before a period ends (the nearest) comes often.
  const int64_t steady_ns = ns_of(steady);
  if ((!ti || wall_ns - report_wall_ns > kAskEveryNs) && steady_ns - asked_ns > kAskEveryNs) {
    asked_ns = steady_ns;
    if (pa_operation* op = pa_stream_update_timing_info(s, nullptr, nullptr)) pa_operation_unref(op);
  }
  if (!ti || !ti->playing || ti->read_index_corrupt || ti->write_index_corrupt) return std::nullopt;
  const double bytes_per_second = static_cast<double>(os->bytes_per_frame) * os->sample_rate;
  if (!(bytes_per_second > 0)) return std::nullopt;
  // The report's time is the server's wall-clock time; placed on the steady clock by the
  // difference between the two clocks now.
  const int64_t taken = report_wall_ns + (steady_ns - wall_ns);
  // A report from before the stream was paused at the server says nothing of where it plays now.
  if (steady_ns - taken > kStaleNs) return std::nullopt;
  const double queued = static_cast<double>(ti->write_index - ti->read_index) / bytes_per_second;
  const double heard = queued + static_cast<double>(ti->sink_usec) * 1e-6;
  return PulseStreamReport{taken, taken + static_cast<int64_t>(heard * 1e9)};
}

void pulse_stream_ask_buffering(SoundIoOutStream* os) {
  pa_stream* s = pa_stream_of(os);
  if (!s) return;
  // The stream stays alive until the answer, which libpulse gives on its event thread.
  pa_stream_ref(s);
  const auto answered = [](pa_context*, const pa_server_info* info, void* userdata) {
    pa_stream* s = static_cast<pa_stream*>(userdata);
    const pa_buffer_attr* now = pa_stream_get_buffer_attr(s);
    if (info && info->server_name && !std::strstr(info->server_name, "PipeWire") && now &&
        pa_stream_get_state(s) == PA_STREAM_READY) {
      pa_buffer_attr attr = *now;
      const uint32_t small = static_cast<uint32_t>(
          pa_usec_to_bytes(static_cast<pa_usec_t>(kSmallRequestSeconds * 1e6), pa_stream_get_sample_spec(s)));
      attr.minreq = std::min(small, now->minreq);
      attr.prebuf = attr.minreq;
      if (pa_operation* op = pa_stream_set_buffer_attr(s, &attr, nullptr, nullptr)) pa_operation_unref(op);
    }
    pa_stream_unref(s);
  };
  if (pa_operation* op = pa_context_get_server_info(pa_stream_get_context(s), answered, s))
    pa_operation_unref(op);
  else
    pa_stream_unref(s);
}

bool pulse_stream_waits_when_dry(SoundIoOutStream* os) {
  pa_stream* s = pa_stream_of(os);
  const pa_buffer_attr* attr = s ? pa_stream_get_buffer_attr(s) : nullptr;
  return attr && attr->prebuf > 0 && attr->prebuf != static_cast<uint32_t>(-1);
}

std::optional<int64_t> pulse_stream_write_frame(SoundIoOutStream* os) {
  pa_stream* s = pa_stream_of(os);
  const pa_timing_info* ti = s ? pa_stream_get_timing_info(s) : nullptr;
  if (!ti || ti->write_index_corrupt || os->bytes_per_frame <= 0) return std::nullopt;
  return ti->write_index / os->bytes_per_frame;
}

void pulse_stream_ask_report(SoundIoOutStream* os, PulseReportWaiter* waiter) {
  pa_stream* s = pa_stream_of(os);
  if (!s) return;
  pa_stream_success_cb_t answered = nullptr;
  if (waiter) {
    waiter->os = os;
    answered = [](pa_stream*, int success, void* userdata) {
      const auto* w = static_cast<PulseReportWaiter*>(userdata);
      if (success && w->answered) w->answered(w->os);
    };
  }
  if (pa_operation* op = pa_stream_update_timing_info(s, answered, waiter)) pa_operation_unref(op);
}

uint32_t pulse_stream_min_request_frames(SoundIoOutStream* os) {
  pa_stream* s = pa_stream_of(os);
  const pa_buffer_attr* attr = s ? pa_stream_get_buffer_attr(s) : nullptr;
  if (!attr || os->bytes_per_frame <= 0 || attr->minreq == static_cast<uint32_t>(-1)) return 0;
  return attr->minreq / static_cast<uint32_t>(os->bytes_per_frame);
}

bool pulse_timer_arm(PulseTimer* timer, SoundIoOutStream* os, uint64_t after_us) {
  pa_stream* s = pa_stream_of(os);
  if (!s) return false;
  const pa_context* c = pa_stream_get_context(s);
  const pa_usec_t at = pa_rtclock_now() + after_us;
  if (timer->event && timer->context == c) {
    if (timer->armed) return true;
    timer->holders.fetch_add(1);
    pa_context_rttime_restart(c, static_cast<pa_time_event*>(timer->event), at);
    timer->armed = true;
    return true;
  }
  const auto ticked = [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
    auto* t = static_cast<PulseTimer*>(userdata);
    t->armed = false;
    if (void* owner = t->owner.load(std::memory_order_acquire)) t->tick(owner);
    if (t->holders.fetch_sub(1) == 1) delete t;
  };
  timer->holders.fetch_add(1);
  pa_time_event* e = pa_context_rttime_new(c, at, ticked, timer);
  if (!e) {
    timer->holders.fetch_sub(1);
    return false;
  }
  timer->event = e;
  timer->context = c;
  timer->armed = true;
  return true;
}

void pulse_timer_release(PulseTimer* timer, int wait_ms) {
  timer->owner.store(nullptr, std::memory_order_release);
  for (int i = 0; i < wait_ms && timer->armed.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (timer->holders.fetch_sub(1) == 1) delete timer;
}

bool pulse_stream_flush(SoundIoOutStream* os) {
  pa_stream* s = pa_stream_of(os);
  if (!s) return false;
  pa_operation* op = pa_stream_flush(s, nullptr, nullptr);
  if (!op) return false;
  pa_operation_unref(op);
  return true;
}
