// The analysis dialogs in real windows on a virtual X server (xvfb-run) at a device pixel
// ratio of 2: the file test while paused and after its end, the benchmark at the Expert
// level and the loudness analysis with their results. With PELMO_SCREENSHOT_DIR set, each
// window's picture is written there to be looked at; the tests check what a picture can
// prove (the bar's fill colour).
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/harness.h"
#include "platform/ui/ui_app.h"
#include "playback/audio/all_audio_src_tracks.h"
#include "playback/audio/mov_audio_sources.h"
#include "settings/global_settings.h"
#include "tasks/benchmark/dialog_benchmark.h"
#include "tasks/file_test/test_hap_file_process_task.h"
#include "tasks/file_test_dialog/dialog_analyse.h"
#include "tasks/loudness/dialog_audio_analyse.h"
#include "tasks/progress/dialog_test_support.h"
#include "toolkit/controls/view_task_progress_bar.h"
#include "toolkit/menus/view_combobox2.h"
#include "toolkit/text/view_label.h"
#include "toolkit/text/view_text_scrollable.h"
#include "tasks/benchmark/view_benchmark_line_results.h"

namespace pelmo::tasks {
namespace {

using pelmo::testing::TempDir;

class AnalysisDialogsScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pelmo::testing::ensure_screen_app("pelmo_tasks_screen_tests", 2);
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  }

  // Shows the window, lets it paint, and writes its picture when asked to.
  QImage shot(ui::Window& window, const std::string& name) {
    pelmo::testing::run_for(0.4);
    QImage img = pelmo::testing::grab_picture(&window);
    if (const char* out = std::getenv("PELMO_SCREENSHOT_DIR")) img.save(QString::fromStdString(std::string(out) + "/" + name));
    return img;
  }
  // The colour of the progress bar's fill 4 points from its left end (inside a fill of 3 %
  // and more), from the bar's own picture.
  static QColor bar_colour(ViewProgressTask& view) {
    toolkit::ViewTaskProgressBar* bar = view.ui_progress_bar;
    const QImage img = pelmo::testing::grab_picture(bar);
    const double ratio = img.width() / bar->bounds().width;
    // The 7-point bar lies along the bottom of the bar view.
    return img.pixelColor(int(4 * ratio), int(img.height() - 3.5 * ratio));
  }

  // Waits on this thread, without running the event loop, until `done` holds or
  // `timeout_s` seconds pass; answers done().
  static bool wait_off_loop(const std::function<bool()>& done, double timeout_s) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return done();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  TempDir dir;
  GlobalSettings settings;
};

TEST_F(AnalysisDialogsScreen, FileTestPausedThenEnded) {
  DialogAnalyse d;
  auto file = std::make_shared<FileToPlay>(testing::write_test_movie(dir, "damaged.mov", 12000, 2));
  d.set_file_play(file, nullptr, &settings);
  d.make_key_and_order_front();
  d.start_process();
  // Paused once 5 % of the frames are tested, so part of the bar shows the pause colour.
  // The task's own count is watched without running the event loop: the interface hears
  // of progress only every 0.5 s, and a slow first paint of the window could otherwise
  // let the whole test run out before the pause is asked for.
  ASSERT_TRUE(wait_off_loop([&] { return d.test_task()->percent_f() >= 0.05f; }, 60));
  d.pause_process();
  ASSERT_TRUE(pelmo::testing::run_until(
      [&] {
        return d.ui_progress_task->ui_btn_run_pause->get_state_num() == 0 &&
               d.ui_progress_task->ui_btn_stop->is_enabled() &&
               std::atoi(d.ui_progress_task->ui_progress_bar->ui_lab_percent->text().c_str()) >= 5;
      },
      60));
  ASSERT_EQ(d.test_task()->current_state(), ProcessTaskState_Paused);
  shot(d, "file_test_paused.png");
  const QColor paused = bar_colour(*d.ui_progress_task);
  EXPECT_NEAR(paused.red(), 254, 12) << paused.red() << "," << paused.green() << "," << paused.blue();
  EXPECT_NEAR(paused.green(), 178, 12);

  d.start_process();  // resumes
  ASSERT_TRUE(pelmo::testing::run_until([&] { return testing::progress_view_finished(*d.ui_progress_task); }, 120));
  pelmo::testing::run_until([&] { return d.ui_text_results->get_string_value().find("Invalid frames") != std::string::npos; }, 60);
  shot(d, "file_test_ended.png");
  // Ended with an error: the bar keeps the progress colour.
  const QColor c = bar_colour(*d.ui_progress_task);
  EXPECT_NEAR(c.green(), 159, 12) << c.red() << "," << c.green() << "," << c.blue();
}

TEST_F(AnalysisDialogsScreen, BenchmarkExpertWithResults) {
  settings.dialog_benchmark().setUi_mode(2);
  DialogBenchmark d(&settings);
  d.set_with_file(std::make_shared<FileToPlay>(testing::write_test_movie(dir, "bench.mov", 200)));
  ASSERT_TRUE(testing::run_to_end(d, *d.ui_progress_task, 120));
  pelmo::testing::run_until([&] { return d.arr_line_results[7]->ui_line_average->text() != "-"; });
  shot(d, "benchmark_expert.png");
  // A successful end greys the bar.
  const QColor c = bar_colour(*d.ui_progress_task);
  EXPECT_NEAR(c.red(), 101, 12);
  EXPECT_NEAR(c.green(), 101, 12);
}

TEST_F(AnalysisDialogsScreen, LoudnessWithResults) {
  if (!pelmo::testing::tool_available("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  const std::string path = dir.file("tone.mov");
  pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=64x32:r=25:d=6", "-f", "lavfi", "-i",
                          "aevalsrc=0.0707*sin(2*PI*1000*t)|0.0354*sin(2*PI*1000*t):s=48000:d=6", "-c:v", "hap",
                          "-c:a", "pcm_s16le", "-shortest", path});
  auto file = std::make_shared<FileToPlay>(path);
  auto tracks = std::make_shared<AllAudioSrcTracks>();
  tracks->add_tracks(get_array_mov_audio_tracks(file));
  DialogAudioAnalyse d(&settings);
  d.set_with_file(file, tracks);
  d.set_in_point(-1, -1);
  ASSERT_TRUE(testing::run_to_end(d, *d.ui_progress_task, 120));
  shot(d, "loudness_results.png");
}

}  // namespace
}  // namespace pelmo::tasks
