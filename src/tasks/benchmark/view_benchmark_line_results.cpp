/*
 * Builds a table row from four centred labels, writes its values as text by the row's mode and
 * lays the labels out in columns. Header and value rows share the same layout, so rows of equal
 * width and first-column width line up. The layout runs only in resize_view(), which must follow a
 * change of size or column width.
 */
#include "tasks/benchmark/view_benchmark_line_results.h"

#include <cmath>

#include "toolkit/control/control_support.h"
#include "toolkit/text/view_label.h"

namespace pelmo::tasks {
namespace {

toolkit::ViewLabel* cell(const std::string& text) {
  auto* label = new toolkit::ViewLabel({0, 0, 100, 25}, text, 4);
  label->set_alignment_to_center();
  return label;
}

}  // namespace

ViewBenchmarkLineResults::ViewBenchmarkLineResults(ui::Rect frame, const std::string& name, BenchmarkRowMode mode)
    : ui::View(frame, /*flipped=*/true), mode_(mode) {
  const bool header = mode == BENCHMARK_ROW_HEADER;
  ui_line_name = cell(name);
  ui_line_average = cell(header ? "Average" : "-");
  ui_line_min = cell(header ? "Min" : "-");
  ui_line_max = cell(header ? "Max" : "-");
  for (toolkit::ViewLabel* label : {ui_line_name, ui_line_average, ui_line_min, ui_line_max}) add_subview(label);
}

void ViewBenchmarkLineResults::set_values_average(double average, double min, double max, double src_fps) {
  if (mode_ != BENCHMARK_ROW_MS && mode_ != BENCHMARK_ROW_FPS && mode_ != BENCHMARK_ROW_BITRATE) {
    toolkit::log_console(toolkit::format_text("WARNING : Unknown mode benchmark result : %ld", long(mode_)));
    return;
  }
  const std::pair<toolkit::ViewLabel*, double> cells[] = {{ui_line_average, average}, {ui_line_min, min}, {ui_line_max, max}};
  // A value for which the mode gives no text falls back to the dash the row started with.
  for (const auto& [label, value] : cells)
    label->set_text(benchmark_row_value_text(mode_, value, src_fps, use_bits_for_bitrate_).value_or("-"));
}

void ViewBenchmarkLineResults::resize_view() {
  const ui::Rect b = bounds();
  const double y = std::round((b.height - 25) / 2);
  // The three value columns share what the name column leaves: a width of 700 with a first column
  // of 100 gives 200 each, at 100, 300 and 500.
  const double c = (b.width - col1_width_) / 3;
  ui_line_name->set_frame({0, y, col1_width_, 25});
  ui_line_average->set_frame({col1_width_, y, c, 25});
  ui_line_min->set_frame({col1_width_ + c, y, c, 25});
  ui_line_max->set_frame({col1_width_ + 2 * c, y, c, 25});
}

}  // namespace pelmo::tasks
