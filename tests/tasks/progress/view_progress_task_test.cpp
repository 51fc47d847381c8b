// The progress block of the analysis dialogs, headless: buttons and bar colour for each
// task state, the run/pause button's reports, the values shown and the layout.
#include "tasks/progress/view_progress_task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"
#include "toolkit/buttons/view_btn_image.h"
#include "toolkit/controls/view_task_progress_bar.h"
#include "toolkit/text/view_label.h"

namespace pelmo::tasks {
namespace {

// The three colours are compared exactly with the fill read from the bar's foreground layer, so a
// changed shade in the view must be changed here too.
const ui::Color kProgress = ui::Color::rgb255(0, 159, 115);
const ui::Color kPause = ui::Color::rgb255(254, 178, 7);
const ui::Color kError = ui::Color::rgb255(101, 101, 101);

// Stands in for the dialog: it records each report as a verb and the uuid, in order of arrival,
// and does nothing else. The tests must therefore call set_state themselves where a real task
// would change state.
class Clicks : public UIProgressTaskDelegate {
 public:
  void progressTask_clic_play(const std::string& uuid) override { events.push_back("play " + uuid); }
  void progressTask_clic_pause(const std::string& uuid) override { events.push_back("pause " + uuid); }
  void progressTask_clic_stop(const std::string& uuid) override { events.push_back("stop " + uuid); }
  std::vector<std::string> events;
};

class ViewProgressTaskTest : public ::testing::Test {
 protected:
  // Runs before the first fixture object exists, which matters because the Window member is built
  // in the fixture's constructor, ahead of SetUp.
  static void SetUpTestSuite() { pelmo::testing::ensure_ui_app(); }
  void SetUp() override {
    // The size 260 by 120 is the one the layout test counts on: its frames end at x = 260 and y =
    // 120.
    view = new ViewProgressTask({10, 100, 260, 120}, "TASK-1");
    window.content_view()->add_subview(view);
    // A fatal failure here keeps the test body from running, as fill() dereferences the bar
    // without a check.
    ASSERT_NE(view->ui_progress_bar, nullptr);
  }
  ui::Color fill() const { return *view->ui_progress_bar->layerFgBar->background_color(); }

  ui::Window window{{300, 260}, /*flipped_content=*/true};
  ViewProgressTask* view = nullptr;
};

// Checks the view as constructed, before any set_state or set_progress. The dashes belong to this
// moment only, since reset() leaves empty texts instead.
TEST_F(ViewProgressTaskTest, StartsInStateZeroWithDashes) {
  EXPECT_FALSE(view->ui_btn_stop->is_enabled());
  EXPECT_TRUE(view->ui_btn_run_pause->is_enabled());
  EXPECT_EQ(view->ui_btn_run_pause->shown_image_name(), "PLAY.png");
  EXPECT_EQ(view->ui_lab_val_elapsed_time->text(), "-");
  EXPECT_EQ(view->ui_lab_val_remain_time->text(), "-");
  EXPECT_EQ(view->ui_lab_val_fps_render->text(), "-");
  EXPECT_EQ(view->ui_lab_elapsed_time->text(), "Elapsed:");
  EXPECT_EQ(view->ui_lab_estimated_remain_time->text(), "Est. remain:");
  EXPECT_EQ(view->ui_lab_fps_render->text(), "Process fps:");
  EXPECT_EQ(fill(), kProgress);
}

TEST_F(ViewProgressTaskTest, ButtonsAndColourByState) {
  struct Case {
    ProcessTaskState state;
    bool stop, run;
    // Number of the button's picture: 0 goes with play and 1 with pause, so only the running state
    // expects 1.
    unsigned long run_state;
    ui::Color colour;
  };
  const Case cases[] = {
      {ProcessTaskState_Running, true, true, 1, kProgress},
      {ProcessTaskState_Paused, true, true, 0, kPause},
      {ProcessTaskState_Cancelled, false, false, 0, kProgress},
      {ProcessTaskState_CancelledDelete, false, false, 0, kProgress},
      {ProcessTaskState_EndedWarning, false, false, 0, kProgress},
      {ProcessTaskState_EndedError, false, false, 0, kProgress},
      // A successful end (and any value that is no state) greys the bar.
      {ProcessTaskState_Ended, false, false, 0, kError},
      {1, false, false, 0, kError},
      {9, false, false, 0, kError},
  };
  for (const Case& c : cases) {
    // From "running" with the button on pause, so every change shows.
    view->set_state(ProcessTaskState_Running);
    // In the first row this sets Running a second time, which also checks that repeating a state
    // changes nothing.
    view->set_state(c.state);
    EXPECT_EQ(view->ui_btn_stop->is_enabled(), c.stop) << c.state;
    EXPECT_EQ(view->ui_btn_run_pause->is_enabled(), c.run) << c.state;
    EXPECT_EQ(view->ui_btn_run_pause->get_state_num(), c.run_state) << c.state;
    EXPECT_EQ(fill(), c.colour) << c.state;
  }
  // State 0 enables the run button again and leaves its picture as it is.
  view->set_state(ProcessTaskState_Running);
  view->set_state(ProcessTaskState_Initial);
  EXPECT_TRUE(view->ui_btn_run_pause->is_enabled());
  EXPECT_FALSE(view->ui_btn_stop->is_enabled());
  // Still 1 from Running, whereas the ended and cancelled states in the table put it back to 0.
  EXPECT_EQ(view->ui_btn_run_pause->get_state_num(), 1u);
  EXPECT_EQ(fill(), kProgress);
}

TEST_F(ViewProgressTaskTest, RunPauseAndStopReportToTheDelegate) {
  Clicks clicks;
  view->set_delegate_view(&clicks);
  window.order_front();
  pelmo::testing::click_at(*view->ui_btn_run_pause, {5, 5});
  // The report is waited for, not read at once. The assertion is fatal because the next line
  // indexes the list, which would be empty had no click arrived.
  ASSERT_TRUE(pelmo::testing::run_until([&] { return clicks.events.size() == 1; }));
  EXPECT_EQ(clicks.events[0], "play TASK-1");
  // The press alone changes the picture: no set_state has been called yet.
  EXPECT_EQ(view->ui_btn_run_pause->shown_image_name(), "PAUSE.png");

  // The recorder starts no task, so the test moves the view to the state a started task would
  // have.
  view->set_state(ProcessTaskState_Running);
  pelmo::testing::click_at(*view->ui_btn_run_pause, {5, 5});
  ASSERT_TRUE(pelmo::testing::run_until([&] { return clicks.events.size() == 2; }));
  EXPECT_EQ(clicks.events[1], "pause TASK-1");
  view->set_state(ProcessTaskState_Paused);
  EXPECT_EQ(view->ui_btn_run_pause->shown_image_name(), "PLAY.png");
  EXPECT_EQ(fill(), kPause);

  // Stop is pressed from the paused state, where the table above expects it to be enabled.
  pelmo::testing::click_at(*view->ui_btn_stop, {5, 5});
  ASSERT_TRUE(pelmo::testing::run_until([&] { return clicks.events.size() == 3; }));
  EXPECT_EQ(clicks.events[2], "stop TASK-1");

  // Once ended, neither button reports.
  view->set_state(ProcessTaskState_Ended);
  pelmo::testing::click_at(*view->ui_btn_run_pause, {5, 5});
  pelmo::testing::click_at(*view->ui_btn_stop, {5, 5});
  // A missing report gives no condition to wait for, so events run for a fixed 0.05 s and the
  // count must still be 3.
  pelmo::testing::run_for(0.05);
  EXPECT_EQ(clicks.events.size(), 3u);
}

TEST_F(ViewProgressTaskTest, WithoutDelegateTheButtonsDoNothing) {
  window.order_front();
  pelmo::testing::click_at(*view->ui_btn_run_pause, {5, 5});
  // Stop is disabled in state zero, so without this step the second click would never reach an
  // enabled button.
  view->set_state(ProcessTaskState_Running);
  pelmo::testing::click_at(*view->ui_btn_stop, {5, 5});
  pelmo::testing::run_for(0.05);
  // Getting here is the whole check: a call through an unset delegate would have ended the test
  // earlier.
  SUCCEED();
}

TEST_F(ViewProgressTaskTest, ShowsProgressAndResets) {
  ProgressTaskInfo info;
  info.set_percent(0.42f);
  // 10 s for 42 % makes 23.8 s in all and leaves 13.8 s, shown cut to 13s. For the rate, 1000
  // frames * 0.42 / 10 s gives 42.00.
  info.set_time_str_from_elapsed(10, 0.42f, 0);
  info.set_fps_render_from_duration(1000, 0.42f, 10);
  view->set_progress(info);
  EXPECT_EQ(view->ui_progress_bar->ui_lab_percent->text(), "42 %");
  EXPECT_EQ(view->ui_lab_val_elapsed_time->text(), "10s");
  EXPECT_EQ(view->ui_lab_val_remain_time->text(), "13s");
  EXPECT_EQ(view->ui_lab_val_fps_render->text(), "42.00 f/s");

  view->reset();
  EXPECT_EQ(view->ui_progress_bar->ui_lab_percent->text(), "0 %");
  EXPECT_EQ(view->ui_lab_val_elapsed_time->text(), "");
  EXPECT_EQ(view->ui_lab_val_remain_time->text(), "");
  EXPECT_EQ(view->ui_lab_val_fps_render->text(), "");
}

TEST_F(ViewProgressTaskTest, LayoutInTheDialogsSize) {
  // Bottom-up coordinates: the bar on top, the three lines under it.
  EXPECT_FALSE(view->is_flipped());
  // The bar's top edge is 90 + 30 = 120, the full height of the view.
  EXPECT_EQ(view->ui_progress_bar->frame(), (ui::Rect{0, 90, 186, 30}));
  // The bar ends at x = 186; each button is 20 wide with a gap of 10 before it, hence 196 and 226.
  EXPECT_EQ(view->ui_btn_run_pause->frame(), (ui::Rect{196, 86, 20, 20}));
  EXPECT_EQ(view->ui_btn_stop->frame(), (ui::Rect{226, 86, 20, 20}));
  // The lines step down by 25 (60, 35, 10), 20 high with 5 between them. Values start at 90 and
  // take the remaining 170 of the width.
  EXPECT_EQ(view->ui_lab_elapsed_time->frame(), (ui::Rect{0, 60, 85, 20}));
  EXPECT_EQ(view->ui_lab_val_elapsed_time->frame(), (ui::Rect{90, 60, 170, 20}));
  EXPECT_EQ(view->ui_lab_estimated_remain_time->frame(), (ui::Rect{0, 35, 85, 20}));
  EXPECT_EQ(view->ui_lab_val_remain_time->frame(), (ui::Rect{90, 35, 170, 20}));
  EXPECT_EQ(view->ui_lab_fps_render->frame(), (ui::Rect{0, 10, 85, 20}));
  EXPECT_EQ(view->ui_lab_val_fps_render->frame(), (ui::Rect{90, 10, 170, 20}));
}

}  // namespace
}  // namespace pelmo::tasks
