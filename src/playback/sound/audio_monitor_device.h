// The sound output's device side: the stream's write callback and the state it shares with
// the output mixer. The callback runs on the sound library's device thread, takes no lock
// and allocates nothing: during a run it copies the output ring, between runs it answers
// every request of the device with silence.
#pragma once

#include <soundio/soundio.h>

#include <sys/types.h>

#include <atomic>
#include <cstdint>

#include "playback/sound/audio_planar_ring_buffer.h"
#include "playback/sound/pulse_stream_timing.h"

struct AudioMonitorCallbackData {
  AudioPlanarRingBuffer* ring;  // the output ring
  // The frames the stream's queue holds (its granted latency), set before the stream
  // starts; 0 when unknown. A server may still ask for more at once: PipeWire's takes a
  // whole period of its graph (up to 8192 frames) whatever the queue it granted, and plays
  // nothing of a period it did not get whole. Every request is answered in full.
  uint32_t queue_frames = 0;
  // The most frames the device asked for in one callback, and the callbacks so far: how far
  // the output mixer must read ahead of the device.
  std::atomic<uint32_t> largest_request{0};
  std::atomic<uint32_t> requests{0};
  // The server's least request of the stream, as the last callback saw it; 0 unknown.
  std::atomic<uint32_t> min_request_frames{0};
  // The server waits for the stream's next sound when it ran dry, rather than running on
  // and dropping it, as the last callback saw it.
  std::atomic<bool> waits_when_dry{false};
  // The kernel's id of the thread the callbacks run on, 0 before the first; the output mixer
  // asks for that thread's priority (the callback itself never does what can block).
  std::atomic<pid_t> device_thread{0};
  // The monitor's owner thread, which the library makes run the first callback of a stream
  // that it starts: never taken for the device thread.
  std::atomic<pid_t> owner_thread{0};
  // True while a run's mixer feeds the ring. Between runs the ring is left alone and every
  // request is answered in full with silence: a stream left without its answer runs dry,
  // and a server that ran dry then counts more room than its queue has.
  std::atomic<bool> feeding{false};
  std::atomic<uint64_t> quiet_frames{0};  // silence written since feeding stopped
  // The ring is cleared only while the callback keeps off it: the main thread raises
  // `ring_blocked`, waits until no callback is inside, clears, lowers it.
  std::atomic<bool> ring_blocked{false};
  std::atomic<uint32_t> in_callback{0};
  std::atomic<uint64_t> frames_from_ring{0};  // frames copied from the ring
  std::atomic<uint64_t> frames_silent{0};     // frames of silence written
  std::atomic<uint32_t> underflows{0};        // reported by the library
  std::atomic<uint32_t> short_callbacks{0};   // the ring held less than the device could take
  std::atomic<int> write_error{0};            // last begin or end write error, 0 none
  std::atomic<uint8_t> write_error_is_end{0};
  // When armed (non-zero), the first callback that hands a non-silent sample to the device
  // stores the steady-clock time in ns here.
  std::atomic<int64_t> first_audible_ns{0};
  std::atomic<bool> want_first_audible{false};
  // Where the current run of the mixer is heard. Each callback counts the frames it hands to
  // the device since the run began and, from the latency the stream reports at that moment,
  // places the run's first mixed sample (the one after the silence ahead) on the steady clock.
  std::atomic<uint64_t> run_frames_written{0};
  std::atomic<uint64_t> run_silence_ahead{0};  // frames of silence ahead of the run's sound
  std::atomic<int64_t> run_sound_heard_ns{0};  // 0 until a callback has placed it
  std::atomic<int64_t> run_sound_heard_set_ns{0};  // when a callback last stored it, 0 none
  // When the last frame handed to the device is heard, as the last callback's report placed
  // it (a callback without a report: no sooner than what it took lasts): a device that asks
  // for nothing more has played out what it holds by then. 0 none.
  std::atomic<int64_t> run_given_until_ns{0};
  std::atomic<int64_t> run_sound_placed_ns{0};  // the last judged callback's own placement, 0 none
  std::atomic<int64_t> run_sound_placed_at_ns{0};  // and when that callback ran
  std::atomic<uint32_t> run_sound_unsettled{0};  // callbacks in a row whose placements disagreed
  // The earliest and latest of those placements.
  std::atomic<int64_t> run_sound_unsettled_lo_ns{0};
  std::atomic<int64_t> run_sound_unsettled_hi_ns{0};
  // The server's own reports of a PulseAudio stream (pulse_stream_timing.h), each one's
  // placement of the run's first sound: the device callback alone keeps them, and forgets
  // them at its next call once `run_reports_reset` is raised (a new run).
  static constexpr int kRunReportsKept = 64;
  struct RunReport {
    int64_t taken_ns;
    int64_t placed_ns;
  };
  RunReport run_reports[kRunReportsKept] = {};
  int run_reports_count = 0;
  int64_t report_asked_ns = 0;  // when the callback last asked the server for a report
  std::atomic<bool> run_reports_reset{true};

  // A pause drops the sound the server still queues for the stream: the main thread raises
  // `drop_requested` before it ends the feeding, and the callback's next write (silence) is
  // put at the server's read position in place of the queue. How many frames that dropped
  // comes from the server's reports of where the stream's writes land, before the drop and
  // after: `frames_dropped` then holds it, -1 while it is not known yet, -2 when it cannot be
  // (a stream whose server does not report the position).
  std::atomic<bool> drop_requested{false};
  std::atomic<int64_t> frames_dropped{-1};
  // The callback's own: frames written to the stream so far, the server's position of the
  // stream's write less that count (the same until a write is put elsewhere), and the one
  // from before a drop whose measure is under way.
  uint64_t stream_frames_written = 0;
  int64_t stream_write_offset = 0;
  bool stream_write_offset_known = false;
  int64_t drop_offset_before = 0;
  bool drop_measuring = false;
  // The report asked for right after a drop ends its measure when it comes.
  PulseReportWaiter drop_report;
  // A server with long periods asks for sound seldom: while a run is fed, a timer on its
  // connection (pulse_stream_timing.h) ticks between the requests and makes a pause's drop
  // at once. `drop_timer` is the stream's, made with it and let go when it is destroyed
  // (a tick due then frees it); `timer_stream` is the stream the ticks act on: the
  // callback sets it where it is null; the main thread makes it kTimerStreamClosing while
  // it destroys the stream, null after.
  PulseTimer* drop_timer = nullptr;
  std::atomic<SoundIoOutStream*> timer_stream{nullptr};
  static inline SoundIoOutStream* const kTimerStreamClosing = reinterpret_cast<SoundIoOutStream*>(alignof(SoundIoOutStream));
  // A new stream: its positions start again (main thread, before the stream's first callback).
  void reset_stream_positions() {
    stream_frames_written = 0;
    stream_write_offset_known = false;
    drop_measuring = false;
  }

  // Ends the feeding of a run: the device gets silence from its next request on.
  void stop_feeding() {
    if (feeding.exchange(false)) quiet_frames.store(0);
  }
};

// A callback's placement of the run's first sound, on the steady clock, made at `now_ns`:
// kept as where the run is heard once the callback judged before placed it within
// `kRunSoundAgreementNs`. A stream's latency reports after its queue was flushed, and a new
// stream's first ones, come from a stale read position: their placement moves on with the
// clock, and a single late report can be off as far. The picture follows this time, so
// only a placement that holds from one callback to the next moves it, and a callback less
// than `kRunSoundJudgedApartNs` after the one judged before is not judged (a stale
// placement would not have moved enough to tell). A device whose reports never agree that
// closely (one that counts its position in whole periods) has each taken as it comes after
// `kRunSoundUnsettledLimit` callbacks, when it lies within the span of those before it:
// stale reports, each later than all before, never are.
constexpr int64_t kRunSoundAgreementNs = 2'000'000;
constexpr int64_t kRunSoundJudgedApartNs = 5'000'000;
constexpr uint32_t kRunSoundUnsettledLimit = 8;
void audio_monitor_place_run_sound(AudioMonitorCallbackData* d, int64_t placed_ns, int64_t now_ns);

// The placement of the run's first sound from the server's reports kept in `d` (a new one
// taken at `report_taken_ns` placing it at `placed_ns` is added first): the latest placement
// among the reports of the last `kRunReportsSpanNs`. A report never places the sound later
// than it is heard, but up to a period of the server's graph earlier (pulse_stream_timing.h),
// so the latest is the nearest; a sound that comes later (after a stall) is followed from its
// first report, one that comes earlier once the reports before it are older than the span.
constexpr int64_t kRunReportsSpanNs = 6'000'000'000;
int64_t audio_monitor_place_by_reports(AudioMonitorCallbackData* d, int64_t report_taken_ns, int64_t placed_ns);

// The earliest a run's first sound may be placed, `now` seconds into the steady clock when
// its silence ahead ends at `sound_starts`: no report places it before that silence has
// played (one taken across the run's start, before the stream's flush, would), but a
// device whose clock runs fast plays each second of sound a little sooner than the steady
// clock's second, so the first sound, placed back from the sample heard now at the nominal
// rate, comes earlier and earlier as the run goes on. Held at the start, it would stop
// following the device after a minute or two and the picture would fall behind the sound.
// The bound gives way by kDeviceRateSpread of the time since the silence ended.
constexpr double kDeviceRateSpread = 500e-6;
double audio_monitor_earliest_run_sound(double sound_starts, double now);

// The largest period a sound server asks for at once: PipeWire's largest graph quantum.
constexpr uint32_t kAudioMonitorLargestPeriod = 8192;
// Until the device has asked this many times, its period is taken to be the largest one.
constexpr uint32_t kAudioMonitorRequestsToLearn = 16;
// How far, at least, the output mixer reads ahead of the device: what a thread of the busy
// machine may wait before it runs again.
constexpr uint32_t kAudioMonitorBusyReadAhead = 4800;
// The frames the output ring should hold ahead of the device: two of its largest requests
// (two of the largest period until its requests are known), two of its queue, and never
// less than kAudioMonitorBusyReadAhead; at most `capacity`.
uint32_t audio_monitor_read_ahead(const AudioMonitorCallbackData& d, uint32_t capacity);

// The stream's callbacks; the stream's userdata is its AudioMonitorCallbackData.
void audio_monitor_write_callback(SoundIoOutStream* os, int frame_count_min, int frame_count_max);
void audio_monitor_underflow_callback(SoundIoOutStream* os);
// The drop timer's tick (its owner the callback data): makes a pause's drop asked for.
void audio_monitor_drop_tick(void* owner);
// Replaces the library's default, which aborts the program.
void audio_monitor_error_callback(SoundIoOutStream* os, int err);

// Steady-clock nanoseconds.
int64_t audio_monitor_now_ns();
