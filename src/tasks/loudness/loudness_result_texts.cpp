/*
 * Holds the wording of the loudness results, for the rows on screen and for the report. The layout
 * number picks the row names, and the report then walks those names and the value arrays by the
 * same index.
 */
#include "tasks/loudness/loudness_result_texts.h"

#include <cmath>
#include <cstdio>

namespace pelmo::tasks {

namespace {

std::string two_decimals(double v, const char* unit) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f %s", v, unit);
  return buf;
}

}  // namespace

LoudnessRows loudness_rows_for_layout(uint32_t layout) {
  switch (layout) {
    case 0: return {{""}, {"C"}};
    case 1: return {{""}, {"L", "R"}};
    case 2: return {{""}, {"L", "R", "C", "Lfe", "Ls", "Rs"}};
    case 3: return {{"Stereo 1", "Stereo 2"}, {"L1", "R1", "L2", "R2"}};
    case 4: return {{""}, {"L", "R", "C", "Lfe", "Lss", "Rss", "Lrs", "Rrs"}};
    // An unknown layout still gets a loudness row, but no peak rows, as its channels have no
    // names.
    default: return {{""}, {}};
  }
}

std::string loudness_row_value_text(LoudnessRowMode mode, double value, bool is_silent) {
  if (mode == LOUDNESS_ROW_TRUE_PEAK) return is_silent ? "Silent channel" : two_decimals(value, "dBTP");
  return is_silent ? "Silent tracks" : two_decimals(value, "LUFS");
}

std::vector<std::string> loudness_report_lines(const LoudnessRows& rows, bool all_silent, const double loudness[2],
                                               const double true_peaks[8]) {
  std::vector<std::string> lines{"Integrated Loudness :"};
  for (size_t i = 0; i < rows.loudness.size() && i < 2; ++i) {
    const std::string value = all_silent ? "Silent tracks" : two_decimals(loudness[i], "LUFS");
    // An unnamed row shows the value alone, "-23.00 LUFS"; a named one gives "Stereo 1 : -23.00
    // LUFS".
    lines.push_back(rows.loudness[i].empty() ? value : rows.loudness[i] + " : " + value);
  }
  lines.push_back("");
  lines.push_back("True Peaks :");
  for (size_t i = 0; i < rows.true_peak.size() && i < 8; ++i) {
    // A peak of zero is minus infinity in decibels, hence the test.
    const bool silent = std::isinf(true_peaks[i]);
    lines.push_back(rows.true_peak[i] + " : " + (silent ? "Silent channel" : two_decimals(true_peaks[i], "dbTP")));
  }
  return lines;
}

}  // namespace pelmo::tasks
