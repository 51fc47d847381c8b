// ViewBenchmarkLineResults: one row of the benchmark's result table: a name column and
// three centred value columns (average, minimum, maximum). The header row (mode 0) reads
// "Average", "Min", "Max"; the other modes show times in milliseconds (1), frame rates
// with their ratio to the movie's rate (2) or the disk bitrate (3). Flipped.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/view.h"
#include "tasks/benchmark/benchmark_result_texts.h"

namespace pelmo::toolkit {
class ViewLabel;
}

namespace pelmo::tasks {

class ViewBenchmarkLineResults : public ui::View {
 public:
  ViewBenchmarkLineResults(ui::Rect frame, const std::string& name, BenchmarkRowMode mode);

  // Takes effect at the next resize_view().
  void set_col_1_width(double width) { col1_width_ = width; }
  double col1_width() const { return col1_width_; }
  void set_use_bits_for_bitrate(bool bits) { use_bits_for_bitrate_ = bits; }
  bool use_bits_for_bitrate() const { return use_bits_for_bitrate_; }
  BenchmarkRowMode mode() const { return mode_; }

  // Writes the three values by mode (seconds, frames per second or bits per second);
  // `src_fps` is the movie's rate for the frame-rate rows. Another mode logs and changes
  // nothing.
  void set_values_average(double average, double min, double max, double src_fps);
  void resize_view();

  toolkit::ViewLabel* ui_line_name = nullptr;
  toolkit::ViewLabel* ui_line_average = nullptr;
  toolkit::ViewLabel* ui_line_min = nullptr;
  toolkit::ViewLabel* ui_line_max = nullptr;

 private:
  bool use_bits_for_bitrate_ = false;
  double col1_width_ = 100;
  BenchmarkRowMode mode_;
};

}  // namespace pelmo::tasks
