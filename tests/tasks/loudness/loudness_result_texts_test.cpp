// The loudness analysis' result texts: rows by layout, row values and report lines.
#include "tasks/loudness/loudness_result_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tasks/progress/save_report.h"

namespace pelmo::tasks {
namespace {

using Names = std::vector<std::string>;

// Checks the functions that turn loudness figures into text, with no task or dialog involved. The
// rows chosen for a layout number are handed on to the report function, which pairs each row name
// with the figure at the same index. Single values and report lines therefore depend only on the
// numbers and silence flags passed in.
TEST(LoudnessResultTexts, RowsByLayout) {
  EXPECT_EQ(loudness_rows_for_layout(0).true_peak, (Names{"C"}));
  EXPECT_EQ(loudness_rows_for_layout(1).loudness, (Names{""}));
  EXPECT_EQ(loudness_rows_for_layout(2).true_peak, (Names{"L", "R", "C", "Lfe", "Ls", "Rs"}));
  EXPECT_EQ(loudness_rows_for_layout(3).loudness, (Names{"Stereo 1", "Stereo 2"}));
  EXPECT_EQ(loudness_rows_for_layout(3).true_peak, (Names{"L1", "R1", "L2", "R2"}));
  EXPECT_EQ(loudness_rows_for_layout(4).true_peak, (Names{"L", "R", "C", "Lfe", "Lss", "Rss", "Lrs", "Rrs"}));
  // A number with no layout of its own still gives one unnamed loudness row, but no peak rows.
  EXPECT_EQ(loudness_rows_for_layout(9).loudness, (Names{""}));
  EXPECT_TRUE(loudness_rows_for_layout(9).true_peak.empty());
}

TEST(LoudnessResultTexts, RowValues) {
  EXPECT_EQ(loudness_row_value_text(LOUDNESS_ROW_LOUDNESS, -23.004, false), "-23.00 LUFS");
  EXPECT_EQ(loudness_row_value_text(LOUDNESS_ROW_LOUDNESS, -23.0, true), "Silent tracks");
  EXPECT_EQ(loudness_row_value_text(LOUDNESS_ROW_TRUE_PEAK, -0.126, false), "-0.13 dBTP");
  // The flag decides, not the value: 1.5 is a finite peak and is still shown as silent.
  EXPECT_EQ(loudness_row_value_text(LOUDNESS_ROW_TRUE_PEAK, 1.5, true), "Silent channel");
}

TEST(LoudnessResultTexts, ReportLines) {
  EXPECT_EQ(report_default_name("/media/shows/clip.mov", "AudioAnalyse.rtf"), "clip_AudioAnalyse.rtf");
  const double inf = std::numeric_limits<double>::infinity();
  const double loudness[2] = {-23.0, -30.456};
  // The array has eight places, but the rows set how many are read: Dual Stereo uses the first
  // four. Negative infinity marks a single channel as silent even though the overall flag is
  // false.
  const double peaks[8] = {-1.0, -2.345, -inf, 0.5, 0, 0, 0, 0};
  EXPECT_EQ(loudness_report_lines(loudness_rows_for_layout(3), false, loudness, peaks),
            (Names{"Integrated Loudness :", "Stereo 1 : -23.00 LUFS", "Stereo 2 : -30.46 LUFS", "", "True Peaks :",
                   "L1 : -1.00 dbTP", "R1 : -2.35 dbTP", "L2 : Silent channel", "R2 : 0.50 dbTP"}));
  const double silent_peaks[8] = {-inf, -inf, -inf, -inf, -inf, -inf, -inf, -inf};
  // With the overall flag set, one line replaces the loudness figures, although loudness[0] still
  // holds -23. The peak lines go by their own values.
  EXPECT_EQ(loudness_report_lines(loudness_rows_for_layout(1), true, loudness, silent_peaks),
            (Names{"Integrated Loudness :", "Silent tracks", "", "True Peaks :", "L : Silent channel",
                   "R : Silent channel"}));
}

}  // namespace
}  // namespace pelmo::tasks
