/*
 * Turns frame counts into time texts and typed times back into frame counts. The display functions
 * split a count by frames per hour, minute and second, or, for timecodes, first add the skipped
 * numbers and then split by the whole-number rate. parse_time_entry goes the other way: it takes
 * off the signs, splits the fields, carries seconds and minutes, and counts frames by the rule of
 * the current mode. Both directions share integer_rate and drop_frames_per_minute, so a change to
 * either affects what is shown and what is read. No state is kept between calls.
 */
#include "toolkit/controls/time_text.h"

#include <cmath>
#include <limits>
#include <vector>

namespace pelmo::toolkit {
namespace {

// The largest count TimeEntry::frames can hold; parsing works in 64 bits and is cut to this before
// the final cast.
constexpr std::uint64_t kMaxFrames = std::numeric_limits<std::uint32_t>::max();

std::string join4(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d,
                  const char* sep) {
  return padded_field(static_cast<std::int64_t>(a)) + sep +
         padded_field(static_cast<std::int64_t>(b)) + sep +
         padded_field(static_cast<std::int64_t>(c)) + sep +
         padded_field(static_cast<std::int64_t>(d));
}

bool is_separator(char c) { return c == ':' || c == ';' || c == '.' || c == ','; }

// A whole number 0..4294967295, blanks around it allowed; an empty field is 0.
std::optional<std::uint64_t> read_field(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  std::uint64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the field is.
    if (value > kMaxFrames) return std::nullopt;
  }
  return value;
}

bool is_blank(std::string_view field) {
  for (char c : field)
    if (c != ' ' && c != '\t') return false;
  return true;
}

}  // namespace

std::string padded_field(std::int64_t value, int min_width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < min_width)
    digits.insert(0, static_cast<std::size_t>(min_width) - digits.size(), '0');
  return digits;
}

std::uint32_t integer_rate(TimeRate rate) {
  if (rate.den == 1) return rate.num;
  if (rate.den == 1001 && (rate.num == 24000 || rate.num == 30000 || rate.num == 60000))
    return rate.num / 1000;
  if (rate.den == 0) return 0;
  return static_cast<std::uint32_t>(std::llround(double(rate.num) / double(rate.den)));
}

std::uint32_t drop_frames_per_minute(TimeRate rate) {
  if (rate.den == 0) return 0;
  // The rounding matters: 29.97 * 0.066666 is about 1.998 and becomes 2.
  return static_cast<std::uint32_t>(std::llround(double(rate.num) / double(rate.den) * 0.066666));
}

std::string text_hh_mm_ss_ff(std::uint32_t frames, float fps) {
  // The negated test turns away NaN as well as zero and negative rates.
  if (!(fps > 0)) return join4(0, 0, 0, 0, ":");
  const auto per_hour = static_cast<std::uint64_t>(std::llroundf(60.0f * (fps * 60.0f)));
  const auto per_minute = static_cast<std::uint64_t>(std::llroundf(fps * 60.0f));
  const auto per_second = static_cast<std::uint64_t>(std::llroundf(fps));
  // Below half a frame per second there is no whole frame in a second to count.
  if (per_hour == 0 || per_minute == 0 || per_second == 0) return join4(0, 0, 0, 0, ":");
  // At 25 fps, 93784 frames leave 3784 after 1 hour of 90000, then 784 after 2 minutes of 1500,
  // which is 31 seconds and 9 frames: "01:02:31:09".
  const std::uint64_t hh = frames / per_hour;
  const std::uint64_t r = frames % per_hour;
  const std::uint64_t mm = r / per_minute;
  const std::uint64_t r2 = r % per_minute;
  return join4(hh, mm, r2 / per_second, r2 % per_second, ":");
}

std::string text_hh_mm_ss_ms(std::uint32_t frames, float fps) {
  std::uint64_t seconds = 0;
  long ms = 0;
  if (fps > 0) {
    const float t = static_cast<float>(frames) / fps;
    const float s = std::floor(t);
    ms = std::lroundf((t - s) * 1000.0f);
    seconds = static_cast<std::uint64_t>(s);
    // A remainder such as 0.9996 s rounds to 1000 ms, which would need a fourth digit, so it
    // carries into the seconds.
    if (ms == 1000) {
      ms = 0;
      ++seconds;
    }
  }
  return padded_field(static_cast<std::int64_t>(seconds / 3600)) + ":" +
         padded_field(static_cast<std::int64_t>(seconds % 3600 / 60)) + ":" +
         padded_field(static_cast<std::int64_t>(seconds % 60)) + "." + padded_field(ms, 3);
}

std::string text_timecode(std::uint32_t frame, TimeRate rate, std::uint32_t start_tc,
                          bool drop_frame) {
  const char* sep = drop_frame ? ";" : ":";
  const std::uint64_t fi = integer_rate(rate);
  const std::uint32_t total = frame + start_tc;  // wraps as the stored 32-bit count does
  double fr = double(fi);
  std::uint64_t dn = 0;
  if (drop_frame && rate.den != 0) {
    // Drop-frame measures the day and the ten-minute block with the exact rate, while the fields
    // are still split by the whole-number rate `fi`.
    fr = double(rate.num) / double(rate.den);
    dn = drop_frames_per_minute(rate);
  }
  const auto per_day = static_cast<std::uint64_t>(std::llround(fr * 60 * 60 * 24));
  if (fi == 0 || per_day == 0) return join4(0, 0, 0, 0, sep);
  std::uint64_t h = total % per_day;
  if (drop_frame) {
    const auto per_10_min = static_cast<std::uint64_t>(std::llround(fr * 60 * 10));
    const auto per_minute = static_cast<std::uint64_t>(std::llround(fr)) * 60;
    // Keeps both divisors below above zero.
    if (per_10_min > 0 && per_minute > dn) {
      // Adds the skipped numbers back: nine skips for each full ten-minute block, then one for
      // each minute begun in the current block after its first. At 30000/1001, frame 1800 has d =
      // 0 and m = 1800, so 2 * (1798 / 1798) = 2 is added, and 1802 reads "00;01;00;02".
      const std::uint64_t d = h / per_10_min;
      const std::uint64_t m = h % per_10_min;
      // Without this test the unsigned m - dn would wrap in the first frames of a block.
      if (m > dn)
        h += 9 * dn * d + dn * ((m - dn) / (per_minute - dn));
      else
        h += 9 * dn * d;
    }
  }
  const std::uint64_t secs = h / fi;
  return join4(secs / 3600, secs / 60 % 60, secs % 60, h % fi, sep);
}

std::optional<TimeEntry> parse_time_entry(std::string_view text, const TimeEntryContext& ctx,
                                          std::string* read_text) {
  TimeEntry entry;
  std::string s(text);
  // A sign counts wherever it stands in the text, and "+" wins when both are present.
  if (s.find('+') != std::string::npos)
    entry.kind = TimeEntry::Kind::Forward;
  else if (s.find('-') != std::string::npos)
    entry.kind = TimeEntry::Kind::Backward;
  if (entry.kind != TimeEntry::Kind::Absolute)
    std::erase_if(s, [](char c) { return c == '+' || c == '-'; });
  // Filled before the first return, so a caller can quote the text even when reading fails.
  if (read_text) *read_text = s;
  if (s.empty()) return std::nullopt;

  std::vector<std::string_view> fields;
  char last_separator = 0;
  std::size_t begin = 0;
  // Runs one step past the end so that the last field is closed like the others. "12:" thus ends
  // in an empty field, which reads as 0 frames after 12 seconds.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || is_separator(s[i])) {
      // The fields are views into `s`, which must stay unchanged from here on.
      fields.emplace_back(std::string_view(s).substr(begin, i - begin));
      if (i < s.size()) last_separator = s[i];
      begin = i + 1;
    }
  }
  // From the last field backwards: frames (or the fraction of a second), seconds,
  // minutes, hours.
  std::uint64_t value[4] = {0, 0, 0, 0};
  for (std::size_t k = 0; k < 4 && k < fields.size(); ++k) {
    const auto v = read_field(fields[fields.size() - 1 - k]);
    if (!v) return std::nullopt;
    value[k] = *v;
  }
  std::uint64_t seconds = value[1];
  // Seconds carry first, since they can push the minutes past 59: 59 minutes 90 seconds becomes 1
  // hour 0 minutes 30 seconds.
  std::uint64_t minutes = value[2] + seconds / 60;
  seconds %= 60;
  const std::uint64_t hours = value[3] + minutes / 60;
  minutes %= 60;

  const bool millis = ctx.mode == kTimeModeMillis && last_separator == '.' && fields.size() > 1;
  std::uint64_t frames = 0;
  if (millis) {
    const std::string_view fraction = fields.back();
    double part = 0;
    double scale = 1;
    if (!is_blank(fraction)) {
      // Digits count as decimal places, so ".5" is 500 ms and ".05" is 50 ms. read_field has
      // already refused anything but digits and blanks.
      for (char c : fraction) {
        if (c >= '0' && c <= '9') {
          scale /= 10;
          part += (c - '0') * scale;
        }
      }
    }
    const double fps = ctx.rate.den ? double(ctx.rate.num) / double(ctx.rate.den) : 0.0;
    const double total = (double(hours) * 3600 + double(minutes) * 60 + double(seconds) + part) * fps;
    // The limit is tested on the double, because llround has no defined result for a value too
    // large for its type.
    frames = total >= double(kMaxFrames) ? kMaxFrames : static_cast<std::uint64_t>(std::llround(total));
  } else {
    const std::uint64_t fi = integer_rate(ctx.rate);
    const std::uint64_t dn = ctx.drop_frame ? drop_frames_per_minute(ctx.rate) : 0;
    const std::uint64_t tm = hours * 60 + minutes;
    const std::uint64_t counted = fi * (hours * 3600 + minutes * 60 + seconds) + value[0];
    // One skip per minute except each tenth, the reverse of text_timecode: "00;01;00;02" counts
    // 1802, less 2 * (1 - 0), which is frame 1800.
    const std::uint64_t dropped = dn * (tm - tm / 10);
    frames = counted > dropped ? counted - dropped : 0;
  }
  if (frames > kMaxFrames) frames = kMaxFrames;

  if (ctx.mode == kTimeModeTimecode && entry.kind == TimeEntry::Kind::Absolute) {
    // A timecode before the start belongs to the next day (timecodes wrap at 24 hours).
    const double fr = ctx.drop_frame && ctx.rate.den
                          ? double(ctx.rate.num) / double(ctx.rate.den)
                          : double(integer_rate(ctx.rate));
    // At 25 fps with a start of 90000, a typed 00:59:59:00 is 89975; a day of 2160000 is added,
    // giving frame 2159975.
    const auto per_day = static_cast<std::uint64_t>(std::llround(fr * 86400));
    if (frames >= ctx.start_tc)
      frames -= ctx.start_tc;
    else if (frames + per_day > ctx.start_tc)
      frames = frames + per_day - ctx.start_tc;
    else
      frames = 0;
    // Needed again because at very high rates the added day alone can exceed the limit.
    if (frames > kMaxFrames) frames = kMaxFrames;
  }
  entry.frames = static_cast<std::uint32_t>(frames);
  return entry;
}

}  // namespace pelmo::toolkit
