/*
 * Checks the modal sheet dialogs and the non-modal panel by building them, pressing their buttons
 * and reading back frames, response codes and recorded calls. With the base classes, buttons are
 * created first and resize_window() then places them, so frames are read after that call;
 * DialogAsk and DialogSimpleMsg come out of their constructors already laid out. Sheet results
 * arrive through the begin_sheet() callback, while the panel reports to a delegate. Several
 * outcomes come only once the event loop turns, which is why presses are followed by a wait.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/screens.h"
#include "platform/ui/window.h"
#include "toolkit/dialogs/base_dialog2.h"
#include "toolkit/dialogs/base_non_modal_dialog.h"
#include "toolkit/dialogs/dialog_ask.h"

namespace pelmo::toolkit {
namespace {

class Dialogs : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, because windows and buttons need the UI
  // application to exist when they are built.
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
};

// A dialog whose OK saves something first, and which records its tagged buttons.
class RecordingDialog : public BaseDialog2 {
 public:
  // The trace is held by reference, so the vector has to outlive the dialog; the test declares it
  // first for that reason.
  RecordingDialog(std::vector<std::string>& trace) : BaseDialog2(500, 300), trace_(trace) {}
  // Records before handing over to the base, which is what ends the sheet. Without the base call
  // the callback would not fire and press_in_sheet() would wait for nothing.
  void close_dialog_ok() override {
    trace_.push_back("saved");
    BaseDialog2::close_dialog_ok();
  }
  void act_btn_bottom_left_btn(std::uint64_t tag) override {
    trace_.push_back("tag " + std::to_string(tag));
  }

 private:
  std::vector<std::string>& trace_;
};

// Shows `dialog` as a sheet of a fresh window, clicks `button` and answers the code.
int press_in_sheet(ui::Window& parent, ui::Window& dialog, ViewBtnText& button) {
  // 12345 stands for "not answered yet". It must differ from every response code the tests expect,
  // since the wait below ends as soon as the value changes and a sheet that stays up hands 12345
  // back to the caller's comparison.
  int code = 12345;
  parent.begin_sheet(&dialog, [&](int c) { code = c; });
  testing::click(button, {5, 5});
  testing::run_until([&] { return code != 12345; });
  return code;
}

TEST_F(Dialogs, RightHandButtonsStandFromTheRightEdge) {
  BaseDialog2 dialog(500, 300);
  // With no buttons there is no bottom row to subtract, so the full 300 points are available.
  EXPECT_EQ(dialog.get_height_without_btns(), 300);
  dialog.resize_window();  // no buttons: nothing to do
  ViewBtnText* ok = dialog.create_ok_btn_with_name("OK");
  ViewBtnText* cancel = dialog.create_cancel_btn_with_name("Cancel");
  ViewBtnText* abort = dialog.create_abort_btn_with_name("Abort");
  dialog.resize_window();
  // Buttons are 100 by 25 with a margin of 10 and gaps of 5, placed from the right in creation
  // order: 500 - 10 - 100 = 390, then 390 - 5 - 100 = 285, then 180. The top is 300 - 10 - 25 =
  // 265, which is also the height left for content.
  EXPECT_EQ(ok->frame(), (ui::Rect{390, 265, 100, 25}));
  EXPECT_EQ(cancel->frame(), (ui::Rect{285, 265, 100, 25}));
  EXPECT_EQ(abort->frame(), (ui::Rect{180, 265, 100, 25}));
  EXPECT_EQ(dialog.get_height_without_btns(), 265);
  EXPECT_EQ(dialog.content_view()->layer().background_color(), ui::Color::rgb255(6, 11, 14));
  EXPECT_TRUE(dialog.content_view()->is_flipped());
}

TEST_F(Dialogs, LeftHandButtonsHideWhenTheyReachTheRightHandGroup) {
  BaseDialog2 dialog(300, 100);
  ViewBtnText* left_only = dialog.create_bottom_left_btn_with_name("Save results", 4);
  EXPECT_EQ(dialog.get_height_without_btns(), 65);  // left-hand buttons count too
  dialog.resize_window();
  EXPECT_EQ(left_only->frame(), (ui::Rect{10, 65, 100, 25}));
  EXPECT_FALSE(left_only->is_hidden());

  dialog.create_default_btn_with_name("Run");          // 190..290
  ViewBtnText* second = dialog.create_bottom_left_btn_with_name("Copy", 5);  // 115..215
  ViewBtnText* third = dialog.create_bottom_left_btn_with_name("Tiny", 6);
  dialog.set_width_left_btn(2, 0);  // narrower than a point: always hidden
  dialog.resize_window();
  // A left-hand button shows only while its right edge is less than the start of the right-hand
  // group minus 15, here 190 - 15 = 175. The first one ends at 10 + 100 = 110.
  EXPECT_FALSE(left_only->is_hidden());  // 110 < 175
  EXPECT_TRUE(second->is_hidden());      // 215 >= 175
  // Hiding does not close up the row: the button keeps the position 10 + 100 + 5 that its
  // neighbour's width gives it.
  EXPECT_EQ(second->frame().x, 115);     // still in its place
  EXPECT_TRUE(third->is_hidden());

  // Exactly 15 points short of the right-hand group still hides; 16 shows.
  BaseDialog2 narrow(235, 100);
  narrow.create_default_btn_with_name("Run");  // 125..225
  ViewBtnText* edge = narrow.create_bottom_left_btn_with_name("L", 1);
  narrow.resize_window();
  EXPECT_TRUE(edge->is_hidden());  // ends at 110, 15 points before 125
  // The limit is 125 - 15 = 110 and must not be reached: a width of 99 ends at 109 and shows, a
  // width of 100 ends at 110 and hides.
  narrow.set_width_left_btn(0, 99);
  narrow.resize_window();
  EXPECT_FALSE(edge->is_hidden());
  narrow.set_width_left_btn(0, 100);
  narrow.resize_window();
  EXPECT_TRUE(edge->is_hidden());
}

TEST_F(Dialogs, ResizingButtonsChecksTheIndex) {
  BaseDialog2 dialog(500, 300);
  ViewBtnText* a = dialog.create_bottom_left_btn_with_name("A", 1);
  dialog.create_bottom_left_btn_with_name("B", 2);
  dialog.resize_window();
  const ui::Rect before = a->frame();
  testing::LogCapture log;
  // Indexes count from zero within each side separately. Two left-hand buttons make 2 the first
  // bad index, and with no right-hand button even 0 is out of range; both calls log and leave the
  // frames alone.
  dialog.set_width_left_btn(2, 50);
  dialog.set_width_right_btn(0, 50);
  EXPECT_TRUE(log.contains("Invalid index btn left to resize"));
  EXPECT_TRUE(log.contains("Invalid index btn right to resize"));
  EXPECT_EQ(a->frame(), before);
  // A valid width change reaches the frame at once, without another resize_window(), and leaves
  // the origin and the height of 25 as they were.
  dialog.set_width_left_btn(0, 150);
  EXPECT_EQ(a->frame(), (ui::Rect{before.x, before.y, 150, 25}));
}

TEST_F(Dialogs, ButtonsEndTheSheetWithTheirCodesAfterTheSubclass) {
  ui::Window parent({700, 500});
  parent.order_front();
  std::vector<std::string> trace;
  RecordingDialog dialog(trace);
  ViewBtnText* ok = dialog.create_ok_btn_with_name("OK");
  ViewBtnText* cancel = dialog.create_cancel_btn_with_name("Cancel");
  ViewBtnText* abort = dialog.create_abort_btn_with_name("Abort");
  ViewBtnText* tagged = dialog.create_bottom_right_btn_with_name("More", 9);
  ViewBtnText* left = dialog.create_bottom_left_btn_with_name("Save results", 3);
  dialog.resize_window();

  // The same dialog is shown three times in a row, so ending a sheet must leave it fit to be shown
  // again.
  EXPECT_EQ(press_in_sheet(parent, dialog, *ok), ui::kResponseOk);
  EXPECT_EQ(trace, std::vector<std::string>{"saved"});
  EXPECT_EQ(press_in_sheet(parent, dialog, *cancel), ui::kResponseCancel);
  EXPECT_EQ(press_in_sheet(parent, dialog, *abort), ui::kResponseAbort);

  // Tagged buttons reach the subclass and leave the sheet up.
  int code = 12345;
  parent.begin_sheet(&dialog, [&](int c) { code = c; });
  testing::click(*tagged, {5, 5});
  testing::click(*left, {5, 5});
  // Gives a wrongly ended sheet time to call back, so that the unchanged code below means
  // something. The trace also shows that the earlier Cancel and Abort presses recorded nothing.
  testing::run_for(0.05);
  EXPECT_EQ(trace, (std::vector<std::string>{"saved", "tag 9", "tag 3"}));
  EXPECT_EQ(code, 12345);
  // Closing from code calls back before it returns, so the code is compared without running the
  // event loop.
  dialog.close_dialog_cancel();
  EXPECT_EQ(code, ui::kResponseCancel);
}

TEST_F(Dialogs, QuestionDialogTakesAtMostThreeButtons) {
  // The position in the list decides the response, not the text: the third button ends the sheet
  // with the abort code. The fourth name is dropped without a button.
  DialogAsk ask("Stop the analysis?", {"Stop", "Continue", "Abort", "Ignored"});
  ASSERT_EQ(ask.arr_btn_dialog.size(), 3u);
  EXPECT_EQ(ask.arr_btn_dialog[0]->frame().x, 390);
  EXPECT_EQ(ask.arr_btn_dialog[2]->frame().x, 180);
  ASSERT_TRUE(ask.ui_text_question);
  // The label spans the 500 points of width less a margin of 10 on both sides.
  EXPECT_EQ(ask.ui_text_question->frame(), (ui::Rect{10, 10, 480, 80}));
  EXPECT_EQ(ask.ui_text_question->text(), "Stop the analysis?");

  ui::Window parent({700, 500});
  parent.order_front();
  EXPECT_EQ(press_in_sheet(parent, ask, *ask.arr_btn_dialog[2]), ui::kResponseAbort);

  testing::LogCapture log;
  // An empty list logs an error and builds neither label nor buttons, so ui_text_question has to
  // be tested for null before use.
  DialogAsk empty("Nothing", {});
  EXPECT_TRUE(log.contains("ERR No buttons for dialog"));
  EXPECT_EQ(empty.ui_text_question, nullptr);
  EXPECT_TRUE(empty.arr_btn_dialog.empty());
}

TEST_F(Dialogs, SimpleMessageHasOneOkButton) {
  DialogSimpleMsg message("No results to save");
  ASSERT_EQ(message.arr_btn_dialog.size(), 1u);
  // The default height is 125, so the button's top is 125 - 10 - 25 = 90.
  EXPECT_EQ(message.arr_btn_dialog[0]->frame(), (ui::Rect{390, 90, 100, 25}));
  ui::Window parent({700, 500});
  parent.order_front();
  EXPECT_EQ(press_in_sheet(parent, message, *message.arr_btn_dialog[0]), ui::kResponseOk);
}

// A message longer than the dialog is wide, such as a save error naming a long path, shows
// whole: wrapped between words, the path (one word wider than the label) broken inside,
// every line within the label, and the dialog taller to hold the lines, its button still
// at the bottom. A short message keeps the dialog's size and its one line.
TEST_F(Dialogs, LongMessageWrapsWholeAndTheDialogGrowsToHoldIt) {
  const std::string path = "/home/someone/projects/a rather long folder name/renders for the client/"
                           "final deliveries/second round after the review/with the corrected colours/"
                           "version_for_the_festival_screening_in_the_large_hall/.good_Benchmark.rtf.tmp-23353-0";
  const std::string text = "Fail to save results : Cannot create \"" + path + "\": Read-only file system";
  DialogSimpleMsg message(text);
  ViewLabel& label = *message.ui_text_question;
  const std::vector<std::string> lines = label.shown_lines();
  ASSERT_GE(lines.size(), 5u);
  std::string joined;
  for (const std::string& line : lines) {
    // Measured with the label's own font, since the wrapping depends on it; the line is printed on
    // failure.
    EXPECT_LE(label.font().text_width(line), label.frame().width) << line;
    joined += line;
  }
  // Spaces may go missing where a line breaks, so both texts are compared with spaces removed; any
  // other lost or doubled character still shows up as a difference.
  auto without_spaces = [](std::string s) {
    std::erase(s, ' ');
    return s;
  };
  EXPECT_EQ(without_spaces(joined), without_spaces(text)) << "characters lost at the breaks";
  // rfind with position 0 can match only at the start, which makes this a "begins with" check.
  EXPECT_EQ(lines.front().rfind("Fail to save results", 0), 0u);
  EXPECT_NE(lines.back().find("Read-only file system"), std::string::npos);
  EXPECT_GE(label.frame().height, label.text_height_for_width(label.frame().width));
  EXPECT_GT(message.content_size().height, 125);
  EXPECT_EQ(message.content_size().width, 500);
  const ui::Rect ok = message.arr_btn_dialog[0]->frame();
  // The bottom margin stays at 10 however tall the dialog grows, and the next check keeps the
  // label from running into the button.
  EXPECT_EQ(ok.y + ok.height, message.content_size().height - 10);
  EXPECT_LE(label.frame().y + label.frame().height, ok.y);

  DialogSimpleMsg small("No results to save");
  EXPECT_EQ(small.content_size(), (ui::Size{500, 125}));
  EXPECT_EQ(small.ui_text_question->shown_lines(), std::vector<std::string>{"No results to save"});
}

struct PanelOwner : BaseNonModalDialogDelegate {
  std::vector<std::string> calls;
  void BaseNonModalDialogDelegate_CloseOk(std::uint64_t tag) override {
    calls.push_back("ok " + std::to_string(tag));
  }
};

TEST_F(Dialogs, PanelFitsTheMainScreenAndIsCentredOnIt) {
  // The screen list is shared by the whole process, so it is replaced before the panel is built
  // and given back at the end. The checks in between are EXPECTs, which carry on after a mismatch
  // and so do not skip the reset.
  ui::set_screens_for_testing(std::vector<ui::Rect>{{0, 0, 1440, 900}});
  BaseNonModalDialog panel(700, 600, "Preferences", BaseNonModalDialog::kStyleUtility);
  EXPECT_EQ(panel.style_mask(), 1u | 2u | 8u | 16u);
  EXPECT_TRUE(panel.is_panel());
  // Centred by halving the spare room: (1440 - 700) / 2 = 370 and (900 - 600) / 2 = 150.
  EXPECT_EQ(panel.content_frame(), (ui::Rect{370, 150, 700, 600}));
  EXPECT_EQ(panel.title(), "Preferences");
  EXPECT_FALSE(panel.is_close_button_enabled());

  ui::set_screens_for_testing(std::vector<ui::Rect>{{0, 0, 640, 480}});
  BaseNonModalDialog big(700, 600, "Big");
  // 700 by 600 exceeds 640 by 480 both ways, so the content shrinks to the screen and starts at
  // its origin.
  EXPECT_EQ(big.content_frame(), (ui::Rect{0, 0, 640, 480}));
  ui::set_screens_for_testing(std::nullopt);
}

TEST_F(Dialogs, PanelButtonsTellTheDelegateAndHide) {
  BaseNonModalDialog panel(400, 300, "Panel");
  ViewBtnText* ok = panel.create_ok_btn_with_name("Save");
  ViewBtnText* cancel = panel.create_cancel_btn_with_name("Cancel");
  panel.resize_window();
  EXPECT_EQ(ok->frame(), (ui::Rect{290, 265, 100, 25}));
  EXPECT_EQ(cancel->frame(), (ui::Rect{185, 265, 100, 25}));

  panel.make_key_and_order_front();
  panel.call_delegate_close_ok();  // no delegate: hides, reports nothing
  EXPECT_FALSE(panel.is_visible());

  PanelOwner owner;
  panel.delegateView = &owner;
  panel.tag_dialog = 1;
  panel.display_always_front();
  testing::click(*cancel, {5, 5});  // the owner has no Cancel method
  // The press is handled on a later turn of the event loop, hence the wait for the panel to hide.
  EXPECT_TRUE(testing::run_until([&] { return !panel.is_visible(); }));
  EXPECT_TRUE(owner.calls.empty());
  panel.display_always_front();
  testing::click(*ok, {5, 5});
  EXPECT_TRUE(testing::run_until([&] { return !owner.calls.empty(); }));
  // The number is tag_dialog, by which an owner of several panels can tell them apart. Visibility
  // is checked right after the report with no further wait, so hiding may not be put off to a
  // later turn.
  EXPECT_EQ(owner.calls, std::vector<std::string>{"ok 1"});
  EXPECT_FALSE(panel.is_visible());
}

}  // namespace
}  // namespace pelmo::toolkit
