/*
 * Checks a scrolling text log by filling it with styled lines and reading the same content back as
 * runs, plain text, an array of lines or RTF. Tests of content alone build the log on the stack
 * without a window; those that click, type or watch the scroll bar put it in a window's content
 * view. Scroller checks depend on order: add lines, call resize_view(), and let the event loop run
 * before reading the Qt scroll bar. The last test passes the RTF through LibreOffice to see that
 * another program can read it.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTextEdit>

#include <filesystem>
#include <fstream>

#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/harness.h"
#include "platform/ui/rtf_writer.h"
#include "platform/ui/window.h"
#include "toolkit/text/view_text_scrollable.h"

namespace pelmo::toolkit {
namespace {

class TextLog : public ::testing::Test {
 protected:
  // The log wraps a Qt text edit, and Qt widgets need an application object before the first one
  // is built.
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(TextLog, StyledLinesKeepTheirSizesAndJoinOnOneLine) {
  ViewTextScrollable log({0, 0, 400, 200});
  log.add_main_line("Frames : ", false);
  // The flag decides whether a line return is stored inside the run itself: "Frames : " has none,
  // so "1200\n" continues on the same line.
  log.add_small_line("1200", true);
  const auto runs = log.ui_text_view->runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (ui::TextRun{"Frames : ", "Roboto-Regular", 14, {1, 1, 1, 1}}));
  EXPECT_EQ(runs[1], (ui::TextRun{"1200\n", "Roboto-Regular", 12, {1, 1, 1, 1}}));
  EXPECT_EQ(log.get_string_value(), "Frames : 1200\n");

  // The array goes in front as a block and keeps its own order: "A" then "B\n" reads "AB\n", not
  // reversed.
  log.add_attribut_str_at_start({{"A", "Roboto-Bold", 18, {1, 0, 0, 1}}, {"B\n", "Roboto-Italic", 10, {0, 1, 0, 1}}});
  EXPECT_EQ(log.get_string_value(), "AB\nFrames : 1200\n");
  EXPECT_EQ(log.ui_text_view->runs().front().font_name, "Roboto-Bold");
}

TEST_F(TextLog, StringsAndLinesRoundTrip) {
  ViewTextScrollable log({0, 0, 400, 200});
  // Joining puts returns between the elements only; one after "second" would bring back a third,
  // empty line.
  log.set_string_from_arr({"first", "second"});
  EXPECT_EQ(log.get_string_value_as_arr(), (std::vector<std::string>{"first", "second"}));
  // Replaces the whole text. A closing return counts as the start of one more line, hence the
  // empty third element.
  log.set_string("a\nb\n");
  EXPECT_EQ(log.get_string_value_as_arr(), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(ViewTextScrollable::add_opt_line_return("x", true), "x\n");
  EXPECT_EQ(ViewTextScrollable::add_opt_line_return("x", false), "x");
  log.add_main_line_from_arr({"1", "2"}, true);
  EXPECT_EQ(log.get_string_value(), "a\nb\n1\n2\n");
}

TEST_F(TextLog, RtfIsBlackWhenForcedAndWhiteOtherwise) {
  ViewTextScrollable log({0, 0, 400, 200});
  log.add_main_line("Loudness", true);
  log.add_small_line("-23.0 LUFS", true);
  const std::string black = log.get_rtf_data(true);
  EXPECT_TRUE(has(black, "{\\colortbl;\\red0\\green0\\blue0;}")) << black;
  // RTF gives font sizes in half-points, so the main line's 14 becomes \fs28 and the small line's
  // 12 becomes \fs24.
  EXPECT_TRUE(has(black, "\\fs28\\cf1 Loudness\\par"));
  EXPECT_TRUE(has(black, "\\fs24\\cf1 -23.0 LUFS\\par"));
  const std::string white = log.get_rtf_data(false);
  EXPECT_TRUE(has(white, "\\red255\\green255\\blue255")) << white;
  EXPECT_FALSE(has(white, "\\red0\\green0\\blue0"));
  // An empty log still gives a whole RTF document.
  log.clear_content();
  const std::string empty = log.get_rtf_data(true);
  // Searching backwards from position 0 can match only at the very start, so this is a "starts
  // with" test.
  EXPECT_EQ(empty.rfind("{\\rtf1", 0), 0u);
}

TEST_F(TextLog, ClearingEmptiesTheLogAndHidesTheScroller) {
  ViewTextScrollable log({0, 0, 300, 60});
  for (int i = 0; i < 20; ++i) log.add_main_line("line " + std::to_string(i), true);
  log.resize_view();
  EXPECT_TRUE(log.have_text());
  EXPECT_TRUE(log.is_vertical_scroller_shown());
  EXPECT_GT(log.ui_text_view->get_need_height_for_width(300), 60);
  log.scroll_to_bottom();
  log.clear_content();
  EXPECT_FALSE(log.have_text());
  EXPECT_FALSE(log.is_vertical_scroller_shown());
  EXPECT_EQ(log.ui_text_view->get_need_height_for_width(300), 0);
  // Narrower, the same text needs more height.
  log.add_main_line(std::string(200, 'w') + " end", false);
  // The heights are compared with each other, not with fixed numbers, which would depend on the
  // font's metrics.
  EXPECT_GT(log.ui_text_view->get_need_height_for_width(100),
            log.ui_text_view->get_need_height_for_width(400));
}

// Appending leaves the log where the reader is, at the top as well as half-way; only the
// owner's scroll_to_bottom() follows the text. A report written before its window shows
// (the hardware panel's) opens at the top.
TEST_F(TextLog, AppendingLeavesTheScrollWhereItIs) {
  ui::Window window({300, 100});
  auto* log = new ViewTextScrollable({0, 0, 300, 100});
  window.content_view()->add_subview(log);
  QScrollBar* bar = log->ui_text_view->qt_text_edit()->verticalScrollBar();
  const auto append = [&](int from) {
    for (int i = from; i < from + 40; ++i) log->add_small_line("line " + std::to_string(i), true);
    log->resize_view();
    testing::run_for(0.1);  // the edit lays out and places its scroller
  };
  append(0);
  window.order_front();
  testing::run_for(0.1);
  // Without a real scroll range the value would be 0 whatever the log did, and the next check
  // would prove nothing.
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_FALSE(log->ui_text_view->qt_text_edit()->textCursor().hasSelection());

  log->scroll_to_bottom();
  EXPECT_EQ(bar->value(), bar->maximum());
  const int middle = bar->maximum() / 2;
  bar->setValue(middle);
  append(40);
  EXPECT_EQ(bar->value(), middle);
  // Shows that the range grew past its old end, so the unchanged value means the reader's place
  // was kept and not that the new lines were missing.
  EXPECT_GT(bar->maximum(), 2 * middle);

  log->scroll_to_bottom();
  testing::run_for(0.1);
  EXPECT_EQ(bar->value(), bar->maximum());

  // Read from the end, emptied and filled again (the hardware panel's refresh): the top.
  log->clear_content();
  append(0);
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(TextLog, ClickMakesEditableOnlyWhenAskedAndEnabled) {
  ui::Window window({400, 300});
  auto* log = new ViewTextScrollable({0, 0, 400, 300});
  window.content_view()->add_subview(log);
  window.order_front();
  log->add_main_line("text", true);

  log->set_edit_on_clic(true);
  // Both clicks hit the same point with editing on click requested; only this flag differs, so it
  // alone accounts for the different outcome.
  log->ui_text_view->isEnabled = false;
  testing::click(*log->ui_text_view, {20, 280});
  EXPECT_FALSE(log->ui_text_view->is_editable());

  log->ui_text_view->isEnabled = true;
  testing::click(*log->ui_text_view, {20, 280});
  EXPECT_TRUE(log->ui_text_view->is_editable());
  log->disable_text_edition();
  EXPECT_FALSE(log->ui_text_view->is_editable());
}

// Text typed into an editable log is in the view's font, Roboto Regular 15, and is saved
// so; the same after the log was emptied.
TEST_F(TextLog, TypedTextIsInTheViewsFontAndSavedSo) {
  ui::Window window({400, 300});
  auto* log = new ViewTextScrollable({0, 0, 400, 300});
  window.content_view()->add_subview(log);
  window.order_front();
  log->enable_text_edition();
  QWidget* edit = log->ui_text_view->qt_text_edit();
  const auto type = [&](const std::string& text) {
    for (char c : text) {
      // Handles only spaces and lowercase letters: 't' is 19 after 'a', which gives Key_A + 19,
      // Key_T. Extend this mapping before typing anything else.
      const int qt_key = c == ' ' ? Qt::Key_Space : Qt::Key_A + (c - 'a');
      testing::send_key(edit, QEvent::KeyPress, qt_key, Qt::NoModifier, QString(QChar(c)));
      testing::send_key(edit, QEvent::KeyRelease, qt_key, Qt::NoModifier, QString(QChar(c)));
    }
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The second round first adds and removes a size 14 line; typed text must still come out at 15
    // and not inherit the size of what was cleared.
    if (round == 1) {
      log->add_main_line("report", true);
      log->clear_content();
    }
    type("typed note");
    ASSERT_EQ(log->get_string_value(), "typed note");
    // Ten separate key presses must end up as one run, since they share font, size and colour.
    EXPECT_EQ(log->ui_text_view->runs(),
              (std::vector<ui::TextRun>{{"typed note", "Roboto-Regular", 15, {1, 1, 1, 1}}}));
    const std::string rtf = log->get_rtf_data(true);
    EXPECT_TRUE(has(rtf, "\\fs30\\cf1 typed note")) << rtf;
    EXPECT_TRUE(has(rtf, "Roboto;")) << rtf;
    log->clear_content();
  }
}

TEST_F(TextLog, SavedReportOpensInAWordProcessor) {
  if (!testing::tool_available("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  ViewTextScrollable log({0, 0, 400, 200});
  log.add_main_line("HAP file test", true);
  log.add_small_line("No error", true);
  testing::TempDir dir;
  {
    // The inner block closes the stream, so the report is completely written before the converter
    // opens it.
    std::ofstream out(dir.file("report.rtf"), std::ios::binary);
    out << log.get_rtf_data(true);
  }
  // A profile of its own, so runs side by side do not share one.
  const std::string profile = "-env:UserInstallation=file://" + dir.file("profile");
  // The converter keeps the base name and changes the extension, so report.rtf becomes report.txt
  // in the same temporary folder.
  const auto result = testing::run_tool({"soffice", profile, "--headless", "--convert-to", "txt:Text",
                                         "--outdir", dir.path().string(), dir.file("report.rtf")});
  ASSERT_EQ(result.exit_code, 0);
  std::ifstream in(dir.file("report.txt"));
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // Looks for parts only, so line ends or other bytes added by the conversion do not matter.
  EXPECT_TRUE(has(text, "HAP file test")) << text;
  EXPECT_TRUE(has(text, "No error"));
}

}  // namespace
}  // namespace pelmo::toolkit
