// The times of the transport: the clock's interval, where the sound starts, how long a
// one-frame sound preview keeps the output open, and the sound range of the in/out points.
#pragma once

#include <cstdint>

namespace pelmo::app {

// The clock ticks once per frame whatever the step: 1 / rate seconds.
double clock_interval_seconds(float fps);

// The clock's origin once aligned to `to` (both steady-clock seconds): `to`, unless it moves
// the origin by less than half a millisecond, which is left alone.
double aligned_clock_origin(double origin, double to);

// The time the sound starts at for the frame on screen: its start, or its end when the
// step is negative (reverse play starts with the end of the current frame).
double audio_start_time(uint32_t current_frame, float fps, int32_t step);

// The duration of one frame's sound preview (single precision, as the output mixer takes it).
float preview_duration(float fps);

// After a preview has played out, the output stops 2 x r seconds later, r being a frame's
// duration kept between 0.1 and 1 s.
double preview_stop_delay(float fps);

// The silence ahead of a play's sound: its first new frame is due one frame after the first
// sample and is drawn that much ahead by its way to the screen; the silence covers what the
// way takes beyond that frame, with a few milliseconds for the first tick to come. 0 when
// the frame is long enough. Never more than kMostPlaySoundLead: a longer way (a heavy movie,
// a busy machine) would hold back the sound of every start, so there the first frames are
// given back unshown instead, and the picture begins, with its sound, at the frame it can
// bring to the screen in time.
constexpr double kMostPlaySoundLead = 0.010;
double play_sound_lead(double screen_latency, float fps);

// The sound range of the in/out points in seconds: from the in point's start (0 when unset
// or at 0) to the out point's end (the movie's end when unset).
struct AudioRange {
  double start;
  double end;
};
AudioRange audio_range_seconds(int32_t in_point, int32_t out_point, float fps, double duration_sec);

}  // namespace pelmo::app
