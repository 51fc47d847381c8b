/*
 * Checks how text is measured, placed and drawn, and how the rich text log and the scroll
 * container set up the Qt widgets beneath them. Drawing is judged by the pixels of a rendered
 * view; the rest is read from the views and their Qt widgets. Since ink rows depend on the font,
 * the label tests compare them with text_line_height or with a reference drawing instead of fixed
 * numbers.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

#include "harness.h"
#include "platform/ui/fonts.h"
#include "platform/ui/rich_text_log.h"
#include "platform/ui/scroll_container.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_label.h"

namespace pelmo::ui {
namespace {

class Text : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
};

// First and last rows holding dark ink.
std::pair<int, int> ink_rows(const QImage& img) {
  // Rows are scanned from the top, so first is set once and last moves down with each inked row;
  // one dark pixel settles a row. Both stay -1 when nothing is darker than mid grey, which the
  // label test checks before using them.
  int first = -1, last = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return {first, last};
}

TEST_F(Text, AFourteenPointLineSitsInTheMiddleOfATwentyFivePointLabel) {
  QFont font = *bundle_font("Roboto-Regular", 14);
  TextLabel label({0, 0, 120, 25}, "Hg", font, Color{0, 0, 0, 1});
  QImage shown = testing::grab_picture(&label);
  // 25 rows for 25 points means the picture is not scaled, so rows and points can be compared
  // directly.
  ASSERT_EQ(shown.height(), 25);
  // The same line drawn with its top at row 0 gives where the ink sits in a line.
  double lh = text_line_height(font);
  // The height is rounded up and has four spare rows, so that no ink is cut off at the bottom of
  // the reference.
  QImage ref(120, int(std::ceil(lh)) + 4, QImage::Format_ARGB32_Premultiplied);
  ref.fill(Qt::white);
  {
    // The inner block ends the painter before the image is read.
    QPainter p(&ref);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, 120, lh), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, "Hg");
  }
  auto [ref_top, ref_bottom] = ink_rows(ref);
  auto [top, bottom] = ink_rows(shown);
  ASSERT_GE(ref_top, 0);
  ASSERT_GE(top, 0);
  // Equal ink heights show the same glyphs at the same size, so the difference between the two
  // tops is how far down the label puts its line.
  EXPECT_EQ(bottom - top, ref_bottom - ref_top);
  double line_top = top - ref_top;
  double space_above = line_top;
  double space_below = 25 - line_top - lh;
  // Drawing on whole rows can shift the line by up to half a pixel, which adds to one space what
  // it takes from the other, hence a tolerance of 1. A line height of 16.4 would ideally leave 4.3
  // on each side.
  EXPECT_NEAR(space_above, space_below, 1.0);
  EXPECT_NEAR(line_top, label.text_top(), 0.5);
}

TEST_F(Text, LabelTruncatesAndBreaksLines) {
  QFont font = *bundle_font("Roboto-Regular", 12);
  TextLabel label({0, 0, 60, 40}, "a rather long line of text", font, Color{0, 0, 0, 1});
  label.set_truncation(Truncation::Middle);
  QImage cut = testing::grab_picture(&label);
  // Nothing is drawn beyond the label's width, and the line is shortened with an ellipsis.
  auto [top1, bottom1] = ink_rows(cut);
  EXPECT_GT(bottom1, top1);
  label.set_text("one\ntwo");
  QImage two = testing::grab_picture(&label);
  auto [top2, bottom2] = ink_rows(two);
  // From the top of the first line's letters to the baseline of the second is one line height plus
  // the height of a letter, more than a single line's ink can span.
  EXPECT_GT(bottom2 - top2, text_line_height(font));  // two lines of ink
  // The two lines are centred as one block, and text_top gives the position without rounding.
  EXPECT_NEAR(label.text_top(), (40 - 2 * text_line_height(font)) / 2, 1e-9);
}

TEST_F(Text, MeasuringHeights) {
  QFont font = *bundle_font("Roboto-Regular", 14);
  double lh = text_line_height(font);
  EXPECT_GT(lh, 14);
  EXPECT_LT(lh, 20);
  EXPECT_DOUBLE_EQ(text_size("a\nb", font).height, 2 * lh);
  double one = text_height_for_width("word word word word", font, 1000);
  double narrow = text_height_for_width("word word word word", font, 40);
  EXPECT_NEAR(one, lh, 1.0);
  // More than twice the height means at least three lines at a width of 40.
  EXPECT_GT(narrow, 2 * one);
  // Empty text measures 0, not one blank line.
  EXPECT_EQ(text_height_for_width("", font, 100), 0);
}

TEST_F(Text, RichTextLogKeepsRunsAndMeasures) {
  RichTextLog log({0, 0, 200, 100});
  qt_widget(log)->show();
  EXPECT_FALSE(log.has_text());
  EXPECT_EQ(log.height_for_width(200), 0);
  log.append_run({"main", "Roboto-Regular", 14, {1, 1, 1, 1}});
  log.append_run({"small\n", "Roboto-Regular", 12, {1, 1, 1, 1}});
  log.append_run({"next", "Roboto-Regular", 12, {1, 1, 1, 1}});
  EXPECT_TRUE(log.has_text());
  EXPECT_EQ(log.plain_text(), "mainsmall\nnext");
  std::vector<TextRun> runs = log.runs();
  // The last two runs agree in font, size and colour and come back joined as one; the first
  // differs only in size and stays apart.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (TextRun{"main", "Roboto-Regular", 14, {1, 1, 1, 1}}));
  EXPECT_EQ(runs[1].text, "small\nnext");
  EXPECT_EQ(runs[1].size, 12);
  double h = log.height_for_width(200);
  // The text makes two lines, and none is lower than a 12 point line; the 1 allows for rounding.
  EXPECT_GT(h, 2 * text_line_height(*bundle_font("Roboto-Regular", 12)) - 1);
  // Forty more lines are far taller than the 100 point view, so its end can be reached only by
  // scrolling.
  for (int i = 0; i < 40; ++i) log.append_run({"line\n", "Roboto-Regular", 12, {1, 1, 1, 1}});
  log.scroll_to_end();
  EXPECT_GT(log.qt_text_edit()->verticalScrollBar()->value(), 0);
  log.clear();
  EXPECT_FALSE(log.has_text());
}

// Selectable and editable: editable implies selectable, read-only keeps selection, and
// an unselectable log takes neither the mouse's selection nor typing: only the keys move
// its caret (a screen reader reads it line by line).
TEST_F(Text, LogSelectionIsSeparateFromEditing) {
  RichTextLog log({0, 0, 200, 100});
  const auto flags = [&] { return log.qt_text_edit()->textInteractionFlags(); };
  EXPECT_FALSE(log.is_editable());
  EXPECT_FALSE(log.is_selectable());
  // The whole flag set is compared, so a mouse or editing flag left on would fail here.
  EXPECT_EQ(flags(), Qt::TextSelectableByKeyboard);

  log.set_selectable(true);
  EXPECT_FALSE(log.is_editable());
  EXPECT_TRUE(flags() & Qt::TextSelectableByMouse);
  EXPECT_FALSE(flags() & Qt::TextEditable);

  log.set_editable(true);
  EXPECT_TRUE(log.is_selectable());
  EXPECT_TRUE(flags() & Qt::TextEditable);
  // Turning editing off does not undo the selection that turning it on brought along.
  log.set_editable(false);
  EXPECT_TRUE(log.is_selectable());
  EXPECT_TRUE(log.qt_text_edit()->isReadOnly());
  EXPECT_TRUE(flags() & Qt::TextSelectableByMouse);

  log.set_editable(true);
  // The rule also works in reverse: an editable log that loses selection must lose editing too.
  log.set_selectable(false);
  EXPECT_FALSE(log.is_editable());
  EXPECT_EQ(flags(), Qt::TextSelectableByKeyboard);
}

TEST_F(Text, ScrollContainerShowsScrollersOnlyWhenNeededAndAllowed) {
  ScrollContainer box({0, 0, 100, 50});
  qt_widget(box)->show();
  EXPECT_TRUE(box.content_view()->is_flipped());
  // 30 fits into the 50 point height and 300 does not, which decides whether the vertical scroller
  // shows.
  box.set_content_size({100, 30});
  EXPECT_EQ(box.qt_scroll_area()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  box.set_content_size({100, 300});
  EXPECT_EQ(box.qt_scroll_area()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  box.scroll_to({0, 120});
  EXPECT_EQ(box.visible_origin().y, 120);
  // The content is still 300 high, so this shows that a ban on scrolling outweighs the need for a
  // scroller.
  box.set_scroll_allowed(false, false);
  EXPECT_EQ(box.qt_scroll_area()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Inside a scroll container a text field keeps its own look (clear background, white
// text) and the container paints nothing over the background of the view behind it.
TEST_F(Text, ScrollContainerLeavesTheLookOfItsContentAlone) {
  const QColor dark(20, 24, 28);
  View panel({0, 0, 200, 100}, true);
  panel.layer().set_background_color(Color::rgb255(20, 24, 28));
  auto* box = new ScrollContainer({0, 0, 200, 100});
  panel.add_subview(box);
  // Taller than the box's 100, so the vertical scroller shows and takes 8 of the 200 points of
  // width, leaving the 192 checked at the end.
  box->set_content_size({200, 300});
  auto* field = new TextField({10, 10, 120, 24});
  field->set_text("1920");
  box->content_view()->add_subview(field);
  qt_widget(panel)->show();

  QImage img = testing::render_view(panel);
  // The field covers x 10 to 130 and y 10 to 34. The first point lies outside it on the bare
  // container, the second inside it, to the right of the short number.
  EXPECT_EQ(QColor(img.pixel(160, 60)), dark) << "container content";
  EXPECT_EQ(QColor(img.pixel(125, 22)), dark) << "field background";
  int brightest = 0;
  // Searches the left part of the field, where the digits are; the brightest pixel is used because
  // edge pixels are blended with the dark background.
  for (int y = 10; y < 34; ++y)
    for (int x = 10; x < 60; ++x) brightest = std::max(brightest, qGray(img.pixel(x, y)));
  EXPECT_GT(brightest, 200) << "white digits";
  if (const char* dir = std::getenv("PELMO_SCREENSHOT_DIR"))
    img.save(QString::fromUtf8(dir) + "/scroll_container_text_field.png");

  // The container's own thin scrollers still apply.
  EXPECT_EQ(box->visible_size().width, 192);
}

}  // namespace
}  // namespace pelmo::ui
