// The benchmark dialog and its result rows, headless: the row texts and layout, the detail
// levels (from the settings, through the pop-up, back into the settings), a run through
// the progress view to filled rows and report, an error run that leaves every row at "-",
// and saving.
#include "tasks/benchmark/dialog_benchmark.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/screens.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/window.h"
#include "settings/global_settings.h"
#include "tasks/benchmark/player_benchmark_task.h"
#include "tasks/benchmark/view_benchmark_line_results.h"
#include "tasks/progress/dialog_test_support.h"
#include "toolkit/dialogs/dialog_ask.h"
#include "toolkit/menus/view_items_sub_menu.h"
#include "toolkit/text/view_label.h"
#include "toolkit/text/view_text_scrollable.h"

namespace pelmo::tasks {
namespace {

using pelmo::testing::TempDir;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The four texts of a row compared as one value, so that a single check covers the name and all
// columns.
struct RowTexts {
  std::string name, average, min, max;
  bool operator==(const RowTexts&) const = default;
};
// GoogleTest uses this operator to print a row when a comparison fails; otherwise it would dump
// raw bytes.
std::ostream& operator<<(std::ostream& os, const RowTexts& r) {
  return os << "[" << r.name << " | " << r.average << " | " << r.min << " | " << r.max << "]";
}
RowTexts texts(const ViewBenchmarkLineResults& row) {
  return {row.ui_line_name->text(), row.ui_line_average->text(), row.ui_line_min->text(), row.ui_line_max->text()};
}

class BenchmarkRowTest : public ::testing::Test {
 protected:
  // The application has to exist before the first view is made, and once is enough for the whole
  // suite.
  static void SetUpTestSuite() { pelmo::testing::ensure_ui_app(); }
};

TEST_F(BenchmarkRowTest, ValuesByMode) {
  struct Case {
    BenchmarkRowMode mode;
    bool bits;
    double a, n, x, fps;
    RowTexts want;
  };
  // The header ignores its numbers and shows fixed titles. Times are in seconds, so 0.0105 is
  // 10.50 ms, and rates are divided by the last number, so 50 at 25 fps is x 2.00. Bitrates arrive
  // in bits in both units: 999 / 8 = 124.875 is cut to 124 B/s.
  const Case cases[] = {
      {BENCHMARK_ROW_HEADER, true, 1, 2, 3, 25, {"", "Average", "Min", "Max"}},
      {BENCHMARK_ROW_MS, true, 0.02, 0.0105, 0.1, 0, {"", "20.00 ms", "10.50 ms", "100.00 ms"}},
      {BENCHMARK_ROW_FPS, true, 50, 25, 100, 25, {"", "50.00 Fps (x 2.00)", "25.00 Fps (x 1.00)", "100.00 Fps (x 4.00)"}},
      {BENCHMARK_ROW_BITRATE, true, 10e6, 999, 1.5e9, 0, {"", "10.00 Mbits/s", "999 bits/s", "1.50 Gbits/s"}},
      {BENCHMARK_ROW_BITRATE, false, 10e6, 999, 1.5e9, 0, {"", "1.25 MB/s", "124 B/s", "187.50 MB/s"}},
  };
  for (const Case& c : cases) {
    ViewBenchmarkLineResults row({0, 0, 300, 30}, "", c.mode);
    row.set_use_bits_for_bitrate(c.bits);
    row.set_values_average(c.a, c.n, c.x, c.fps);
    EXPECT_EQ(texts(row), c.want) << c.mode;
  }
  // A mode the row does not know keeps its dashes and says so on the console.
  pelmo::testing::LogCapture log;
  // The odd row is built after the log capture starts, so the warning is caught whether it comes
  // from the constructor or from setting the values.
  ViewBenchmarkLineResults odd({0, 0, 300, 30}, "Odd", 9);
  odd.set_values_average(1, 2, 3, 25);
  EXPECT_EQ(texts(odd), (RowTexts{"Odd", "-", "-", "-"}));
  EXPECT_TRUE(log.contains("WARNING : Unknown mode benchmark result : 9"));
}

TEST_F(BenchmarkRowTest, Layout) {
  ViewBenchmarkLineResults row({10, 0, 680, 30}, "Global (Fps)", BENCHMARK_ROW_FPS);
  // The name column has a fixed width, and the rest, 680 - 150 = 530, is split evenly among the
  // three value columns. The frames are checked after resize_view, which lays the columns out.
  row.set_col_1_width(150);
  row.resize_view();
  EXPECT_TRUE(row.is_flipped());
  EXPECT_EQ(row.ui_line_name->frame(), (ui::Rect{0, 3, 150, 25}));
  EXPECT_EQ(row.ui_line_average->frame(), (ui::Rect{150, 3, 530.0 / 3, 25}));
  EXPECT_EQ(row.ui_line_min->frame(), (ui::Rect{150 + 530.0 / 3, 3, 530.0 / 3, 25}));
  EXPECT_EQ(row.ui_line_max->frame(), (ui::Rect{150 + 2 * 530.0 / 3, 3, 530.0 / 3, 25}));
}

// Gives each test its own settings, temporary folder and scripted dialog driver. The dialogs take
// the address of the settings, which live in the fixture and so outlast any dialog local to a test
// body.
class DialogBenchmarkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pelmo::testing::ensure_ui_app(); }
  void SetUp() override {
    driver = std::make_shared<ui::ScriptedDialogDriver>();
    ui::set_dialog_driver(driver);
  }
  // Lists the names of the rows not hidden, in the order of arr_line_results, so it checks both
  // the choice of rows and their order.
  std::vector<std::string> visible_rows(const DialogBenchmark& d) const {
    std::vector<std::string> names;
    for (const ViewBenchmarkLineResults* row : d.arr_line_results)
      if (!row->is_hidden()) names.push_back(row->ui_line_name->text());
    return names;
  }
  // Plays the part of the pop-up: it opens the list through the dialog's own callback, reports the
  // chosen item and waits for the list to go away. It returns void because the ASSERT macros need
  // that, and a failed one leaves only this helper, not the test calling it.
  void choose_level(DialogBenchmark& d, std::size_t level) {
    d.ViewCombobox2_Clic(DialogBenchmark::kComboTag, d.ui_combo_ui_mode->datasource());
    toolkit::ViewItemsSubMenu* popup = d.ui_tmp_view_items_submenu();
    ASSERT_NE(popup, nullptr);
    d.viewItemsSubMenuClose(popup, level, 0);
    // The list is removed on a later turn of the loop; opening it again before that would find the
    // old one still set.
    ASSERT_TRUE(pelmo::testing::run_until([&] { return d.ui_tmp_view_items_submenu() == nullptr; }));
  }

  TempDir dir;
  GlobalSettings settings;
  std::shared_ptr<ui::ScriptedDialogDriver> driver;
};

TEST_F(DialogBenchmarkTest, DetailLevelsShowTheirRows) {
  DialogBenchmark d(&settings);
  EXPECT_EQ(d.content_size(), (ui::Size{700, 800}));
  EXPECT_EQ(d.ui_combo_ui_mode->get_value(), 0);
  EXPECT_EQ(d.ui_combo_ui_mode->frame(), (ui::Rect{570, 10, 120, 25}));
  EXPECT_EQ(d.ui_title_info->frame(), (ui::Rect{10, 45, 680, 50}));
  EXPECT_EQ(d.ui_progress_task->frame(), (ui::Rect{50, 105, 260, 120}));
  EXPECT_EQ(visible_rows(d), (std::vector<std::string>{"", "Global (Fps)", "Disk bitrate"}));
  // Hidden rows take up no space. At the basic level row 6 comes right under the header, at 230 +
  // 30 = 260.
  EXPECT_EQ(d.arr_line_results[6]->frame(), (ui::Rect{10, 260, 680, 30}));
  EXPECT_TRUE(d.ui_logs->is_hidden());

  choose_level(d, 1);
  EXPECT_EQ(visible_rows(d),
            (std::vector<std::string>{"", "Disk read (Fps)", "Decode (Fps)", "Global (Fps)", "Disk bitrate"}));
  EXPECT_TRUE(d.ui_logs->is_hidden());

  choose_level(d, 2);
  // The eight rows are the header and seven results; only this level shows the report as well.
  EXPECT_EQ(visible_rows(d).size(), 8u);
  EXPECT_FALSE(d.ui_logs->is_hidden());
  // Header at 230, seven rows of 30, a gap of 30: the report below, to 80 from the bottom.
  EXPECT_EQ(d.ui_logs->frame(), (ui::Rect{10, 230 + 8 * 30 + 30, 680, 800 - 80 - 500}));

  // Closing the dialog is what puts the chosen level into the settings.
  d.close_dialog_ok();
  EXPECT_EQ(settings.dialog_benchmark().ui_mode(), 2u);
}

// On a laptop's screen the sheet (expert level, its tallest) fits the screen with its
// report shorter and its buttons in sight; on a smaller one its content scrolls, and Tab
// brings each button into sight.
TEST_F(DialogBenchmarkTest, OnASmallScreenTheSheetFitsAndItsButtonsCanBeReached) {
  struct Case {
    ui::Rect screen;
    bool scrolls;
  } cases[] = {{{0, 0, 1366, 768}, false}, {{0, 0, 800, 600}, true}};
  // The level is read when the dialog is built, so it is set beforehand; level 2 shows every row
  // and the report.
  settings.dialog_benchmark().setUi_mode(2);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.screen.height);
    // The screen is replaced before any window is made, so that both the parent and the sheet are
    // sized for it.
    ui::set_screens_for_testing(std::vector<ui::Rect>{k.screen});
    // The parent is never larger than the screen: 1280 x 720 on the first one, 800 x 600 on the
    // second.
    ui::Window parent({std::min(1280.0, k.screen.width), std::min(720.0, k.screen.height)});
    parent.set_content_frame({0, 0, std::min(1280.0, k.screen.width), std::min(720.0, k.screen.height)});
    parent.order_front();
    DialogBenchmark d(&settings);
    parent.begin_sheet(&d, [](int) {});
    QWidget* window = pelmo::testing::qt_widget(d);
    const QRect screen(0, 0, int(k.screen.width), int(k.screen.height));
    // The frame geometry includes the window's decoration, so the title bar has to fit on the
    // screen too.
    EXPECT_TRUE(screen.contains(window->frameGeometry()));
    EXPECT_EQ(d.content_scrolls(), k.scrolls);
    // The report gives up height on a small screen, but not below 100 points; after that the
    // content has to scroll.
    EXPECT_GE(d.ui_logs->frame().height, 100) << "the report was squeezed";
    for (toolkit::ViewBtnText* button : d.arr_btn_dialog) {
      SCOPED_TRACE(button->frame().x);
      // Focus comes first because it is what scrolls the button into view; the position is
      // measured only afterwards.
      d.give_keyboard_focus(button);
      const QWidget* b = pelmo::testing::qt_widget(*button);
      // The button's rectangle is converted to the window's coordinates, which take the scrolling
      // into account.
      const QRect shown(b->mapTo(window, QPoint(0, 0)), b->size());
      EXPECT_TRUE(window->rect().contains(shown)) << "a button out of sight";
    }
    // The sheet is ended while the dialog and its parent are both alive; each is a local of this
    // turn and goes away at its end.
    d.end_sheet(ui::kResponseCancel);
  }
  // The replaced screen is global state, so it is put back for the tests that follow.
  ui::set_screens_for_testing(std::nullopt);
}

TEST_F(DialogBenchmarkTest, TheOpenDetailLevelListIsTheFirstResponder) {
  DialogBenchmark d(&settings);
  d.ViewCombobox2_Clic(DialogBenchmark::kComboTag, d.ui_combo_ui_mode->datasource());
  toolkit::ViewItemsSubMenu* popup = d.ui_tmp_view_items_submenu();
  ASSERT_NE(popup, nullptr);
  // The list takes the keyboard as soon as it is open, before the loop has run.
  EXPECT_EQ(d.first_responder(), popup);
  d.viewItemsSubMenuCancel(popup);
  ASSERT_TRUE(pelmo::testing::run_until([&] { return d.ui_tmp_view_items_submenu() == nullptr; }));
  // Cancelling must not leave the window pointing at a list that has been removed.
  EXPECT_EQ(d.first_responder(), nullptr);
}

TEST_F(DialogBenchmarkTest, StoredLevelOutOfRangeOpensAtBasicAndIsStoredAsBasic) {
  // Valid levels run from 0 to 2. The dialog opens at 0 for a 7, and closing writes the level on
  // show, so the bad number is replaced even if the user changes nothing.
  settings.dialog_benchmark().setUi_mode(7);
  DialogBenchmark d(&settings);
  EXPECT_EQ(d.ui_combo_ui_mode->get_value(), 0);
  d.close_dialog_ok();
  EXPECT_EQ(settings.dialog_benchmark().ui_mode(), 0u);

  // A level within the range must be kept, so the fallback is seen not to catch everything.
  settings.dialog_benchmark().setUi_mode(1);
  DialogBenchmark advanced(&settings);
  EXPECT_EQ(advanced.ui_combo_ui_mode->get_value(), 1);
}

TEST_F(DialogBenchmarkTest, SuccessfulRunFillsEveryRowAndTheReport) {
  // With bits turned off the bitrate row has to show bytes, which is checked further down.
  settings.setUi_bitrate_unit_bits(false);
  DialogBenchmark d(&settings);
  auto file = std::make_shared<FileToPlay>(testing::write_test_movie(dir, "clip.mov", 60));
  d.set_with_file(file);
  ASSERT_TRUE(testing::run_to_end(d, *d.ui_progress_task));
  ASSERT_NE(d.task(), nullptr);
  EXPECT_EQ(d.task()->current_state(), ProcessTaskState_Ended);
  // The end of the run and the filling of the rows need not fall in the same turn of the loop, so
  // this waits until the last row has lost its dash.
  ASSERT_TRUE(pelmo::testing::run_until([&] { return d.arr_line_results[7]->ui_line_average->text() != "-"; }));

  const PlayerDiskReadBenchmark& b = *d.task()->bench_p();
  // Builds the expected text with the function tested on its own elsewhere, so what counts here is
  // which figure lands in which column. Modes 1, 2 and 3 are times, rates and bitrates; a mode
  // without text would make the dereference invalid.
  const auto value = [](BenchmarkRowMode mode, double v, double fps, bool bits) {
    return *benchmark_row_value_text(mode, v, fps, bits);
  };
  // Each row shows its own record: times, rates against the movie's 25 fps, bytes per second.
  EXPECT_EQ(texts(*d.arr_line_results[1]),
            (RowTexts{"Disk read (ms)", value(1, b.res_disk_read.average, 0, false),
                      value(1, b.res_disk_read.min, 0, false), value(1, b.res_disk_read.max, 0, false)}));
  EXPECT_EQ(texts(*d.arr_line_results[4]),
            (RowTexts{"Decode (Fps)", value(2, b.res_decode.fps_average, 25, false),
                      value(2, b.res_decode.fps_min, 25, false), value(2, b.res_decode.fps_max, 25, false)}));
  EXPECT_EQ(texts(*d.arr_line_results[6]),
            (RowTexts{"Global (Fps)", value(2, b.res_global.fps_average, 25, false),
                      value(2, b.res_global.fps_min, 25, false), value(2, b.res_global.fps_max, 25, false)}));
  // The record holds bytes per second while the formatter expects bits, hence the factor of 8 even
  // though bytes are shown.
  EXPECT_EQ(d.arr_line_results[7]->ui_line_average->text(), value(3, b.res_bitrate.average * 8, 0, false));
  EXPECT_TRUE(contains(d.arr_line_results[7]->ui_line_average->text(), "B/s"));

  const std::string report = d.ui_logs->get_string_value();
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // report begins with the file's details. The codec's name is left open.
  EXPECT_EQ(report.rfind("Benchmark source file\n\nFilepath : " + file->get_filepath() +
                             "\nResolution : 64 x 32 px\nCodec : ",
                         0),
            0u)
      << report;
  EXPECT_TRUE(contains(report, "\nResults\n")) << report;
  EXPECT_TRUE(contains(report, "Global (fps) : Average : ")) << report;
  EXPECT_TRUE(contains(report, "Disk bitrate : Average : ")) << report;

  // The report is saved even while hidden (Basic level).
  ASSERT_TRUE(d.ui_logs->is_hidden());
  const std::string target = dir.file("bench.rtf");
  // The answer is queued before saving starts, because the save panel takes it from the driver.
  driver->answer_save(ui::kResponseOk, target);
  d.save_results();
  // Saving finishes on a later turn of the loop, so the file may not exist when save_results
  // returns.
  ASSERT_TRUE(pelmo::testing::run_until([&] { return std::filesystem::exists(target); }));
  // The suggested name is the movie's name without its extension, followed by _Benchmark.rtf.
  EXPECT_EQ(driver->save_requests.at(0).options.default_name, "clip_Benchmark.rtf");
  EXPECT_TRUE(contains(testing::read_file(target), "Disk bitrate : Average : "));
}

TEST_F(DialogBenchmarkTest, ErrorRunLeavesEveryRowEmpty) {
  DialogBenchmark d(&settings);
  d.set_with_file(std::make_shared<FileToPlay>(testing::write_test_movie(dir, "bad.mov", 30, 5)));
  ASSERT_TRUE(testing::run_to_end(d, *d.ui_progress_task));
  ASSERT_TRUE(pelmo::testing::run_until([&] { return contains(d.ui_logs->get_string_value(), "ERREUR : Fail to process : "); }));
  EXPECT_EQ(d.task()->current_state(), ProcessTaskState_EndedError);
  // Row 0 is the header with its fixed titles, so the check for dashes starts at 1.
  for (std::size_t i = 1; i < d.arr_line_results.size(); ++i)
    EXPECT_EQ(texts(*d.arr_line_results[i]).average, "-") << i;
  // A failed run reports the error and must not add a results section, which would suggest that
  // figures exist.
  EXPECT_FALSE(contains(d.ui_logs->get_string_value(), "Results"));
}

TEST_F(DialogBenchmarkTest, WithoutFileNothingRunsAndNothingSaves) {
  DialogBenchmark d(&settings);
  // Without a file no task is created; the only trace is the line in the report.
  d.start_process();
  EXPECT_EQ(d.task(), nullptr);
  EXPECT_EQ(d.ui_logs->get_string_value(), "No input file\n\n");
  d.order_front();
  // With no results a message appears in the dialog, and the save panel is not opened at all.
  d.save_results();
  ASSERT_NE(d.messages().last(), nullptr);
  EXPECT_EQ(d.messages().last()->ui_text_question->text(), "No results to save");
  EXPECT_TRUE(driver->save_requests.empty());
}

TEST_F(DialogBenchmarkTest, ClosingDuringARunStopsIt) {
  DialogBenchmark d(&settings);
  auto file = std::make_shared<FileToPlay>(testing::write_test_movie(dir, "long.mov", 300));
  d.set_with_file(file);
  {
    // The run waits at its first read until the pause is asked: a run of small frames is
    // over in a few milliseconds, sooner than a busy machine gives the test its next turn.
    std::lock_guard reads(*file->get_mov_demuxer_p()->mutex_read);
    d.start_process();
    d.pause_process();
  }
  // The read lock ended with the block above, so the worker is not held at its read while the
  // dialog stops it.
  d.close_dialog_ok();
  // This is checked without running the loop, so the run has to be over by the time the close
  // returns.
  EXPECT_FALSE(d.task()->is_bg_process_running());
  EXPECT_EQ(d.task()->current_state(), ProcessTaskState_Cancelled);
  // Running the loop for a moment lets any late result arrive; even then the rows must keep their
  // dashes.
  pelmo::testing::run_for(0.1);
  EXPECT_EQ(texts(*d.arr_line_results[6]).average, "-");
}

}  // namespace
}  // namespace pelmo::tasks
