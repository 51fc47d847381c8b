/*
 * Exercises the elapsed and total time display through a real window: setting times and modes,
 * typing a time by mouse or keyboard, and changing the mode by key, command-click or menu.
 * Clicking the elapsed half swaps its label for an edit field; Return parses the text and reports
 * an absolute frame or an offset to the delegate, while Escape drops it. The setters change what
 * is shown without reporting, so each entry in the owner's list comes from a simulated user
 * action. A spend time has to be set first, as nothing opens for editing before that.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"
#include "toolkit/controls/view_editable_time_spend_total.h"

namespace pelmo::toolkit {
namespace {

// Turns each callback into a short text in one list, so a single comparison checks the kind, the
// value and the order of the reports, and that no others came.
struct Owner : ViewEditableTimeSpendTotalDelegate {
  std::vector<std::string> reports;
  void ViewEditableTimeSpendTotal_NewTimeValue(std::uint32_t frame) override {
    reports.push_back("at " + std::to_string(frame));
  }
  void ViewEditableTimeSpendTotal_NewTimeValueByOffset(std::int64_t offset) override {
    reports.push_back("by " + std::to_string(offset));
  }
  void ViewEditableTimeSpendTotalDelegate_ChangeTimeMode(std::uint32_t mode) override {
    reports.push_back("mode " + std::to_string(mode));
  }
};

class TimeDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    window = std::make_unique<ui::Window>(ui::Size{300, 40});
    // Handed to the content view as a raw pointer and not deleted by the fixture; the tests use it
    // only while the window exists.
    widget = new ViewEditableTimeSpendTotal({10, 10, 190, 20});
    window->content_view()->add_subview(widget);
    window->order_front();
    widget->set_delegate_view(&owner);
  }
  // Types `text` into the elapsed half as the user does, and ends with Return.
  void type_time(const std::string& text) {
    testing::click_at(*widget->ui_time_spend, {5, 5});
    // The ASSERT macros need a function returning void, and a failure leaves only this helper, not
    // the test that called it.
    ASSERT_FALSE(widget->ui_edit_time_spend->is_hidden());
    ASSERT_TRUE(widget->ui_time_spend->is_hidden());
    // Emptied first so that the entry consists of the typed text alone.
    widget->ui_edit_time_spend->set_text("");
    testing::type_text(*widget->ui_edit_time_spend, text);
    testing::press_key(*widget->ui_edit_time_spend, Qt::Key_Return);
  }

  std::unique_ptr<ui::Window> window;
  ViewEditableTimeSpendTotal* widget = nullptr;
  Owner owner;
};

TEST_F(TimeDisplay, ShowsNothingUntilATimeIsSetThenEachMode) {
  // The width of 190 is split into 90 for the elapsed half and the remaining 100 for the total.
  EXPECT_EQ(widget->ui_time_spend->frame(), (ui::Rect{0, 0, 90, 20}));
  EXPECT_EQ(widget->ui_time_total->frame(), (ui::Rect{90, 0, 100, 20}));
  widget->set_time_mode(3);
  EXPECT_EQ(widget->ui_time_spend->text(), "");
  testing::click_at(*widget->ui_time_spend, {5, 5});  // nothing to edit yet
  EXPECT_TRUE(widget->ui_edit_time_spend->is_hidden());

  widget->set_total_time(250);
  widget->set_spend_time(90061);
  EXPECT_EQ(widget->ui_time_total->text(), "/ 250");
  EXPECT_EQ(widget->ui_time_spend->text(), "90061");
  widget->set_time_mode(0);
  // No rate has been set, so 25 frames per second applies: 90061 = 3602 * 25 + 11, which is one
  // hour, two seconds and 11 frames.
  EXPECT_EQ(widget->ui_time_spend->text(), "01:00:02:11");
  EXPECT_EQ(widget->ui_time_total->text(), "/ 00:00:10:00");
  widget->set_time_mode(2);
  EXPECT_EQ(widget->ui_time_total->text(), "/ 00:00:10.000");
  widget->set_time_mode(7);  // stored, shown as mode 0
  EXPECT_EQ(widget->ui_time_spend->text(), "01:00:02:11");

  widget->set_fps({30000, 1001});
  widget->set_tc_info(0, true);
  widget->set_time_mode(1);
  widget->set_spend_time(1800);
  // Drop-frame numbering skips ;00 and ;01 at the start of this minute, so frame 1800 reads ;02.
  EXPECT_EQ(widget->ui_time_spend->text(), "00;01;00;02");
  EXPECT_EQ(widget->ui_time_total->text(), "/ 00:00:08:10");  // never the timecode
  // None of the calls to set times, modes or rate above produced a report, nor did the click that
  // opened nothing.
  EXPECT_TRUE(owner.reports.empty());
}

TEST_F(TimeDisplay, TypedTimesAndOffsetsAreReported) {
  widget->set_total_time(1000);
  widget->set_spend_time(0);
  type_time("+10");
  EXPECT_FALSE(widget->ui_time_spend->is_hidden());
  EXPECT_TRUE(widget->ui_edit_time_spend->is_hidden());
  type_time("-1:00");
  type_time("0:90:00");
  // One second back is 25 frames, and 90 seconds are 90 * 25 = 2250. That lies beyond the total of
  // 1000 and is still reported as typed, so keeping it in range is left to the delegate.
  EXPECT_EQ(owner.reports, (std::vector<std::string>{"by 10", "by -25", "at 2250"}));
}

// Escape drops a typed time: the time shown comes back, and neither the key nor a later
// click elsewhere applies what was typed.
TEST_F(TimeDisplay, EscapeDropsATypedTime) {
  widget->set_total_time(1000);
  widget->set_spend_time(40);
  testing::click_at(*widget->ui_time_spend, {5, 5});
  ASSERT_FALSE(widget->ui_edit_time_spend->is_hidden());
  widget->ui_edit_time_spend->set_text("");
  testing::type_text(*widget->ui_edit_time_spend, "+10");
  testing::press_key(*widget->ui_edit_time_spend, Qt::Key_Escape);
  EXPECT_TRUE(widget->ui_edit_time_spend->is_hidden());
  EXPECT_FALSE(widget->ui_time_spend->is_hidden());
  // Frame 40 is one second of 25 frames plus 15.
  EXPECT_EQ(widget->ui_time_spend->text(), "00:00:01:15");
  EXPECT_FALSE(widget->ui_edit_time_spend->is_editing_text());
  // Losing the focus or clicking elsewhere could end an edit that was still pending, so both are
  // tried to show that Escape left nothing to apply. The point at x 250 lies to the right of the
  // widget, which ends at 200.
  window->clear_first_responder();
  testing::click_at(*window->content_view(), {250, 5});
  EXPECT_TRUE(owner.reports.empty());
  type_time("+10");  // the next entry works as before
  EXPECT_EQ(owner.reports, std::vector<std::string>{"by 10"});
}

// From the keyboard, once Tab brought the focus: Space or Return opens the typing with the
// time shown selected (typing replaces it), a digit or a sign opens it with that character;
// Return applies and Escape drops, the focus staying on the display each time; Down and Up
// step through the modes. Nothing opens before a time is shown.
TEST_F(TimeDisplay, TheKeyboardTypesTimesAndOffsetsAndStepsTheModes) {
  window->set_keyboard_walks_controls(true);
  window->select_next_key_view();
  ASSERT_EQ(window->keyboard_focus_view(), widget);
  testing::press_key(*widget, Qt::Key_Space);
  EXPECT_TRUE(widget->ui_edit_time_spend->is_hidden()) << "an entry opened before a time was shown";

  widget->set_total_time(1000);
  widget->set_spend_time(40);
  // A digit or sign used to open the entry becomes its first character, so 7 followed by "5"
  // reports frame 75. Space and Return only open it.
  const struct {
    int open_key;
    const char* open_text;
    const char* typed;
    int end_key;
    const char* report;  // nothing for a dropped entry
  } cases[] = {
      {Qt::Key_Space, " ", "+10", Qt::Key_Return, "by 10"},
      {Qt::Key_Return, "", "2:00", Qt::Key_Return, "at 50"},
      {Qt::Key_Minus, "-", "1:00", Qt::Key_Return, "by -25"},
      {Qt::Key_7, "7", "5", Qt::Key_Return, "at 75"},
      {Qt::Key_Space, " ", "99", Qt::Key_Escape, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("opened by '") + c.open_text + "', typed " + c.typed);
    owner.reports.clear();
    testing::press_key(*widget, c.open_key, 0, c.open_text);
    ASSERT_FALSE(widget->ui_edit_time_spend->is_hidden());
    ASSERT_TRUE(widget->ui_edit_time_spend->is_editing_text());
    // The whole shown time must be selected, otherwise the typed text would be added to it instead
    // of replacing it.
    if (c.open_key == Qt::Key_Space || c.open_key == Qt::Key_Return) {
      EXPECT_EQ(widget->ui_edit_time_spend->selection_length(), widget->ui_time_spend->text().size());
    }
    testing::type_text(*widget->ui_edit_time_spend, c.typed);
    testing::press_key(*widget->ui_edit_time_spend, c.end_key);
    EXPECT_TRUE(widget->ui_edit_time_spend->is_hidden());
    EXPECT_EQ(owner.reports, c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    EXPECT_EQ(window->keyboard_focus_view(), widget) << "the display lost the focus";
  }

  owner.reports.clear();
  // Starts in mode 0; the last Up steps from 0 round to 3, the highest mode.
  for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}) testing::press_key(*widget, key);
  EXPECT_EQ(owner.reports, (std::vector<std::string>{"mode 1", "mode 2", "mode 1", "mode 0", "mode 3"}));
  // Mode 3 shows plain frames. The time is still 40 after all the entries above: the widget only
  // reports a typed time, and the owner has to set it for the display to change.
  EXPECT_EQ(widget->ui_time_spend->text(), "40");
}

TEST_F(TimeDisplay, UnreadableTextIsLoggedAndNothingReported) {
  widget->set_spend_time(12);
  testing::LogCapture log;
  type_time("12a");
  type_time("-5x");
  EXPECT_TRUE(log.contains("Fail to parse Str TC : '12a'"));
  // The sign is taken off before the number is read, so the log shows the rest of the text without
  // it.
  EXPECT_TRUE(log.contains("Fail to parse Str TC : '5x'"));
  EXPECT_TRUE(owner.reports.empty());
  EXPECT_FALSE(widget->ui_time_spend->is_hidden());
  EXPECT_EQ(widget->ui_time_spend->text(), "00:00:00:12");

  // Without a delegate the entry stays up.
  widget->set_delegate_view(nullptr);
  testing::click_at(*widget->ui_time_spend, {5, 5});
  // Called directly instead of through a key, to reach the end of an edit with no delegate set.
  widget->ViewTextEntry_EndEdit(0);
  EXPECT_TRUE(log.contains("No delegate entry for time spend total edition"));
  EXPECT_FALSE(widget->ui_edit_time_spend->is_hidden());
}

TEST_F(TimeDisplay, CommandClickAndTheContextMenuChangeTheMode) {
  widget->set_spend_time(37);
  widget->set_time_mode(3);
  testing::LogCapture log;
  testing::click_at(*widget->ui_time_total, {5, 5}, ui::kModCommand);
  // The command-click steps to the next mode and wraps from 3 to 0.
  EXPECT_EQ(widget->time_mode, 0u);
  EXPECT_TRUE(log.contains("Clic avec cmd"));
  testing::click_at(*widget->ui_time_total, {5, 5});  // a plain click on the total: nothing
  EXPECT_EQ(owner.reports, std::vector<std::string>{"mode 0"});

  widget->set_time_mode(2);
  const ui::MenuDesc menu = widget->time_mode_menu();
  EXPECT_EQ(menu.title, "Time mode");
  ASSERT_EQ(menu.items.size(), 4u);
  const char* titles[] = {"HH:MM:SS:FF", "Timecode", "HH:MM:SS.Mill", "Frames"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(menu.items[i].title, titles[i]);
    // The tag is the mode number, and the item's action is called with it below.
    EXPECT_EQ(menu.items[i].tag, i);
    EXPECT_EQ(menu.items[i].checked, i == 2);
  }
  menu.items[3].action(3);
  EXPECT_EQ(widget->time_mode, 3u);
  EXPECT_EQ(widget->ui_time_spend->text(), "37");
  // A choice outside 0 to 3 selects mode 0 and is reported as such, whereas set_time_mode keeps
  // the number it was given.
  widget->act_context_menu_time_mode(9);
  EXPECT_EQ(widget->time_mode, 0u);
  EXPECT_EQ(owner.reports, (std::vector<std::string>{"mode 0", "mode 3", "mode 0"}));
  widget->set_time_mode(5);
  // Mode 5 is displayed as mode 0, so the menu ticks the first item to match what is shown.
  EXPECT_TRUE(widget->time_mode_menu().items[0].checked);
}

}  // namespace
}  // namespace pelmo::toolkit
