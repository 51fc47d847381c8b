// The file test dialog, headless: its content, the lines about the movie, a run through the
// progress view's button to the report, the option kept in the settings, closing during a
// run, and saving the report through the scripted save panel.
#include "tasks/file_test_dialog/dialog_analyse.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTextBlock>
#include <QTextEdit>

#include <algorithm>

#include <QScrollBar>
#include <QTextEdit>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/scripted_dialogs.h"
#include "settings/global_settings.h"
#include "tasks/file_test/test_hap_file_process_task.h"
#include "tasks/progress/dialog_test_support.h"
#include "toolkit/buttons/view_checkbox.h"
#include "toolkit/controls/view_task_progress_bar.h"
#include "toolkit/dialogs/dialog_ask.h"
#include "toolkit/text/view_label.h"
#include "toolkit/text/view_text_scrollable.h"

namespace pelmo::tasks {
namespace {

using pelmo::testing::TempDir;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Gives each test a new dialog, driver, settings and folder. Members are destroyed in reverse
// order, so the dialog goes first, while the settings it was given by pointer and the folder with
// its movies still exist. Keep the dialog declared last.
class DialogAnalyseTest : public ::testing::Test {
 protected:
  // Widgets cannot be created before the application object exists, so it is set up ahead of the
  // first fixture.
  static void SetUpTestSuite() { pelmo::testing::ensure_ui_app(); }
  void SetUp() override {
    driver = std::make_shared<ui::ScriptedDialogDriver>();
    // Installed before the dialog is built, and new for each test, so that the save requests of
    // one test do not show up in the next.
    ui::set_dialog_driver(driver);
    dialog = std::make_unique<DialogAnalyse>();
  }
  // The whole text of the results view. Log lines reach it through the event loop, so tests poll
  // it with run_until after a run and do not read it straight away.
  std::string report() const { return dialog->ui_text_results->get_string_value(); }

  TempDir dir;
  GlobalSettings settings;
  std::shared_ptr<ui::ScriptedDialogDriver> driver;
  std::unique_ptr<DialogAnalyse> dialog;
};

// The state before set_file_play: no task exists yet and the progress view has no task identifier
// to show. The frames and the button order are fixed here; other tests rely on index 0 being Close
// and index 1 being Save results.
TEST_F(DialogAnalyseTest, Content) {
  EXPECT_EQ(dialog->content_size(), (ui::Size{600, 550}));
  EXPECT_EQ(dialog->ui_title->text(), "File test");
  EXPECT_EQ(dialog->ui_lab_settings->text(), "Parameters :");
  EXPECT_EQ(dialog->ui_title_results->text(), "Results :");
  EXPECT_EQ(dialog->ui_cb_warn_inconsistent_chunk_count->ui_lab_name()->text(), "Warn inconsistent chunk count");
  EXPECT_EQ(dialog->ui_progress_task->frame(), (ui::Rect{10, 100, 260, 120}));
  EXPECT_EQ(dialog->ui_progress_task->uuid(), "NoUUID");
  EXPECT_EQ(dialog->ui_text_results->frame(), (ui::Rect{10, 270, 580, 235}));
  ASSERT_EQ(dialog->arr_btn_dialog.size(), 2u);
  EXPECT_EQ(dialog->arr_btn_dialog[0]->name(), "Close");
  EXPECT_EQ(dialog->arr_btn_dialog[1]->name(), "Save results");
  EXPECT_EQ(dialog->test_task(), nullptr);
}

TEST_F(DialogAnalyseTest, OptionComesFromTheSettingsAndIsStoredAtClose) {
  settings.set_ui_bool_state(false, kFileTestWarnChunksStateKey);
  // A dialog without a file still has to load its option from the settings, and it says in the
  // report that there is no movie.
  dialog->set_file_play(nullptr, nullptr, &settings);
  EXPECT_FALSE(dialog->ui_cb_warn_inconsistent_chunk_count->is_checked());
  EXPECT_EQ(report(), "No file Load.\n");
  dialog->ui_cb_warn_inconsistent_chunk_count->set_checked_state(true);
  dialog->close_dialog_ok();
  // The fallback passed here is false, so a true result can only come from the value stored at
  // close.
  EXPECT_TRUE(settings.get_ui_bool_state(kFileTestWarnChunksStateKey, false));

  GlobalSettings fresh;  // default: checked
  DialogAnalyse other;
  other.set_file_play(nullptr, nullptr, &fresh);
  EXPECT_TRUE(other.ui_cb_warn_inconsistent_chunk_count->is_checked());
}

TEST_F(DialogAnalyseTest, LinesAboutTheMovieBeforeTheTest) {
  // A clean movie leaves the report empty; a size that is not a multiple of 4 is noted.
  auto clean = std::make_shared<FileToPlay>(testing::write_test_movie(dir, "clean.mov", 2));
  dialog->set_file_play(clean, nullptr, &settings);
  EXPECT_EQ(report(), "");

  DialogAnalyse odd;
  // 62 is not a multiple of 4 (15 x 4 = 60, remainder 2), while 32 is. UINT32_MAX lies far beyond
  // the two frames, so no frame is damaged and the size is the only thing to note.
  auto odd_file = std::make_shared<FileToPlay>(testing::write_test_movie(dir, "odd.mov", 2, UINT32_MAX, 62, 32));
  odd.set_file_play(odd_file, nullptr, &settings);
  EXPECT_EQ(odd.ui_text_results->get_string_value(), "WARNING : Not multiple 4 resolution\n\n");
}

// Eight frames with frame 3 damaged: the report must name that frame and sum up 7 valid and 1
// invalid.
TEST_F(DialogAnalyseTest, RunReportsEveryBadFrameAndEndsInError) {
  auto file = std::make_shared<FileToPlay>(testing::write_test_movie(dir, "bad.mov", 8, 3));
  dialog->set_file_play(file, nullptr, &settings);
  // Changed after set_file_play and before the start, since the task takes the option over when it
  // starts. With it off, the summary has no chunk line.
  dialog->ui_cb_warn_inconsistent_chunk_count->set_checked_state(false);
  ASSERT_TRUE(testing::run_to_end(*dialog, *dialog->ui_progress_task));
  ASSERT_NE(dialog->test_task(), nullptr);
  EXPECT_FALSE(dialog->test_task()->warn_inconsistent_chunk());  // the option as it was at the start
  // The run can be over before its last lines are shown. With the option off this is the final
  // line of the summary, so once it is there the text can be checked as a whole.
  ASSERT_TRUE(pelmo::testing::run_until([&] { return contains(report(), "Invalid frames : 1"); }));
  const std::string text = report();
  // rfind with position 0 tries a match at the very start and nowhere else, so this is a "starts
  // with" check.
  EXPECT_EQ(text.rfind("Video frames Test :\n\n", 0), 0u) << text;
  EXPECT_TRUE(contains(text, "ERROR : Frame : 3 ; ")) << text;
  EXPECT_TRUE(contains(text, "Global results :\nValid frames : 7\nInvalid frames : 1\n")) << text;
  EXPECT_FALSE(contains(text, "Inconsistent chunk count frames")) << text;
  EXPECT_GT(dialog->nextIndexLog, 0u);
  EXPECT_EQ(dialog->test_task()->current_state(), ProcessTaskState_EndedError);
  // The end progress arrives last: the bar reached 100 %.
  ASSERT_TRUE(pelmo::testing::run_until(
      [&] { return dialog->ui_progress_task->ui_progress_bar->ui_lab_percent->text() == "100 %"; }));

  // The test runs once: the run button stays disabled, a second start only asks to resume.
  EXPECT_FALSE(dialog->ui_progress_task->ui_btn_run_pause->is_enabled());
}

// The report keeps its newest lines in sight while the test runs, even after the reader
// scrolled up.
TEST_F(DialogAnalyseTest, TheReportFollowsItsNewLines) {
  // The dialog has to be on screen to be laid out, or the scroll bar would have no range to check.
  dialog->order_front();
  QScrollBar* bar = dialog->ui_text_results->ui_text_view->qt_text_edit()->verticalScrollBar();
  std::vector<std::string> lines;
  for (int i = 0; i < 30; ++i) lines.push_back("ERROR : Frame : " + std::to_string(i) + " ; Bad chunk");
  // Plays the part of the task and hands over 30 lines directly, more than the 235 point high view
  // can show at once.
  dialog->processTask_have_new_logs(lines, "task");
  pelmo::testing::run_for(0.1);
  // Without this, a report short enough to fit would pass the next check with 0 equal to 0.
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());

  // Stands for a reader who went back to the top; the lines of the run that follows must bring the
  // view down again.
  bar->setValue(0);
  auto file = std::make_shared<FileToPlay>(testing::write_test_movie(dir, "bad.mov", 8, 3));
  dialog->set_file_play(file, nullptr, &settings);
  ASSERT_TRUE(testing::run_to_end(*dialog, *dialog->ui_progress_task));
  ASSERT_TRUE(pelmo::testing::run_until([&] { return contains(report(), "Invalid frames : 1"); }));
  pelmo::testing::run_for(0.1);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_GT(bar->value(), 0);
}

// The end of a run is heard: the report (named "Results") takes the keys, its caret on the
// results, its last paragraph; Tab reaches it again from the buttons, and the bar reads 100.
TEST_F(DialogAnalyseTest, AtTheEndTheReportTakesTheKeysOnItsVerdict) {
  dialog->order_front();
  toolkit::ViewTextView* log = dialog->ui_text_results->ui_text_view;
  // While the report is empty it must not be a Tab stop, as there would be nothing to read in it.
  const auto empty_stops = dialog->tab_stops();
  EXPECT_EQ(std::count(empty_stops.begin(), empty_stops.end(), log), 0) << "an empty report is a stop";
  auto file = std::make_shared<FileToPlay>(testing::write_test_movie(dir, "bad.mov", 8, 3));
  dialog->set_file_play(file, nullptr, &settings);
  ASSERT_TRUE(testing::run_to_end(*dialog, *dialog->ui_progress_task));
  ASSERT_TRUE(pelmo::testing::run_until([&] { return contains(report(), "Invalid frames : 1"); }));
  // Lets the event loop run a little longer, so that the change of focus and the caret move that
  // come with the end are done.
  pelmo::testing::run_for(0.1);
  EXPECT_EQ(dialog->keyboard_focus_view(), log);
  QTextEdit* edit = log->qt_text_edit();
  EXPECT_EQ(edit->accessibleName(), "Results");
  EXPECT_EQ(edit->textCursor().block().text().toStdString(), "Global results :");
  // Two paragraphs below the heading: the heading, then the valid count, then the invalid count.
  // This shows that the caret stands on the final summary and not on some earlier text.
  EXPECT_EQ(edit->textCursor().block().next().next().text().toStdString(), "Invalid frames : 1");
  // The verdict is spoken with the report as it takes the keys.
  EXPECT_TRUE(edit->accessibleDescription().startsWith("Valid frames : 7, Invalid frames : 1"))
      << edit->accessibleDescription().toStdString();
  const auto stops = dialog->tab_stops();
  EXPECT_EQ(std::count(stops.begin(), stops.end(), log), 1);
  dialog->give_keyboard_focus(dialog->arr_btn_dialog[0]);
  // Starts from the Close button and takes at most one step per stop. If the report cannot be
  // reached, the loop ends and the check below fails, instead of going round forever.
  for (std::size_t i = 0; i < stops.size() && dialog->keyboard_focus_view() != log; ++i) dialog->select_next_key_view();
  EXPECT_EQ(dialog->keyboard_focus_view(), log) << "Tab does not reach the report";
  // Reads the bar through the accessibility interface, the way a screen reader gets its role and
  // value.
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(ui::qt_widget(*dialog->ui_progress_task->ui_progress_bar));
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
  ASSERT_TRUE(bar->valueInterface());
  EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 100);
}

TEST_F(DialogAnalyseTest, ClosingDuringARunStopsTheTestAndWaits) {
  auto file = std::make_shared<FileToPlay>(testing::write_test_movie(dir, "long.mov", 400));
  dialog->set_file_play(file, nullptr, &settings);
  dialog->start_process();
  // Asking for a pause right after the start keeps the worker from getting through all 400 frames
  // before the dialog closes.
  dialog->pause_process();
  // Accepts either sign that the run has begun: a worker that is active, or a state that has
  // already left Initial.
  ASSERT_TRUE(dialog->test_task()->is_bg_process_running() ||
              dialog->test_task()->current_state() != ProcessTaskState_Initial);
  dialog->close_dialog_ok();
  // No events are pumped between the close and this check, so closing itself has to wait for the
  // worker.
  EXPECT_FALSE(dialog->test_task()->is_bg_process_running());
  EXPECT_EQ(dialog->test_task()->current_state(), ProcessTaskState_Cancelled);
  // Closing does not destroy the dialog: its views can still be read here, and the last reports
  // still arrive through the event loop.
  ASSERT_TRUE(pelmo::testing::run_until([&] { return testing::progress_view_finished(*dialog->ui_progress_task); }));
  // The frames tested so far are summed up as partial results.
  ASSERT_TRUE(pelmo::testing::run_until([&] { return contains(report(), "Global results :"); }));
  EXPECT_TRUE(contains(report(), "\nPartial results :\nProcess frames : ")) << report();
}

TEST_F(DialogAnalyseTest, DestroyingTheDialogStopsItsTask) {
  auto file = std::make_shared<FileToPlay>(testing::write_test_movie(dir, "long.mov", 400));
  dialog->set_file_play(file, nullptr, &settings);
  dialog->start_process();
  dialog.reset();  // must wait for the worker, and no late report may reach the dialog
  // Gives reports that were queued before the destruction a chance to run. Reaching the end
  // without a crash is the whole check.
  pelmo::testing::run_for(0.1);
  SUCCEED();
}

// With no text the save must stop at a message: the driver records no request, so the save panel
// was not even opened.
TEST_F(DialogAnalyseTest, EmptyReportHasNothingToSave) {
  dialog->order_front();
  dialog->save_results();
  ASSERT_NE(dialog->messages().last(), nullptr);
  EXPECT_EQ(dialog->messages().last()->ui_text_question->text(), "No results to save");
  EXPECT_TRUE(driver->save_requests.empty());
}

TEST_F(DialogAnalyseTest, SavesTheReportAsRtfBesideTheMovie) {
  auto file = std::make_shared<FileToPlay>(testing::write_test_movie(dir, "clip.mov", 4));
  dialog->set_file_play(file, nullptr, &settings);
  ASSERT_TRUE(testing::run_to_end(*dialog, *dialog->ui_progress_task));
  ASSERT_TRUE(pelmo::testing::run_until([&] { return contains(report(), "Valid frames : 4"); }));
  const std::string target = dir.file("saved.rtf");
  // The answer is prepared before the click, because the scripted driver replies in the user's
  // place as soon as the panel is asked for.
  driver->answer_save(ui::kResponseOk, target);
  pelmo::testing::click_at(*dialog->arr_btn_dialog[1], {5, 5});
  ASSERT_TRUE(pelmo::testing::run_until([&] { return std::filesystem::exists(target); }));
  ASSERT_EQ(driver->save_requests.size(), 1u);
  // The movie's extension is dropped and the suffix added: clip.mov gives clip_TestReport.rtf. The
  // panel opens in the movie's folder, although the scripted answer may choose any path.
  EXPECT_EQ(driver->save_requests[0].options.default_name, "clip_TestReport.rtf");
  EXPECT_EQ(driver->save_requests[0].options.extension, "rtf");
  EXPECT_EQ(driver->save_requests[0].options.start_folder, std::filesystem::path(file->get_filepath()).parent_path());
  EXPECT_EQ(driver->save_requests[0].parent, dialog.get());
  const std::string rtf = testing::read_file(target);
  // An RTF document starts with this group, so plain text saved under the .rtf name would fail
  // here.
  EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
  EXPECT_TRUE(contains(rtf, "Valid frames : 4")) << rtf;
}

TEST_F(DialogAnalyseTest, AFailedWriteIsReported) {
  auto file = std::make_shared<FileToPlay>(testing::write_test_movie(dir, "clip.mov", 2));
  dialog->set_file_play(file, nullptr, &settings);
  ASSERT_TRUE(testing::run_to_end(*dialog, *dialog->ui_progress_task));
  // The folder is not created anywhere, so the file cannot be opened for writing even though the
  // panel was answered with OK.
  driver->answer_save(ui::kResponseOk, dir.file("missing_folder/saved.rtf"));
  dialog->save_results();
  ASSERT_TRUE(pelmo::testing::run_until([&] { return dialog->messages().last() != nullptr; }));
  // Just the beginning is compared, which leaves the dialog free to add details after it.
  EXPECT_EQ(dialog->messages().last()->ui_text_question->text().rfind("Fail to save results", 0), 0u);
}

}  // namespace
}  // namespace pelmo::tasks
