/*
 * Builds the pieces of a snapshot's file name: a time text in one of four forms, an extension, and
 * a path not yet taken by a file. The time functions work from the frame number and rate alone,
 * and fall back to zero fields where the rate would lead to a division by zero. Fields are joined
 * with underscores.
 */
#include "tasks/snapshot/snapshot_name.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// The decimal value left-padded with "0" to `width` characters; a longer value stays whole.
std::string padded(uint64_t value, size_t width = 2) {
  std::string s = std::to_string(value);
  // 7 becomes "07"; 123 at width 2 stays "123".
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

std::string four_fields(uint64_t a, uint64_t b, uint64_t c, uint64_t d, size_t last_width = 2) {
  return padded(a) + "_" + padded(b) + "_" + padded(c) + "_" + padded(d, last_width);
}

// Rounding half away from zero, in double, as an integer.
int64_t round_away(double v) { return static_cast<int64_t>(std::round(v)); }

// The same in 32-bit float, for the frame counts of the HH_MM_SS_FF mode.
uint32_t round_away_f(float v) {
  const float r = std::round(v);
  // Converting a float outside the range of uint32_t is undefined, so both ends are clamped first.
  // The constant rounds up to 4294967296 as a float, hence the test with >=.
  return r <= 0.0f ? 0u : r >= 4294967295.0f ? UINT32_MAX : static_cast<uint32_t>(r);
}

}  // namespace

std::string snapshot_time_frame_number(uint32_t frame) { return std::to_string(frame); }

std::string snapshot_time_hh_mm_ss_ff(uint32_t n, float r) {
  // Written as a negation so that a NaN rate is caught too.
  if (!(r > 0.0f)) return four_fields(0, 0, 0, 0);
  const float per_minute = r * 60.0f;
  // Minutes and hours are rounded from the exact rate, not multiplied up from the rounded second.
  // At 29.97 fps fm is 1798, fh 107892 and fs 30, so frame 1800 gives one minute and 2 frames:
  // "00_01_00_02".
  const uint32_t fm = round_away_f(per_minute);
  const uint32_t fh = round_away_f(per_minute * 60.0f);
  const uint32_t fs = round_away_f(r);
  // A rate below 0.5 fps rounds to no frame per second: no time can be counted.
  if (fm == 0 || fh == 0 || fs == 0) return four_fields(0, 0, 0, 0);
  const uint32_t hours = n / fh, m = n % fh;
  const uint32_t minutes = m / fm, s = m % fm;
  return four_fields(hours, minutes, s / fs, s % fs);
}

std::string snapshot_time_hh_mm_ss_mmm(uint32_t n, float r) {
  if (!(r > 0.0f)) return four_fields(0, 0, 0, 0, 3);
  const float t = static_cast<float>(n) / r;
  // A tiny rate can push the quotient to infinity, which must not reach the integer casts.
  if (!std::isfinite(t)) return four_fields(0, 0, 0, 0, 3);
  const float whole = std::floor(t);
  uint64_t w = static_cast<uint64_t>(whole);
  uint64_t ms = static_cast<uint64_t>(std::round((t - whole) * 1000.0f));
  // Rounding can reach a full second: 59.9996 s has a fraction of 1000 ms, which is carried before
  // the split and gives "00_01_00_000", not "00_00_59_1000".
  if (ms >= 1000) {
    ms = 0;
    ++w;
  }
  return four_fields(w / 3600, (w % 3600) / 60, w % 60, ms, 3);
}

std::string snapshot_time_timecode(uint32_t n, const SnapshotTiming& timing) {
  const uint64_t num = timing.fps_num, den = timing.fps_den;
  if (den == 0) return four_fields(0, 0, 0, 0);
  const double rate = double(num) / double(den);
  int64_t nominal;
  // The nominal rate is the number of frame labels in one second of timecode: 25/1 gives 25, and
  // 30000/1001 gives 30 although fewer frames pass in a real second.
  if (den == 1)
    nominal = int64_t(num);
  else if (den == 1001 && (num == 60000 || num == 30000 || num == 24000))
    nominal = int64_t(num / 1000);
  else
    nominal = round_away(rate);
  int64_t drop = 0;
  double working = double(nominal);
  if (timing.drop_frame) {
    // The labels skipped per minute: about 1.998 at 30000/1001, so 2, and 4 at 60000/1001. Day and
    // ten-minute lengths then count real frames, so they use the true rate.
    drop = round_away(0.066666 * double(num) / double(den));
    working = rate;
  }
  const int64_t per_day = round_away(working * 60 * 60 * 24);
  // Must stand before the modulo by per_day and the divisions by nominal, which would otherwise
  // divide by zero.
  if (nominal <= 0 || per_day <= 0) return four_fields(0, 0, 0, 0);
  int64_t v = int64_t(uint32_t(timing.timecode_offset + n)) % per_day;
  if (timing.drop_frame) {
    const int64_t per_ten_minutes = round_away(working * 60 * 10);
    const int64_t per_minute_dropped = round_away(working) * 60 - drop;
    if (per_ten_minutes > 0 && per_minute_dropped > 0) {
      // Turns a real frame count into a label count by adding the skipped labels: nine minutes'
      // worth for each full ten minutes, then one for each further minute begun. At 30000/1001, v
      // = 1800 gains 2 and reads "00_01_00_02", while v = 17982, exactly ten minutes, gains 18 and
      // reads "00_10_00_00".
      const int64_t k = v / per_ten_minutes, m = v % per_ten_minutes;
      if (m > drop)
        v += 9 * drop * k + drop * ((m - drop) / per_minute_dropped);
      else
        v += 9 * drop * k;
    }
  }
  const int64_t seconds_total = v / nominal;
  return four_fields(uint64_t(seconds_total / 3600), uint64_t((seconds_total / 60) % 60),
                     uint64_t(seconds_total % 60), uint64_t(v % nominal));
}

std::string snapshot_time_text(SnapshotTimeMode mode, uint32_t frame, const SnapshotTiming& timing) {
  switch (mode) {
    case SNAPSHOT_TIME_FRAME_NUMBER:
      return snapshot_time_frame_number(frame);
    case SNAPSHOT_TIME_HH_MM_SS_FF:
      return snapshot_time_hh_mm_ss_ff(frame, timing.fps_float);
    case SNAPSHOT_TIME_TIMECODE:
      return snapshot_time_timecode(frame, timing);
    default:
      return snapshot_time_hh_mm_ss_mmm(frame, timing.fps_float);
  }
}

std::string snapshot_extension(uint32_t render_video_fmt) {
  switch (render_video_fmt) {
    case 12: return "jpg";
    case 13: return "png";
    case 5:
    case 6: return "mp4";
    default: return "mov";
  }
}

bool snapshot_file_exists(const std::string& path) {
  std::error_code ec;
  // The error_code form does not throw; a status that cannot be determined counts as no file.
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  return std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

std::string snapshot_free_path(const std::string& folder, const std::string& name, const std::string& extension) {
  const std::string stem = (std::filesystem::path(folder) / name).string();
  // The extension is appended as text because the name may contain dots itself: "clip.v2_10" must
  // not lose its ".v2_10".
  std::string candidate = stem + "." + extension;
  for (uint64_t i = 1; snapshot_file_exists(candidate); ++i) candidate = stem + "_" + std::to_string(i) + "." + extension;
  return candidate;
}
