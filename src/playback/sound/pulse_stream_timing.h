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
// Asks the server for a report of the stream now; from the write callback.
void pulse_stream_ask_report(SoundIoOutStream* os);
// The stream's minimum request in frames, 0 when unknown; from the write callback.
uint32_t pulse_stream_min_request_frames(SoundIoOutStream* os);
