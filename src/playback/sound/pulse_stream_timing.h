// When a PulseAudio stream plays what is written to it next, from the server's own last
// report of the stream's read and write positions, without libpulse's interpolation.
//
// The sound library reads the stream's latency through libpulse's interpolating timer, whose
// rate is fitted to the reports it gets; PipeWire's pulse server reports a read position
// that moves by whole periods of its graph, and the fitted rate then runs off by up to a few
// per cent between reports: the latency read comes out tens of milliseconds too long or too
// short, more with a larger period. Each report itself places the stream's frames exactly,
// the period it reports from aside: PipeWire counts a period as read one period before it
// plays it, so a report never places the sound later than it is heard, and the latest of a
// few reports is the nearest.
#pragma once

#include <soundio/soundio.h>

#include <atomic>
#include <cstdint>
#include <optional>

struct PulseStreamReport {
  int64_t taken_ns;          // steady-clock ns of the server's report
  int64_t next_frame_heard_ns;  // when the frame written next is heard, by this report
};

// The stream's last report, read in its write callback (the library's event thread, which
// holds libpulse's lock there); empty when the stream is not a PulseAudio one of the library
// build this was written for, or when the report is stale (the stream is not playing, its
// positions were reset since, or the report is older than a second). When the report is old, asks the server for a new one (the
// steady-clock ns of the last asking are in `asked_ns`).
std::optional<PulseStreamReport> pulse_stream_report(SoundIoOutStream* os, int64_t& asked_ns);

// PulseAudio asks a stream for its sound every 20 ms by default, and the first sound of a
// play waits for the next request: asks for requests of kSmallRequestSeconds instead. Not
// on PipeWire's pulse server, which would run its whole graph at that period. Asks too for
// a prebuffer of one request: a server that ran dry of the stream (a machine too busy to run
// it, or to run the mixer) then waits for the next sound and plays it whole, where without
// one its read position runs on in silence and drops the next sound up to where it went, a
// stretch of the movie never heard whose length no late report can tell. Called once,
// from the stream's first write callback (libpulse's lock held); the server's name comes
// later, on the library's event thread.
inline constexpr double kSmallRequestSeconds = 0.005;
void pulse_stream_ask_buffering(SoundIoOutStream* os);
// True once the server holds the stream's prebuffer: it waits for sound when it runs dry
// instead of running on. From the write callback.
bool pulse_stream_waits_when_dry(SoundIoOutStream* os);
// Where the stream's next write lands in the server's queue, in frames from the stream's
// start, as the server last reported it (libpulse counts the writes since); empty when
// unknown: not a PulseAudio stream, no report yet, or a write that moved the position
// (a cleared stream) not yet reported. From the write callback.
std::optional<int64_t> pulse_stream_write_frame(SoundIoOutStream* os);
// Asks the server for a report of the stream now; from the write callback. With a waiter,
// `answered(os)` runs once the report is in (on the library's event thread, libpulse's lock
// held), sooner than the stream's next request on a server with long periods; a stream
// disconnected first never answers. The waiter outlives the stream.
struct PulseReportWaiter {
  void (*answered)(SoundIoOutStream* os) = nullptr;
  SoundIoOutStream* os = nullptr;
};
void pulse_stream_ask_report(SoundIoOutStream* os, PulseReportWaiter* waiter = nullptr);
// The stream's minimum request in frames, 0 when unknown; from the write callback.
uint32_t pulse_stream_min_request_frames(SoundIoOutStream* os);

// A timer on the server connection of a PulseAudio stream: its tick runs on the library's
// event thread with libpulse's lock held, as the write callback does. A server with long
// periods asks for sound seldom (PipeWire's every period of its graph, up to 170 ms), and
// what must reach it sooner (a pause's drop) goes at the next tick instead. libpulse frees
// a connection's timers only with the connection, and a due tick reads the timer's record:
// the record is freed by the last of its owner and its due tick to let it go. The owner
// lets go with pulse_timer_release.
struct PulseTimer {
  std::atomic<void*> owner{nullptr};
  void (*tick)(void* owner) = nullptr;
  const void* context = nullptr;  // the connection the timer was made on (pa_context)
  void* event = nullptr;          // its pa_time_event
  std::atomic<bool> armed{false};  // a tick is due
  std::atomic<int> holders{1};     // the owner, and a due tick
};
// From the write callback or a tick: the timer ticks once, `after_us` microseconds from now,
// unless a tick is due already (made on the stream's connection the first time, and anew on
// a new connection). False when the stream is not a PulseAudio one.
bool pulse_timer_arm(PulseTimer* timer, SoundIoOutStream* os, uint64_t after_us);
// The owner lets the timer go: no tick calls it from now on, once a tick under way has ended
// (the caller takes the connection's lock once after this, before it frees what `tick` uses).
// A tick due soon is waited for, up to `wait_ms`, so that the record is not left to a
// connection that may end first.
void pulse_timer_release(PulseTimer* timer, int wait_ms);
// From the write callback or a tick: the server drops what it queues for the stream now; the
// stream's next request is answered at its read position.
bool pulse_stream_flush(SoundIoOutStream* os);
