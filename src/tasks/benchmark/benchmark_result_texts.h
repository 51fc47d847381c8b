// The texts of the benchmark's results: the values of its result rows by row mode, the
// bitrate text, the rows' order, names and detail levels, and the report lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tasks/benchmark/player_disk_read_benchmark.h"

namespace pelmo::tasks {

// Row modes: 0 the header, 1 times in milliseconds, 2 frame rates, 3 bitrate.
using BenchmarkRowMode = uint64_t;
enum : BenchmarkRowMode {
  BENCHMARK_ROW_HEADER = 0,
  BENCHMARK_ROW_MS = 1,
  BENCHMARK_ROW_FPS = 2,
  BENCHMARK_ROW_BITRATE = 3,
};

struct BenchmarkRowSpec {
  const char* name;
  BenchmarkRowMode mode;
  uint32_t level;  // 0 always shown, 1 Advanced and Expert, 2 Expert only
};

// The eight rows in display order: the header, then read, decode and global times and
// rates, and the disk bitrate.
const std::vector<BenchmarkRowSpec>& benchmark_rows();

// The detail level of a stored value: 1 and 2 stay, anything else is 0 (Basic).
uint64_t benchmark_detail_level(uint64_t stored);
// Whether a row of `row_level` shows at `detail_level`.
bool benchmark_row_shown(uint32_t row_level, uint64_t detail_level);

// A rate in bits per second, rounded half away from zero, as the program's rate text in
// bits ("bits") or bytes ("B"): "999 bits/s", "1.25 MB/s"...
std::string benchmark_bitrate_text(double bits_per_s, bool in_bits);

// One value of a row: mode 1 "%.2f ms" of value x 1000; mode 2 "%.2f Fps (x %.2f)" of the
// value and value / src_fps; mode 3 the bitrate text. Nothing for another mode.
std::optional<std::string> benchmark_row_value_text(BenchmarkRowMode mode, double value, double src_fps,
                                                    bool in_bits);

// The report's result lines for a finished measurement.
std::vector<std::string> benchmark_report_lines(const PlayerDiskReadBenchmark& bench, bool in_bits);

}  // namespace pelmo::tasks
