// Time texts of the player: the four time display modes (HH:MM:SS:FF from frame 0,
// timecode with the start timecode and drop-frame, HH:MM:SS.mmm, frame number) and the
// reading of a typed time or offset. Pure arithmetic: the time display widget shows
// and reports what these functions compute.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmo::toolkit {

// The time display modes, as stored in the preferences.
enum TimeDisplayMode : std::uint32_t {
  kTimeModeFrom0 = 0,     // "HH:MM:SS:FF"
  kTimeModeTimecode = 1,  // "Timecode"
  kTimeModeMillis = 2,    // "HH:MM:SS.Mill"
  kTimeModeFrames = 3,    // "Frames"
};

// An exact frame rate, num / den frames per second.
struct TimeRate {
  std::uint32_t num = 25;
  std::uint32_t den = 1;
};

// The decimal value left-padded with "0" to at least `min_width` characters; a longer
// value is kept whole.
std::string padded_field(std::int64_t value, int min_width = 2);

// The whole-number rate of timecodes: num when den is 1, 24, 30 or 60 for the NTSC
// rates over 1001, otherwise num / den rounded (0 below half a frame per second).
std::uint32_t integer_rate(TimeRate rate);

// Frames dropped per minute in drop-frame timecode (2 at 30000/1001, 4 at 60000/1001).
std::uint32_t drop_frames_per_minute(TimeRate rate);

// "HH:MM:SS:FF" of a frame count at `fps` (single precision, as the display keeps it).
// Every field is 0 when the rate rounds to 0 frames per second.
std::string text_hh_mm_ss_ff(std::uint32_t frames, float fps);

// "HH:MM:SS.mmm" of a frame count at `fps`; every field 0 when fps is not above 0.
std::string text_hh_mm_ss_ms(std::uint32_t frames, float fps);

// The timecode of frame `frame` with the start timecode `start_tc` (frames) added,
// wrapping after 24 hours; fields joined with ";" in drop-frame, ":" otherwise. Every
// field is 0 when the rate rounds to 0 frames per second.
std::string text_timecode(std::uint32_t frame, TimeRate rate, std::uint32_t start_tc,
                          bool drop_frame);

// A typed time: an absolute frame, or an offset when the text holds "+" or "-".
struct TimeEntry {
  enum class Kind { Absolute, Forward, Backward };
  Kind kind = Kind::Absolute;
  std::uint32_t frames = 0;
};

// What a typed time is read against.
struct TimeEntryContext {
  TimeRate rate;
  bool drop_frame = false;
  std::uint32_t mode = kTimeModeFrom0;
  std::uint32_t start_tc = 0;
};

// Reads a typed time. Fields are split at ":", ";", "." and ","; from the last one
// backwards they are frames, seconds, minutes and hours (earlier fields are ignored,
// missing ones are 0); each is a whole number from 0 to 4294967295. Seconds and
// minutes above 59 carry. Drop-frame timecodes skip the dropped frame numbers.
// In the timecode mode an absolute time is a timecode: the start timecode is taken
// off, and a time before it belongs to the next day (timecodes wrap at 24 hours; frame 0
// when even a day later it comes before the start). In the milliseconds mode a text
// holding "." ends in milliseconds, so a shown time typed back gives the shown frame.
// A count beyond 4294967295 frames stays at 4294967295.
// Nothing when the text (its signs removed, given back in `read_text`) cannot be read.
std::optional<TimeEntry> parse_time_entry(std::string_view text, const TimeEntryContext& ctx,
                                          std::string* read_text = nullptr);

}  // namespace pelmo::toolkit
