/*
 * Runs the benchmark dialog: a combo box for the detail level, one result row per entry of
 * benchmark_rows() and a text report below them. The constructor builds the views and then calls
 * resize_window, which places them from top to bottom and hides what the level leaves out; a new
 * combo value runs it again. The task made here does the measuring, and show_results copies its
 * figures into the rows and the report. Rows are addressed by index, so a change of the row table
 * must be matched in show_results.
 */
#include "tasks/benchmark/dialog_benchmark.h"

#include <algorithm>

#include "playback/file/file_to_play.h"
#include "settings/global_settings.h"
#include "tasks/benchmark/benchmark_result_texts.h"
#include "tasks/benchmark/player_benchmark_task.h"
#include "tasks/benchmark/view_benchmark_line_results.h"
#include "toolkit/control/control_support.h"
#include "toolkit/text/view_label.h"
#include "toolkit/text/view_text_scrollable.h"

namespace pelmo::tasks {

DialogBenchmark::DialogBenchmark(GlobalSettings* settings)
    : AnalysisDialog(700, 800, "Benchmark", "", "Benchmark.rtf"), glob_settings_(settings) {
  ui::View* content = content_view();

  ui_title_info = new toolkit::ViewLabel(
      {0, 0, 100, 40},
      "Benchmark disk read and file decoding, by reading and decode each frame one after the other from the current "
      "file",
      5);
  content->add_subview(ui_title_info);

  ui_combo_ui_mode = new toolkit::ViewCombobox2({0, 0, 120, 25});
  ui_combo_ui_mode->set_tag_view(kComboTag);
  ui_combo_ui_mode->set_delegate_view(this);
  ui_combo_ui_mode->datasource()->set_array_str({"Basic", "Advanced", "Expert"});
  ui_combo_ui_mode->init_default_val(0);
  // Without settings the dialog starts at Basic and shows bitrates in bits.
  const std::uint64_t stored = glob_settings_ ? glob_settings_->dialog_benchmark().ui_mode() : 0;
  ui_combo_ui_mode->set_value(static_cast<std::int64_t>(benchmark_detail_level(stored)));
  content->add_subview(ui_combo_ui_mode);

  const bool in_bits = glob_settings_ ? glob_settings_->ui_bitrate_unit_bits() : true;
  for (const BenchmarkRowSpec& spec : benchmark_rows()) {
    auto* row = new ViewBenchmarkLineResults({0, 0, 300, 30}, spec.name, spec.mode);
    row->set_use_bits_for_bitrate(in_bits);
    row->set_col_1_width(150);
    arr_line_results.push_back(row);
    content->add_subview(row);
  }

  // Assigned once the other views exist, because resize_window leaves the layout alone while
  // ui_logs is null.
  ui_logs = report_view();
  resize_window();
}

// The cast relies on create_task making no other type of task.
PlayerBenchmarkTask* DialogBenchmark::task() const { return static_cast<PlayerBenchmarkTask*>(base_task()); }

void DialogBenchmark::resize_window() {
  BaseDialog2::resize_window();
  if (!ui_logs) return;  // still building
  const ui::Rect content = content_view()->bounds();
  const double w = content.width, h = content.height;
  // A negative combo value is raised to 0 before the cast to unsigned, so it counts as Basic.
  const std::uint64_t level = benchmark_detail_level(static_cast<std::uint64_t>(std::max<std::int64_t>(0, ui_combo_ui_mode->get_value())));

  const ui::Rect combo = ui_combo_ui_mode->frame();
  ui_combo_ui_mode->set_frame({w - 10 - combo.width, 10, combo.width, combo.height});
  double y = combo.height + 20;
  ui_title_info->set_frame({10, y, w - 20, 50});
  y += 60;
  const ui::Rect progress = ui_progress_task->frame();
  ui_progress_task->set_frame({50, y, progress.width, progress.height});
  y += progress.height + 5;

  const auto& specs = benchmark_rows();
  for (std::size_t i = 0; i < arr_line_results.size(); ++i) {
    ViewBenchmarkLineResults* row = arr_line_results[i];
    // The constructor adds one row per spec in table order, so index i means the same row in both
    // lists.
    const bool shown = benchmark_row_shown(specs[i].level, level);
    row->set_hidden(!shown);
    // A hidden row takes no height, so the rows after it move up: Basic uses 3 x 30 = 90 points,
    // Expert 8 x 30 = 240.
    if (!shown) continue;
    row->set_frame({10, y, w - 20, 30});
    row->resize_view();
    y += 30;
  }
  y += 30;
  // On a small screen the report may be shorter, down to 100 points.
  set_content_min_layout_size({0, y + 100 + 80});
  // The report takes what is left above an 80 point strip at the bottom. At the minimum height of
  // y + 180 that is 100 points.
  ui_logs->set_frame({10, y, w - 20, h - 80 - y});
  ui_logs->resize_view();
  // Lines are added to the report at every level, so switching to Expert later shows the results
  // already there.
  ui_logs->set_hidden(level != 2);
}

// Until this runs, a new combo choice changes only the layout and not the stored mode.
void DialogBenchmark::store_settings() {
  if (!glob_settings_) return;
  const std::int64_t v = ui_combo_ui_mode->get_value();
  glob_settings_->dialog_benchmark().setUi_mode(v == 1 || v == 2 ? static_cast<std::uint32_t>(v) : 0);
}

std::string DialogBenchmark::movie_path() const { return file_ ? file_->get_filepath() : std::string(); }

std::unique_ptr<BaseProcessTask> DialogBenchmark::create_task() {
  // Without a file there is nothing to measure: the report says so and the caller gets a null
  // task.
  if (!file_) {
    ui_logs->add_main_line("No input file\n\n", false);
    return nullptr;
  }
  return std::make_unique<PlayerBenchmarkTask>(file_);
}

// Uses file_ without testing it, so a file must be set; create_task returns no task otherwise.
void DialogBenchmark::write_report_header() {
  ui_logs->add_main_line("Benchmark source file\n\n", false);
  ui_logs->add_small_line_from_arr(
      {"Filepath : " + file_->get_filepath(),
       "Resolution : " + std::to_string(file_->get_width()) + " x " + std::to_string(file_->get_height()) + " px",
       "Codec : " + file_->get_codec_str_for_info()},
      true);
}

void DialogBenchmark::show_results() {
  const PlayerDiskReadBenchmark* b = task() ? task()->bench_p() : nullptr;
  // With no measurement to show, the rows and the report stay as they are.
  if (!b) return;
  ui_logs->add_main_line("\nResults", true);
  const double fps = file_ ? file_->get_fps_float() : 0;
  const PlayerBenchResult* ms[] = {&b->res_disk_read, &b->res_decode, &b->res_global};
  for (int i = 0; i < 3; ++i) {
    const PlayerBenchResult& r = *ms[i];
    // Row 0 is the header, so result i fills row 1 + 2i with times and row 2 + 2i with rates:
    // decode, i = 1, goes to rows 3 and 4. Only the rate rows are given the source's frame rate,
    // the others get 0.
    arr_line_results[1 + 2 * i]->set_values_average(r.average, r.min, r.max, 0);
    arr_line_results[2 + 2 * i]->set_values_average(r.fps_average, r.fps_min, r.fps_max, fps);
  }
  const PlayerBenchResult& bitrate = b->res_bitrate;
  // Row 7 is the disk bitrate, the last in the table; the factor 8 turns bytes into bits, as in
  // the report lines.
  arr_line_results[7]->set_values_average(bitrate.average * 8, bitrate.min * 8, bitrate.max * 8, 0);
  const bool in_bits = glob_settings_ ? glob_settings_->ui_bitrate_unit_bits() : true;
  ui_logs->add_small_line_from_arr(benchmark_report_lines(*b, in_bits), true);
}

void DialogBenchmark::ViewCombobox2_Clic(long tag, const std::shared_ptr<toolkit::DataSourceSubMenu>& data_source) {
  toolkit::ViewItemsSubMenu* popup = presenter_.open(content_view(), tag, data_source, this);
  // If no popup was opened, the focus stays where it was.
  if (popup) make_first_responder(popup);
}

void DialogBenchmark::ViewCombobox2_ValueChanged(long tag) {
  if (tag == kComboTag)
    resize_window();
  else
    toolkit::log_console(toolkit::format_text("Unknown combo sender : %lu", static_cast<unsigned long>(tag)));
}

void DialogBenchmark::viewItemsSubMenuClose(toolkit::ViewItemsSubMenu* view, std::size_t index, std::uint64_t) {
  if (view->tag_view() == kComboTag)
    ui_combo_ui_mode->set_value(static_cast<std::int64_t>(index));
  else
    toolkit::log_console(toolkit::format_text("Unknown sender combo : %lu", static_cast<unsigned long>(view->tag_view())));
  // The new value must already be in the combo, since the layout reads the level from it. The
  // popup is closed last because its tag is still needed here.
  ViewCombobox2_ValueChanged(view->tag_view());
  presenter_.close(view);
}

// Cancelling leaves the combo value alone, so no new layout is needed.
void DialogBenchmark::viewItemsSubMenuCancel(toolkit::ViewItemsSubMenu* view) { presenter_.close(view); }

}  // namespace pelmo::tasks
