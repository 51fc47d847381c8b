// The transport bar: where it puts its controls, which it hides as it narrows, and the
// one delegate call each click (with its modifiers) becomes.
#include "app/views/view_bottom_ctrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"

namespace pelmo::app {
namespace {

using ui::kModCommand;
using ui::kModOption;
using ui::kModShift;

// Records each delegate call as one line of text, with the argument where there is one, so a test
// can compare the exact calls and their order with a list of strings.
class Calls : public ViewControlsDelegate {
 public:
  std::vector<std::string> log;
  void viewControlsClicStart() override { log.push_back("Start"); }
  void viewControlsClicGoToIn() override { log.push_back("GoToIn"); }
  void viewControlsClicPrevFrame() override { log.push_back("PrevFrame"); }
  void viewControlsClicPrev10Frames() override { log.push_back("Prev10Frames"); }
  void viewControlsClicPrevSecond() override { log.push_back("PrevSecond"); }
  void viewControlsClicPlayReverse() override { log.push_back("PlayReverse"); }
  void viewControlsClicPlay() override { log.push_back("Play"); }
  void viewControlsClicNextFrame() override { log.push_back("NextFrame"); }
  void viewControlsClicNext10Frames() override { log.push_back("Next10Frames"); }
  void viewControlsClicNextSecond() override { log.push_back("NextSecond"); }
  void viewControlsClicEnd() override { log.push_back("End"); }
  void viewControlsClicGoToOut() override { log.push_back("GoToOut"); }
  void viewControlsClicPlayMode(std::uint32_t loop) override {
    log.push_back("PlayMode " + std::to_string(loop));
  }
  void viewControlsClicFullScreen() override { log.push_back("FullScreen"); }
  void viewControlsClicInformation() override { log.push_back("Information"); }
  void viewControlsClicSnapshot() override { log.push_back("Snapshot"); }
  void viewControlsRightClicSnapshot(const ui::MouseEvent&) override { log.push_back("RightSnapshot"); }
  void viewControlsClicSetIn() override { log.push_back("SetIn"); }
  void viewControlsClicSetOut() override { log.push_back("SetOut"); }
  void viewControlsClicResetIn() override { log.push_back("ResetIn"); }
  void viewControlsClicResetOut() override { log.push_back("ResetOut"); }
  void viewControlsSetNewTimeFrame(std::uint32_t f) override { log.push_back("Time " + std::to_string(f)); }
  void viewControlsSetNewTimeFrameOffset(std::int64_t o) override {
    log.push_back("Offset " + std::to_string(o));
  }
  void viewControlsTimemodeChanged() override { log.push_back("TimeMode"); }
};

// Each test gets its own window, settings, bar and empty log, with the log already set as the
// bar's delegate. Tests that need the delegate absent set it to null themselves.
class TransportBar : public ::testing::Test {
 protected:
  // Runs before the first fixture object is built. That matters because the window and the bar are
  // members, created before SetUp is reached.
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    window.content_view()->add_subview(bar);
    bar->set_delegate_view(&calls);
  }
  // The bar is built at 30 x 40, so a test that checks the layout or clicks at a point calls this
  // first. The frame has to be set before resize_view, which places and hides the controls for the
  // new size.
  void resize(double width, double height = 55) {
    bar->set_frame({0, 0, width, height});
    bar->resize_view();
  }

  ui::Window window{{1300, 200}, /*flipped_content=*/true};
  // Declared before the bar because the bar's initializer takes it. The test keeps its own
  // reference and so can read back what the bar stores.
  std::shared_ptr<GlobalSettings> settings = std::make_shared<GlobalSettings>();
  ViewBottomCtrl* bar = new ViewBottomCtrl({0, 0, 30, 40}, settings);
  Calls calls;
};

TEST_F(TransportBar, LayoutOfTheBarOfA1280PointWindow) {
  resize(1270);
  struct Case {
    const char* name;
    ui::View* view;
    ui::Rect frame;
  } cases[] = {
      {"play", bar->ui_btn_play, {638, 11.5, 32, 32}},
      {"reverse", bar->ui_btn_play_reverse, {601, 11.5, 32, 32}},
      {"next", bar->ui_btn_next_frame, {675, 11.5, 32, 32}},
      {"end", bar->ui_btn_end, {712, 11.5, 32, 32}},
      {"play mode", bar->ui_btn_play_mode, {779, 12, 32, 32}},
      {"full screen", bar->ui_btn_full_screen, {851, 12, 32, 32}},
      {"previous", bar->ui_btn_prev_frame, {564, 11.5, 32, 32}},
      {"start", bar->ui_btn_start, {527, 11.5, 32, 32}},
      {"time", bar->ui_time_spend_total, {307, 18, 180, 20}},
      {"set out", bar->ui_btn_set_out_point, {274, 11.5, 23, 32}},
      {"set in", bar->ui_btn_set_in_point, {249, 11.5, 23, 32}},
      {"information", bar->ui_btn_infos, {1233, 11.5, 32, 32}},
      {"volume", bar->ui_btn_volume, {1028, 11.5, 165, 32}},
      {"snapshot", bar->ui_btn_snapshot, {70, 11.5, 32, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::Rect f = c.view->frame();
    EXPECT_EQ(f, c.frame) << f.x << ", " << f.y << " " << f.width << " x " << f.height;
    EXPECT_FALSE(c.view->is_hidden());
  }
}

TEST_F(TransportBar, NarrowerBarsHideTheLessImportantControls) {
  ui::View* in = bar->ui_btn_set_in_point;
  ui::View* out = bar->ui_btn_set_out_point;
  ui::View* volume = bar->ui_btn_volume;
  ui::View* snapshot = bar->ui_btn_snapshot;
  ui::View* time = bar->ui_time_spend_total;
  ui::View* full = bar->ui_btn_full_screen;
  ui::View* mode = bar->ui_btn_play_mode;
  ui::View* start = bar->ui_btn_start;
  ui::View* end = bar->ui_btn_end;
  ui::View* prev = bar->ui_btn_prev_frame;
  ui::View* next = bar->ui_btn_next_frame;
  const std::vector<ui::View*> all = {in, out, volume, snapshot, time, full, mode, start, end, prev, next};
  struct Case {
    double width;
    // Each limit belongs to the hidden side: 1021 shows everything and 1020 hides the in and out
    // buttons, and 981/980 and 241/240 straddle their limits in the same way. The hidden set only
    // grows as the bar narrows. One bar goes through all the widths in turn, so the last case
    // finds every listed control hidden and must bring them all back.
    std::vector<ui::View*> hidden;
  } cases[] = {
      {1021, {}},
      {1020, {in, out}},
      {981, {in, out}},
      {980, {in, out, volume}},
      {880, {in, out, volume, snapshot}},
      {745, {in, out, volume, snapshot, time}},
      {600, {in, out, volume, snapshot, time, full}},
      {445, {in, out, volume, snapshot, time, full, mode}},
      {310, {in, out, volume, snapshot, time, full, mode, start, end}},
      {241, {in, out, volume, snapshot, time, full, mode, start, end}},
      {240, all},
      {1021, {}},  // widening shows them again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    resize(c.width);
    for (ui::View* v : all) {
      const bool want = std::find(c.hidden.begin(), c.hidden.end(), v) != c.hidden.end();
      // The views have no name to print here, so a failure is told apart by its x position.
      EXPECT_EQ(v->is_hidden(), want) << "view at x " << v->frame().x;
    }
    // Play, reverse and information stay visible at every width tried, even at 240 where all the
    // others are gone. The casts give the braced list a single element type, which the loop has to
    // deduce.
    for (ui::View* v : {static_cast<ui::View*>(bar->ui_btn_play), static_cast<ui::View*>(bar->ui_btn_play_reverse),
                        static_cast<ui::View*>(bar->ui_btn_infos)})
      EXPECT_FALSE(v->is_hidden());
  }
}

TEST_F(TransportBar, EachClickIsOneDelegateCall) {
  resize(1270);
  struct Case {
    ui::View* button;
    std::uint64_t modifiers;
    const char* call;
  } cases[] = {
      {bar->ui_btn_snapshot, 0, "Snapshot"},
      {bar->ui_btn_snapshot, kModShift | kModOption, "Snapshot"},
      {bar->ui_btn_set_in_point, 0, "SetIn"},
      {bar->ui_btn_set_in_point, kModShift, "GoToIn"},
      {bar->ui_btn_set_in_point, kModOption, "ResetIn"},
      {bar->ui_btn_set_in_point, kModOption | kModShift, "ResetIn"},
      {bar->ui_btn_set_in_point, kModCommand, "SetIn"},
      {bar->ui_btn_set_out_point, 0, "SetOut"},
      {bar->ui_btn_set_out_point, kModShift, "GoToOut"},
      {bar->ui_btn_set_out_point, kModOption | kModShift, "ResetOut"},
      {bar->ui_btn_start, kModShift, "Start"},
      {bar->ui_btn_prev_frame, 0, "PrevFrame"},
      {bar->ui_btn_prev_frame, kModOption, "PrevFrame"},
      {bar->ui_btn_prev_frame, kModShift, "Prev10Frames"},
      {bar->ui_btn_prev_frame, kModShift | kModOption, "PrevSecond"},
      {bar->ui_btn_play_reverse, kModShift, "PlayReverse"},
      {bar->ui_btn_play, kModOption, "Play"},
      {bar->ui_btn_next_frame, 0, "NextFrame"},
      {bar->ui_btn_next_frame, kModOption, "NextFrame"},
      {bar->ui_btn_next_frame, kModShift, "Next10Frames"},
      {bar->ui_btn_next_frame, kModShift | kModOption | kModCommand, "NextSecond"},
      {bar->ui_btn_end, 0, "End"},
      {bar->ui_btn_full_screen, 0, "FullScreen"},
      {bar->ui_btn_infos, kModShift, "Information"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // One log serves the whole table, so it is emptied before each click.
    calls.log.clear();
    testing::click_at(*c.button, {10, 10}, c.modifiers);
    // The whole log is compared, so a second call from the same click fails as well as a wrong
    // one. The point {10, 10} lies inside even the narrowest buttons, which are 23 wide.
    EXPECT_EQ(calls.log, std::vector<std::string>{c.call});
  }
}

TEST_F(TransportBar, PlayModeReportsTheStateAfterTheClick) {
  resize(1270);
  EXPECT_FALSE(bar->is_play_loop());
  testing::click_at(*bar->ui_btn_play_mode, {10, 10});
  testing::click_at(*bar->ui_btn_play_mode, {10, 10});
  // The button flips before the delegate is told: from loop off, the first click reports 1 and the
  // second 0. After the two clicks the loop is off again, so the true read back below comes from
  // set_is_loop.
  EXPECT_EQ(calls.log, (std::vector<std::string>{"PlayMode 1", "PlayMode 0"}));
  bar->set_is_loop(true);
  EXPECT_TRUE(bar->is_play_loop());
  EXPECT_EQ(bar->ui_btn_play_mode->shown_image_name(), "NAVIGATION_PLAY_LOOP_02");
}

TEST_F(TransportBar, StatesSetByTheController) {
  struct Case {
    std::int32_t coeff;
    unsigned long play, reverse;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {4, 1, 0}, {-1, 0, 1}, {-16, 0, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coeff);
    bar->update_ui_with_play_coeff(c.coeff);
    EXPECT_EQ(bar->ui_btn_play->get_state_num(), c.play);
    EXPECT_EQ(bar->ui_btn_play_reverse->get_state_num(), c.reverse);
  }
  bar->update_ui_with_play_coeff(1);
  // In state 1 the play button shows the pause picture, its picture at rest being NAVIGATION_PLAY.
  EXPECT_EQ(bar->ui_btn_play->shown_image_name(), "NAVIGATION_PAUSE");
  bar->set_state_full_screen_mode(1);
  EXPECT_EQ(bar->ui_btn_full_screen->get_state_num(), 1u);
  EXPECT_FALSE(bar->ui_btn_full_screen->have_animation());
  bar->set_state_full_screen_mode(0);
  EXPECT_EQ(bar->ui_btn_full_screen->get_state_num(), 0u);
}

TEST_F(TransportBar, RightClickOnlyOnSnapshot) {
  resize(1270);
  testing::right_click_at(*bar->ui_btn_snapshot, {10, 10});
  testing::right_click_at(*bar->ui_btn_play, {10, 10});
  testing::right_click_at(*bar->ui_btn_infos, {10, 10});
  // Three right clicks leave one entry, so on play and information a right click is not taken for
  // an ordinary click either.
  EXPECT_EQ(calls.log, std::vector<std::string>{"RightSnapshot"});
}

TEST_F(TransportBar, TimeDisplayReportsAndTheModeIsStoredEvenWithoutDelegate) {
  resize(1270);
  EXPECT_EQ(bar->ui_time_spend_total->tag_view(), 0);
  bar->ui_time_spend_total->act_context_menu_time_mode(2);
  EXPECT_EQ(settings->ui_timemode(), 2u);
  // These two are the callbacks of the time display, called directly in place of typing a time. An
  // absolute value and a signed offset reach the delegate as separate calls.
  bar->ViewEditableTimeSpendTotal_NewTimeValue(120);
  bar->ViewEditableTimeSpendTotal_NewTimeValueByOffset(-25);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"TimeMode", "Time 120", "Offset -25"}));

  // Without a delegate the mode must still reach the settings, so storing it cannot depend on the
  // call to the delegate. A new time has nowhere to go and is dropped.
  bar->set_delegate_view(nullptr);
  calls.log.clear();
  bar->ui_time_spend_total->act_context_menu_time_mode(3);
  EXPECT_EQ(settings->ui_timemode(), 3u);
  bar->ViewEditableTimeSpendTotal_NewTimeValue(5);
  EXPECT_TRUE(calls.log.empty());
}

TEST_F(TransportBar, ClicksWithoutDelegateAndUnknownTagsAreLogged) {
  resize(1270);
  {
    testing::LogCapture log;
    // The buttons use tags 1 to 12, so 99 matches none. It must be logged and reach no delegate
    // method, which the empty log after this block confirms.
    bar->ViewBtnImage_Clic(99, 0);
    EXPECT_TRUE(log.contains("Unknown sender tag : 99"));
  }
  EXPECT_TRUE(calls.log.empty());
  bar->set_delegate_view(nullptr);
  // Opened after the first capture's block has ended, so it counts only the lines of the two
  // clicks below: one for the left click and one for the right.
  testing::LogCapture log;
  testing::click_at(*bar->ui_btn_play, {10, 10});
  testing::right_click_at(*bar->ui_btn_snapshot, {10, 10});
  const auto lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "No delegate"), 2);
}

// The tag is what ViewBtnImage_Clic receives to tell the buttons apart, so a changed tag must be
// matched there. No resize is done: tags, pictures and tooltips are in place once the bar is
// built, and the pictures are those of the resting state, such as loop off for play mode.
TEST_F(TransportBar, ButtonsCarryTheirPicturesTagsAndPlatformTooltips) {
  struct Case {
    toolkit::ViewBtnImage* button;
    long tag;
    const char* picture;
    const char* tooltip;
  } cases[] = {
      {bar->ui_btn_snapshot, 1, "SNAPSHOT.png", "Snapshot"},
      {bar->ui_btn_set_in_point, 2, "SET_IN.png",
       "Set in Point / Alt clic : reset In point / Shift clic : go to In point"},
      {bar->ui_btn_set_out_point, 3, "SET_OUT.png",
       "Set out Point / Alt clic : reset Out point / Shift clic : go to Out point"},
      {bar->ui_btn_start, 4, "NAVIGATION_START", "Go to start"},
      {bar->ui_btn_prev_frame, 5, "NAVIGATION_PREV_F",
       "Prev frame / Shift : Go to prev 10 frames / ALt Shift : Go to prev sec"},
      {bar->ui_btn_play, 6, "NAVIGATION_PLAY", "Play"},
      {bar->ui_btn_play_reverse, 7, "NAVIGATION_PLAY_REVERSE", "Play reverse"},
      {bar->ui_btn_next_frame, 8, "NAVIGATION_NEXT_F",
       "Next frame / Shift : Go to next 10 frames / ALt Shift : Go to next sec"},
      {bar->ui_btn_end, 9, "NAVIGATION_END", "Go to end"},
      {bar->ui_btn_play_mode, 10, "NAVIGATION_PLAY_LOOP_02_OFF", "Play mode"},
      {bar->ui_btn_full_screen, 11, "NAVIGATION_FULL_SCREEN_ON", "Toggle fullscreen"},
      {bar->ui_btn_infos, 12, "INFO.png", "Show information"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tooltip);
    EXPECT_EQ(c.button->tag_view(), c.tag);
    EXPECT_EQ(c.button->shown_image_name(), c.picture);
    // The text has to be on the Qt widget, while the view's own tooltip() stays empty, so both
    // sides are checked.
    EXPECT_EQ(testing::qt_widget(*c.button)->toolTip().toStdString(), c.tooltip);
    EXPECT_TRUE(c.button->tooltip().empty()) << "no tooltip notification";
  }
}

}  // namespace
}  // namespace pelmo::app
