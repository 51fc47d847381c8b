// The benchmark's result texts: row values by mode, bitrate units, detail levels and the
// report lines.
#include "tasks/benchmark/benchmark_result_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tasks/progress/save_report.h"

namespace pelmo::tasks {
namespace {

TEST(BenchmarkResultTexts, RowValues) {
  struct Case {
    BenchmarkRowMode mode;
    double value, src_fps;
    bool bits;
    const char* text;
  };
  // Times come in seconds: 0.0123456 becomes 12.35 ms. Rates come in bits: 10e6 / 8 gives 1.25
  // MB/s. 999999.5 is rounded to 1000000 before its prefix is picked, or it would read 1000.00
  // kbits/s. Going to bytes cuts instead of rounding, so 7999 / 8 = 999.875 stays 999 B/s.
  const Case cases[] = {
      {BENCHMARK_ROW_MS, 0.0123456, 0, false, "12.35 ms"},
      {BENCHMARK_ROW_FPS, 50.0, 25.0, false, "50.00 Fps (x 2.00)"},  // 20 ms a frame at 25 fps
      {BENCHMARK_ROW_FPS, 1 / 0.020, 25.0, true, "50.00 Fps (x 2.00)"},
      {BENCHMARK_ROW_BITRATE, 1250000.0 * 8, 0, true, "10.00 Mbits/s"},
      {BENCHMARK_ROW_BITRATE, 1250000.0 * 8, 0, false, "1.25 MB/s"},
      {BENCHMARK_ROW_BITRATE, 998.5, 0, true, "999 bits/s"},  // rounded half away from zero
      {BENCHMARK_ROW_BITRATE, 999.4, 0, true, "999 bits/s"},
      {BENCHMARK_ROW_BITRATE, 999999.5, 0, true, "1.00 Mbits/s"},
      {BENCHMARK_ROW_BITRATE, 12345.0, 0, true, "12.35 kbits/s"},
      {BENCHMARK_ROW_BITRATE, 4.2e9, 0, true, "4.20 Gbits/s"},
      {BENCHMARK_ROW_BITRATE, 7999.0, 0, false, "999 B/s"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(benchmark_row_value_text(c.mode, c.value, c.src_fps, c.bits), c.text) << c.text;
  // The header and an unknown mode yield no text at all, so a caller has to test the result before
  // using it.
  EXPECT_FALSE(benchmark_row_value_text(BENCHMARK_ROW_HEADER, 1, 1, false));
  EXPECT_FALSE(benchmark_row_value_text(9, 1, 1, false));
}

TEST(BenchmarkResultTexts, DetailLevels) {
  // A level out of range counts as 0, the shortest view.
  EXPECT_EQ(benchmark_detail_level(7), 0u);
  EXPECT_EQ(benchmark_detail_level(1), 1u);
  EXPECT_EQ(benchmark_detail_level(2), 2u);
  // Collects the names in table order; the empty name is the header, which is shown at each level.
  auto shown = [](uint64_t level) {
    std::vector<std::string> names;
    for (const BenchmarkRowSpec& row : benchmark_rows())
      if (benchmark_row_shown(row.level, level)) names.push_back(row.name);
    return names;
  };
  EXPECT_EQ(shown(0), (std::vector<std::string>{"", "Global (Fps)", "Disk bitrate"}));
  EXPECT_EQ(shown(1), (std::vector<std::string>{"", "Disk read (Fps)", "Decode (Fps)", "Global (Fps)", "Disk bitrate"}));
  EXPECT_EQ(shown(2).size(), benchmark_rows().size());
}

TEST(BenchmarkResultTexts, ReportLines) {
  PlayerDiskReadBenchmark b;
  // The shortest time pairs with the highest rate: 0.004 s is 250 fps, and 250 / 25 is the factor
  // 10. So the rates start with the maximum, while the times start, after the first field, with
  // the minimum.
  b.res_disk_read = {0.1, 0.004, 0.006, 0.005, 250, 10, 1000 / 6.0, 1000 / 150.0, 200, 8};
  b.res_decode = b.res_disk_read;
  b.res_global = {0.5, 0.018, 0.022, 0.020, 1000 / 18.0, 1000 / 450.0, 1000 / 22.0, 1000 / 550.0, 50, 2};
  // Bitrates are held in bytes per second here: 1250000 * 8 is reported as 10 Mbits/s, and 100 as
  // 800 bits/s.
  b.res_bitrate.average = 1250000;
  b.res_bitrate.min = 100;
  b.res_bitrate.max = 2e9;
  const std::vector<std::string> lines = benchmark_report_lines(b, true);
  // Each group has a line of times, a line of rates and a blank one, which puts Decode at 3, the
  // Global rates at 7 and the bitrate at 9.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "Disk read (ms) : Average : 5.00 / Min : 4.00 / Max : 6.00");
  EXPECT_EQ(lines[1],
            "Disk read (fps) : Average : 200.00 fps (x 8.00) / Min : 166.67 fps (x 6.67) / Max : 250.00 fps (x 10.00)");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Decode (ms) : Average : 5.00 / Min : 4.00 / Max : 6.00");
  EXPECT_EQ(lines[7],
            "Global (fps) : Average : 50.00 fps (x 2.00) / Min : 45.45 fps (x 1.82)/ Max : 55.56 fps (x 2.22)");
  EXPECT_EQ(lines[9], "Disk bitrate : Average : 10.00 Mbits/s / Min : 800 bits/s / Max : 16.00 Gbits/s");
  // Only the last extension is dropped, so the dot inside \"clip.v2\" survives.
  EXPECT_EQ(report_default_name("/media/shows/clip.v2.mov", "Benchmark.rtf"), "clip.v2_Benchmark.rtf");
  EXPECT_EQ(benchmark_report_lines(b, false)[9], "Disk bitrate : Average : 1.25 MB/s / Min : 100 B/s / Max : 2.00 GB/s");
}

}  // namespace
}  // namespace pelmo::tasks
