/*
 * Checks the geometry of a foldable group as plain arithmetic: an input struct goes in, and
 * rectangles with hidden flags come out, with no view or window involved. The header is 32 points
 * high, a 25-point row starting at 7, and the content starts right under it. Fields a test leaves
 * alone keep their defaults, which stand for a closable, folded group with its reset button and
 * top line on.
 */
#include "toolkit/containers/closable_params_layout.h"

#include <gtest/gtest.h>

namespace pelmo::toolkit {
namespace {

TEST(ClosableParamsLayout, WideGroupShowsTheResetButtonBesideTheTitle) {
  ClosableParamsLayoutInput in;
  in.width = 400;
  ClosableParamsLayout l = layout_closable_params(in);
  EXPECT_FALSE(l.triangle_hidden);
  EXPECT_EQ(l.triangle, (ui::Rect{5, 7, 25, 25}));
  // The title gets 400 - 35 - 5 = 360, less 100 for the button and 5 + 15 of margins: 240. The
  // button then ends at 385, 15 short of the edge, as the rule does.
  EXPECT_EQ(l.title, (ui::Rect{35, 7, 240, 25}));
  EXPECT_FALSE(l.reset_hidden);
  EXPECT_EQ(l.reset, (ui::Rect{285, 7, 100, 25}));
  EXPECT_EQ(l.rule, (ui::Rect{35, 0, 350, 2}));
  EXPECT_FALSE(l.rule_hidden);
}

TEST(ClosableParamsLayout, NarrowGroupHidesTheResetButtonAndGivesTheTitleItsRoom) {
  ClosableParamsLayoutInput in;
  in.width = 300;  // 260 - 100 - 5 - 15 = 140 < 150
  ClosableParamsLayout l = layout_closable_params(in);
  EXPECT_TRUE(l.reset_hidden);
  EXPECT_EQ(l.title, (ui::Rect{35, 7, 260, 25}));

  in.min_width_label = 140;  // exactly the room left: the button stays
  l = layout_closable_params(in);
  EXPECT_FALSE(l.reset_hidden);
  EXPECT_EQ(l.title.width, 140);
}

TEST(ClosableParamsLayout, SwitchedOffPartsAreHidden) {
  ClosableParamsLayoutInput in;
  in.width = 400;
  in.is_closable = false;
  in.enable_reset_btn = false;
  in.enable_top_line = false;
  in.content_height = 120;
  ClosableParamsLayout l = layout_closable_params(in);
  EXPECT_TRUE(l.triangle_hidden);
  EXPECT_TRUE(l.reset_hidden);
  EXPECT_TRUE(l.rule_hidden);
  // Without the triangle the title moves left to 5, and without the button it runs to 5 short of
  // the edge: 400 - 5 - 5 = 390.
  EXPECT_EQ(l.title, (ui::Rect{5, 7, 390, 25}));
  // Not closable: the content shows even though the group is "folded".
  EXPECT_FALSE(l.content_hidden);
  EXPECT_EQ(l.content, (ui::Rect{0, 32, 400, 120}));

  in.enable_top_line = true;
  // The rule starts where the title does and still stops 15 short of the edge: 400 - 5 - 15 = 380.
  EXPECT_EQ(layout_closable_params(in).rule, (ui::Rect{5, 0, 380, 2}));
}

TEST(ClosableParamsLayout, ContentShowsOnlyWhenOpenAndNotEmpty) {
  // Hidden and placed are separate answers: a folded group with content is hidden yet still gets
  // its content frame, while an open group with no content is hidden and gets none.
  struct Case {
    bool closable, folded;
    double content;
    bool hidden, placed;
  };
  for (const Case& c : {Case{true, true, 120, true, true}, Case{true, false, 120, false, true},
                        Case{false, true, 120, false, true}, Case{true, false, 0, true, false}}) {
    ClosableParamsLayoutInput in;
    in.width = 400;
    in.is_closable = c.closable;
    in.close_state = c.folded;
    in.content_height = c.content;
    ClosableParamsLayout l = layout_closable_params(in);
    EXPECT_EQ(l.content_hidden, c.hidden) << c.closable << c.folded << c.content;
    EXPECT_EQ(l.content_placed, c.placed) << c.closable << c.folded << c.content;
  }
}

TEST(ClosableParamsLayout, NeedHeightIsTheHeaderWhileFolded) {
  // The fold counts only for a closable group; otherwise the height is 32 + 120 = 152 whatever the
  // second argument says.
  EXPECT_EQ(closable_params_need_height(true, true, 120), 32);
  EXPECT_EQ(closable_params_need_height(true, false, 120), 152);
  EXPECT_EQ(closable_params_need_height(false, true, 120), 152);
  EXPECT_EQ(closable_params_need_height(false, true, 0), 32);
}

}  // namespace
}  // namespace pelmo::toolkit
