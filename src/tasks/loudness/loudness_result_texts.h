// The texts of the loudness analysis' results: the rows each output layout gets, the values
// of a row, and the report's result lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmo::tasks {

// Row modes: 0 integrated loudness of a measurement state, 1 true peak of an output channel.
using LoudnessRowMode = uint64_t;
enum : LoudnessRowMode { LOUDNESS_ROW_LOUDNESS = 0, LOUDNESS_ROW_TRUE_PEAK = 1 };

struct LoudnessRows {
  std::vector<std::string> loudness;   // one per measurement state; "" for a row without name
  std::vector<std::string> true_peak;  // one per output channel
};

// Mono "C"; Stereo "L", "R"; 5.1 "L", "R", "C", "Lfe", "Ls", "Rs"; Dual Stereo two loudness
// rows "Stereo 1", "Stereo 2" and "L1", "R1", "L2", "R2"; 7.1 "L", "R", "C", "Lfe", "Lss",
// "Rss", "Lrs", "Rrs"; any other layout one unnamed loudness row and no true peak.
LoudnessRows loudness_rows_for_layout(uint32_t layout);

// A row's value: "Silent tracks" (loudness) or "Silent channel" (true peak) when silent,
// otherwise "%.2f LUFS" or "%.2f dBTP".
std::string loudness_row_value_text(LoudnessRowMode mode, double value, bool is_silent);

// The report's result lines: "Integrated Loudness :", a line per loudness row, "",
// "True Peaks :", a line per true-peak row. A true peak that is infinite is a silent channel.
std::vector<std::string> loudness_report_lines(const LoudnessRows& rows, bool all_silent, const double loudness[2],
                                               const double true_peaks[8]);

}  // namespace pelmo::tasks
