/*
 * Turns benchmark figures into text, for single values in the result rows and for the lines of the
 * report. Times arrive in seconds and are shown in milliseconds; the measured bitrates are
 * multiplied by 8 before they reach the bitrate text, which takes bits. The row table fixes an
 * order that the dialog relies on when it fills its rows by index.
 */
#include "tasks/benchmark/benchmark_result_texts.h"

#include <cmath>
#include <cstdio>

#include "playback/file/file_to_play.h"

namespace pelmo::tasks {

namespace {

template <class... Args>
std::string format(const char* fmt, Args... args) {
  // The first call only measures and the second writes. The size + 1 covers the terminator that a
  // std::string keeps behind its characters; a failed measurement gives an empty string.
  const int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::snprintf(s.data(), s.size() + 1, fmt, args...);
  return s;
}

std::string ms_line(const char* name, const PlayerBenchResult& r) {
  return format("%s (ms) : Average : %.2f / Min : %.2f / Max : %.2f", name, r.average * 1000, r.min * 1000,
                r.max * 1000);
}

// before_max is what stands before the last slash: the read and decode lines pass a blank, the
// global line nothing.
std::string fps_line(const char* name, const PlayerBenchResult& r, const char* before_max) {
  return format("%s (fps) : Average : %.2f fps (x %.2f) / Min : %.2f fps (x %.2f)%s/ Max : %.2f fps (x %.2f)", name,
                r.fps_average, r.ratio_average, r.fps_min, r.ratio_min, before_max, r.fps_max, r.ratio_max);
}

}  // namespace

const std::vector<BenchmarkRowSpec>& benchmark_rows() {
  static const std::vector<BenchmarkRowSpec> rows = {
      {"", BENCHMARK_ROW_HEADER, 0},          {"Disk read (ms)", BENCHMARK_ROW_MS, 2},
      {"Disk read (Fps)", BENCHMARK_ROW_FPS, 1}, {"Decode (ms)", BENCHMARK_ROW_MS, 2},
      {"Decode (Fps)", BENCHMARK_ROW_FPS, 1},    {"Global (ms)", BENCHMARK_ROW_MS, 2},
      {"Global (Fps)", BENCHMARK_ROW_FPS, 0},    {"Disk bitrate", BENCHMARK_ROW_BITRATE, 0},
  };
  return rows;
}

uint64_t benchmark_detail_level(uint64_t stored) { return stored == 1 || stored == 2 ? stored : 0; }

// Level 0 leaves the header, "Global (Fps)" and "Disk bitrate"; level 1 adds the read and decode
// rates, and level 2 the three rows of times.
bool benchmark_row_shown(uint32_t row_level, uint64_t detail_level) {
  if (row_level == 0) return true;
  if (row_level == 1) return detail_level == 1 || detail_level == 2;
  return row_level == 2 && detail_level == 2;
}

std::string benchmark_bitrate_text(double bits_per_s, bool in_bits) {
  // The range is tested before the cast, since converting a double that does not fit is undefined.
  // The literal becomes 2^64 as a double, so whatever is below it fits.
  const double r = std::round(bits_per_s);
  // Not a number and negative rates read as 0; rates past 64 bits as the largest.
  const uint64_t v = !(r > 0) ? 0 : r >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(r);
  return FileToPlay::rate_str(v, in_bits);
}

std::optional<std::string> benchmark_row_value_text(BenchmarkRowMode mode, double value, double src_fps,
                                                    bool in_bits) {
  switch (mode) {
    case BENCHMARK_ROW_MS: return format("%.2f ms", value * 1000);
    // The factor compares with the source's own rate: 50 measured on a 25 fps movie gives "50.00
    // Fps (x 2.00)".
    case BENCHMARK_ROW_FPS: return format("%.2f Fps (x %.2f)", value, value / src_fps);
    case BENCHMARK_ROW_BITRATE: return benchmark_bitrate_text(value, in_bits);
    default: return std::nullopt;
  }
}

std::vector<std::string> benchmark_report_lines(const PlayerDiskReadBenchmark& b, bool in_bits) {
  const PlayerBenchResult& bitrate = b.res_bitrate;
  return {
      ms_line("Disk read", b.res_disk_read),
      fps_line("Disk read", b.res_disk_read, " "),
      "",
      ms_line("Decode", b.res_decode),
      fps_line("Decode", b.res_decode, " "),
      "",
      ms_line("Global", b.res_global),
      fps_line("Global", b.res_global, ""),
      "",
      "Disk bitrate : Average : " + benchmark_bitrate_text(bitrate.average * 8, in_bits) +
          " / Min : " + benchmark_bitrate_text(bitrate.min * 8, in_bits) +
          " / Max : " + benchmark_bitrate_text(bitrate.max * 8, in_bits),
  };
}

}  // namespace pelmo::tasks
