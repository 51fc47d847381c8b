#include "playback/sound/audio_monitor_device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "playback/sound/audio_monitor_mix.h"
#include "playback/sound/pulse_stream_timing.h"
#include "playback/sound/sound_thread_priority.h"

namespace {

void note_write_error(AudioMonitorCallbackData* d, int err, bool is_end) {
  d->write_error_is_end.store(is_end ? 1 : 0, std::memory_order_relaxed);
  d->write_error.store(err, std::memory_order_release);
}

// After a callback handed `written` frames to the device: the run's first mixed sample is
// heard when the frames before it have played, the next frame to be written being heard
// after the latency the stream reports now.
void place_run_sound(SoundIoOutStream* os, AudioMonitorCallbackData* d, uint64_t written) {
  const uint64_t total = d->run_frames_written.fetch_add(written, std::memory_order_relaxed) + written;
  const double rate = static_cast<double>(os->sample_rate);
  if (d->run_reports_reset.exchange(false, std::memory_order_acquire)) d->run_reports_count = 0;
  const double ahead = static_cast<double>(d->run_silence_ahead.load(std::memory_order_relaxed)) -
                       static_cast<double>(total);
  if (const auto report = pulse_stream_report(os, d->report_asked_ns)) {
    const int64_t now = audio_monitor_now_ns();
    const int64_t placed = report->next_frame_heard_ns + static_cast<int64_t>(std::llround(ahead / rate * 1e9));
    const int64_t first = audio_monitor_place_by_reports(d, report->taken_ns, placed);
    d->run_given_until_ns.store(first + static_cast<int64_t>(std::llround(-ahead / rate * 1e9)),
                                std::memory_order_release);
    if (first != d->run_sound_heard_ns.load(std::memory_order_relaxed) ||
        d->run_sound_placed_at_ns.load(std::memory_order_relaxed) != report->taken_ns) {
      d->run_sound_placed_ns.store(first, std::memory_order_relaxed);
      d->run_sound_placed_at_ns.store(report->taken_ns, std::memory_order_relaxed);
      d->run_sound_heard_ns.store(first, std::memory_order_release);
      d->run_sound_heard_set_ns.store(now, std::memory_order_release);
    }
    return;
  }
  // Once the server has reported during the run, its reports alone place the sound.
  if (d->run_reports_count > 0) {
    if (written == 0) return;
    const int64_t took = audio_monitor_now_ns() + static_cast<int64_t>(std::llround(static_cast<double>(written) / rate * 1e9));
    if (took > d->run_given_until_ns.load(std::memory_order_relaxed))
      d->run_given_until_ns.store(took, std::memory_order_release);
    return;
  }
  // A stream that has not yet had news of its server reports 0 (PulseAudio in its first
  // seconds, or after an underrun): with the silence ahead queued, no latency is 0, so that
  // says nothing. What the device took is still played, no faster than in real time.
  double latency = 0;
  if (soundio_outstream_get_latency(os, &latency) || !(latency > 0) || latency > 10.0) {
    if (written == 0) return;
    const double lasts = static_cast<double>(written) / rate;
    const int64_t took = audio_monitor_now_ns() + static_cast<int64_t>(std::llround(lasts * 1e9));
    if (took > d->run_given_until_ns.load(std::memory_order_relaxed))
      d->run_given_until_ns.store(took, std::memory_order_release);
    return;
  }
  const double heard = latency + ahead / rate;
  const int64_t now = audio_monitor_now_ns();
  d->run_given_until_ns.store(now + static_cast<int64_t>(std::llround(latency * 1e9)), std::memory_order_release);
  audio_monitor_place_run_sound(d, now + static_cast<int64_t>(std::llround(heard * 1e9)), now);
}

// Hands `frames` frames to the device in the pieces it gives, each filled by
// `fill(areas, channels, frames_in_piece, frames_before)`; returns the frames written.
template <class Fill>
uint64_t write_frames(SoundIoOutStream* os, AudioMonitorCallbackData* d, int frames, Fill fill) {
  const int channels = os->layout.channel_count;
  uint64_t written = 0;
  while (frames > 0) {
    SoundIoChannelArea* areas = nullptr;
    int fc = frames;
    if (int err = soundio_outstream_begin_write(os, &areas, &fc)) {
      note_write_error(d, err, false);
      break;
    }
    if (fc <= 0) break;
    fill(areas, channels, fc, written);
    const int err = soundio_outstream_end_write(os);
    // What the write took counts even when the library reports an error after it.
    frames -= fc;
    written += static_cast<uint64_t>(fc);
    if (err) {
      note_write_error(d, err, true);
      break;
    }
  }
  return written;
}

void zero(const SoundIoChannelArea& area, int frames) {
  for (int i = 0; i < frames; ++i) std::memset(area.ptr + static_cast<ptrdiff_t>(area.step) * i, 0, 4);
}

// Zero bytes for `frames` frames of every channel; returns the frames written.
uint64_t write_silence(SoundIoOutStream* os, AudioMonitorCallbackData* d, int frames) {
  const uint64_t written = write_frames(os, d, frames, [](SoundIoChannelArea* areas, int channels, int fc, uint64_t) {
    for (int ch = 0; ch < channels; ++ch) zero(areas[ch], fc);
  });
  d->frames_silent.fetch_add(written, std::memory_order_relaxed);
  return written;
}

// Copies `frames` frames of the ring's `planes` to the device; returns the frames written.
uint64_t write_from_ring(SoundIoOutStream* os, AudioMonitorCallbackData* d, void* const* planes, int frames) {
  const uint32_t ring_planes = d->ring->nb_planes;
  const bool look = d->want_first_audible.load(std::memory_order_relaxed);
  bool heard = false;
  const uint64_t written =
      write_frames(os, d, frames, [&](SoundIoChannelArea* areas, int channels, int fc, uint64_t off) {
        for (int ch = 0; ch < channels; ++ch) {
          if (static_cast<uint32_t>(ch) >= ring_planes) {
            zero(areas[ch], fc);
            continue;
          }
          char* dst = areas[ch].ptr;
          const int step = areas[ch].step;
          const float* src = static_cast<const float*>(planes[ch]) + off;
          for (int i = 0; i < fc; ++i) std::memcpy(dst + static_cast<ptrdiff_t>(step) * i, src + i, 4);
          if (look && !heard)
            for (int i = 0; i < fc; ++i) heard |= src[i] != 0.0f;
        }
      });
  audio_planar_ring_buffer_advance_read(d->ring, static_cast<uint32_t>(written));
  d->frames_from_ring.fetch_add(written, std::memory_order_relaxed);
  if (heard) {
    int64_t expected = 0;
    d->first_audible_ns.compare_exchange_strong(expected, audio_monitor_now_ns());
    d->want_first_audible.store(false, std::memory_order_relaxed);
  }
  return written;
}

// Keeps the server's position of the stream's writes, and ends a drop's measure once the
// server reports the position after it: at each callback, and when the report asked for
// right after the drop comes (a server with long periods asks for sound seldom).
void note_write_position(SoundIoOutStream* os, AudioMonitorCallbackData* d) {
  const auto at = pulse_stream_write_frame(os);
  if (!at) {
    // A write put elsewhere (a clearing): the server's next report tells where.
    d->stream_write_offset_known = false;
    return;
  }
  const int64_t offset = *at - static_cast<int64_t>(d->stream_frames_written);
  d->stream_write_offset = offset;
  d->stream_write_offset_known = true;
  if (d->drop_measuring) {
    d->drop_measuring = false;
    d->frames_dropped.store(std::max<int64_t>(d->drop_offset_before - offset, 0), std::memory_order_release);
  }
}

// Drops the server's queue of the stream when a drop is asked for and the feeding has
// ended (the queue holds the run's sound, then silence at most): at once (`flush`), or by
// putting the callback's next write at the server's read position. True when it did.
bool drop_queue(SoundIoOutStream* os, AudioMonitorCallbackData* d, bool flush) {
  if (d->feeding.load() || !d->drop_requested.exchange(false)) return false;
  if (!flush || !pulse_stream_flush(os)) soundio_outstream_clear_buffer(os);
  d->drop_measuring = d->stream_write_offset_known;
  d->drop_offset_before = d->stream_write_offset;
  d->frames_dropped.store(d->drop_measuring ? -1 : -2, std::memory_order_release);
  return true;
}

void ask_drop_report(SoundIoOutStream* os, AudioMonitorCallbackData* d) {
  d->drop_report.answered = [](SoundIoOutStream* s) {
    note_write_position(s, static_cast<AudioMonitorCallbackData*>(s->userdata));
  };
  pulse_stream_ask_report(os, &d->drop_report);
}

// Ticks between requests longer than this; PulseAudio asks every 5 ms.
constexpr uint32_t kDropTimerRequestFrames = 480;
constexpr uint64_t kDropTimerTickUs = 4000;

void arm_drop_timer(SoundIoOutStream* os, AudioMonitorCallbackData* d) {
  if (!d->drop_timer || (!d->feeding.load() && !d->drop_requested.load())) return;
  if (d->min_request_frames.load(std::memory_order_relaxed) <= kDropTimerRequestFrames) return;
  pulse_timer_arm(d->drop_timer, os, kDropTimerTickUs);
}

// Before a callback writes: keeps the position of the writes, and answers a drop asked for
// that no tick made yet (true: the callback's write then goes in place of the server's queue).
bool track_drop(SoundIoOutStream* os, AudioMonitorCallbackData* d) {
  note_write_position(os, d);
  return drop_queue(os, d, false);
}

}  // namespace

void audio_monitor_drop_tick(void* owner) {
  auto* d = static_cast<AudioMonitorCallbackData*>(owner);
  SoundIoOutStream* os = d->timer_stream.load(std::memory_order_acquire);
  if (!os || os == AudioMonitorCallbackData::kTimerStreamClosing) return;
  note_write_position(os, d);
  if (drop_queue(os, d, true)) {
    d->stream_write_offset_known = false;
    ask_drop_report(os, d);
  }
  arm_drop_timer(os, d);
}

int64_t audio_monitor_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint32_t audio_monitor_read_ahead(const AudioMonitorCallbackData& d, uint32_t capacity) {
  uint32_t asked = d.largest_request.load(std::memory_order_relaxed);
  if (d.requests.load(std::memory_order_relaxed) < kAudioMonitorRequestsToLearn)
    asked = std::max(asked, kAudioMonitorLargestPeriod);
  const uint32_t want = std::max({2 * asked, 2 * d.queue_frames, kAudioMonitorBusyReadAhead});
  return std::min(want, capacity);
}

int64_t audio_monitor_place_by_reports(AudioMonitorCallbackData* d, int64_t report_taken_ns, int64_t placed_ns) {
  auto* kept = d->run_reports;
  int& count = d->run_reports_count;
  const bool known = count > 0 && kept[count - 1].taken_ns == report_taken_ns;
  if (!known) {
    // Only the reports within the span of this one stay, oldest first.
    int from = 0;
    while (from < count && report_taken_ns - kept[from].taken_ns > kRunReportsSpanNs) ++from;
    if (count - from == AudioMonitorCallbackData::kRunReportsKept) ++from;
    for (int i = from; i < count; ++i) kept[i - from] = kept[i];
    count -= from;
    kept[count++] = {report_taken_ns, placed_ns};
  }
  int64_t latest = kept[0].placed_ns;
  for (int i = 1; i < count; ++i) latest = std::max(latest, kept[i].placed_ns);
  return latest;
}

double audio_monitor_earliest_run_sound(double sound_starts, double now) {
  return sound_starts - kDeviceRateSpread * std::max(0.0, now - sound_starts);
}

void audio_monitor_place_run_sound(AudioMonitorCallbackData* d, int64_t placed_ns, int64_t now_ns) {
  constexpr auto relaxed = std::memory_order_relaxed;
  const int64_t last = d->run_sound_placed_ns.load(relaxed);
  if (last != 0 && now_ns - d->run_sound_placed_at_ns.load(relaxed) < kRunSoundJudgedApartNs) return;
  d->run_sound_placed_ns.store(placed_ns, relaxed);
  d->run_sound_placed_at_ns.store(now_ns, relaxed);
  if (last != 0 && std::llabs(placed_ns - last) <= kRunSoundAgreementNs) {
    d->run_sound_unsettled.store(0, relaxed);
    d->run_sound_heard_ns.store(placed_ns, std::memory_order_release);
    d->run_sound_heard_set_ns.store(now_ns, std::memory_order_release);
    return;
  }
  const uint32_t unsettled = d->run_sound_unsettled.load(relaxed) + 1;
  d->run_sound_unsettled.store(unsettled, relaxed);
  int64_t lo = placed_ns, hi = placed_ns;
  bool within = false;
  if (unsettled > 1) {
    lo = d->run_sound_unsettled_lo_ns.load(relaxed);
    hi = d->run_sound_unsettled_hi_ns.load(relaxed);
    within = placed_ns >= lo - kRunSoundAgreementNs && placed_ns <= hi + kRunSoundAgreementNs;
    lo = std::min(lo, placed_ns);
    hi = std::max(hi, placed_ns);
  }
  d->run_sound_unsettled_lo_ns.store(lo, relaxed);
  d->run_sound_unsettled_hi_ns.store(hi, relaxed);
  if (within && unsettled > kRunSoundUnsettledLimit) {
    d->run_sound_heard_ns.store(placed_ns, std::memory_order_release);
    d->run_sound_heard_set_ns.store(now_ns, std::memory_order_release);
  }
}

void audio_monitor_write_callback(SoundIoOutStream* os, int frame_count_min, int frame_count_max) {
  auto* d = static_cast<AudioMonitorCallbackData*>(os->userdata);
  d->in_callback.fetch_add(1);
  static thread_local const pid_t thread_id = sound_thread_id();
  if (thread_id != d->owner_thread.load(std::memory_order_relaxed))
    d->device_thread.store(thread_id, std::memory_order_relaxed);
  const int min = std::max(frame_count_min, 0);
  const int most = std::max(std::max(frame_count_max, 0), min);
  if (static_cast<uint32_t>(most) > d->largest_request.load(std::memory_order_relaxed))
    d->largest_request.store(static_cast<uint32_t>(most), std::memory_order_relaxed);
  if (d->requests.fetch_add(1, std::memory_order_relaxed) == 0) pulse_stream_ask_buffering(os);
  d->waits_when_dry.store(pulse_stream_waits_when_dry(os), std::memory_order_relaxed);
  d->min_request_frames.store(pulse_stream_min_request_frames(os), std::memory_order_relaxed);
  const bool drop = track_drop(os, d);
  uint64_t written = 0;
  if (drop) {
    // The rest of the request after the drop: the stream's queue is silence from here.
    written = write_silence(os, d, most);
    d->quiet_frames.fetch_add(written, std::memory_order_relaxed);
  } else if (d->ring_blocked.load()) {
    // A new run is being put in place: the least the device needs.
    written = write_silence(os, d, min);
  } else if (!d->feeding.load()) {
    written = write_silence(os, d, most);
    d->quiet_frames.fetch_add(written, std::memory_order_relaxed);
  } else {
    uint32_t avail = 0;
    void* planes[kAudioMonitorMaxChannels] = {};
    audio_planar_ring_buffer_read_ptrs(d->ring, &avail, planes);
    if (avail < static_cast<uint32_t>(most)) d->short_callbacks.fetch_add(1, std::memory_order_relaxed);
    // A mixer that fell behind: the device plays on in silence and keeps its timeline.
    if (avail == 0 || avail < static_cast<uint32_t>(min))
      written = write_silence(os, d, min);
    else
      written = write_from_ring(os, d, planes, static_cast<int>(std::min<uint32_t>(avail, static_cast<uint32_t>(most))));
  }
  d->stream_frames_written += written;
  if (drop) ask_drop_report(os, d);
  SoundIoOutStream* none = nullptr;
  d->timer_stream.compare_exchange_strong(none, os, std::memory_order_acq_rel);
  arm_drop_timer(os, d);
  place_run_sound(os, d, written);
  d->in_callback.fetch_sub(1);
}

void audio_monitor_underflow_callback(SoundIoOutStream* os) {
  static_cast<AudioMonitorCallbackData*>(os->userdata)->underflows.fetch_add(1, std::memory_order_relaxed);
}

void audio_monitor_error_callback(SoundIoOutStream* os, int err) {
  note_write_error(static_cast<AudioMonitorCallbackData*>(os->userdata), err, false);
}
