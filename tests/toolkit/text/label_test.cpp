/*
 * Checks the text label: the look each type number gives it, its enabled state, and how clicks and
 * hovering are passed on. A left click goes to the delegate if there is one, otherwise to the
 * target-action, while a right click goes to both. Actions run on a later turn of the event loop,
 * so the tests wait for them; delegate calls are checked straight after the event. Labels that
 * receive mouse events are hosted in the test window, the others stand alone.
 */
#include <gtest/gtest.h>

#include "toolkit/widget_test_support.h"
#include "platform/ui/font.h"
#include "toolkit/control/palette.h"
#include "toolkit/text/view_label.h"

namespace pelmo::toolkit {
namespace {

using test::ActionTarget;
using test::TooltipPost;
using test::TooltipRecorder;

// Implements only the left click and leaves the right click to the base class, which makes it the
// partial delegate of the right-click test.
class LabelDelegate : public ViewLabelDelegate {
 public:
  void ViewLabel_Clic(long tag, std::uint64_t modifiers) override {
    clicks.push_back({tag, modifiers});
  }
  std::vector<std::pair<long, std::uint64_t>> clicks;
};

class RightClickDelegate : public LabelDelegate {
 public:
  void ViewLabel_RightClic(long tag, const ui::MouseEvent&) override { right_clicks.push_back(tag); }
  std::vector<long> right_clicks;
};

using Label = test::WidgetTest;

struct StyleCase {
  unsigned type;
  const char* font;
  double size;
  ui::Color color;
};

// The expected looks are written out here for types 0 to 10, so a change to one type's font, size
// or colour fails under that type's trace.
TEST_F(Label, EachTypeHasItsFontSizeAndColour) {
  const StyleCase cases[] = {
      {0, "Roboto-Regular", 12, ui::Color::rgb255(213, 213, 213)},
      {1, "Roboto-Regular", 13, palette::kText},
      {2, "Roboto-Italic", 14, palette::kText},
      {3, "Roboto-Italic", 14, palette::kText},
      {4, "Roboto-Regular", 12, palette::kText},
      {5, "Roboto-LightItalic", 12, palette::kText},
      {6, "Roboto-LightItalic", 14, ui::Color::rgb255(106, 186, 253)},
      {7, "Roboto-LightItalic", 14, ui::Color::rgb255(106, 186, 253)},
      {8, "Roboto-Regular", 14, palette::kText},
      {9, "Roboto-Regular", 24, palette::kText},
      {10, "Roboto-Bold", 18, palette::kText},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.type);
    ViewLabel label({0, 0, 100, 20}, "text", c.type);
    EXPECT_EQ(label.font().name(), c.font);
    EXPECT_EQ(label.font().size(), c.size);
    EXPECT_EQ(label.text_color(), c.color);
  }
}

TEST_F(Label, UnknownTypeLogsOnceAndDrawsWhiteInTheDefaultFont) {
  // The capture has to exist before the label, since the constructor logs the unknown type.
  testing::LogCapture log;
  // 11 is the first number past the known types. The label is still usable: it keeps its text and
  // falls back to the default font.
  ViewLabel label({0, 0, 100, 20}, "text", 11);
  const auto lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Label type inconnu"), 1);
  EXPECT_EQ(label.font().name(), "");
  EXPECT_EQ(label.font().size(), ui::Font().size());
  EXPECT_EQ(label.text_color(), palette::kText);
  EXPECT_EQ(label.text(), "text");
}

TEST_F(Label, EnabledStateShowsByAlphaAndIgnoresUnchangedValues) {
  ViewLabel label({0, 0, 100, 20}, "text", 1);
  label.set_alpha(0.3);  // an alpha of the owner's own stays while the state does not change
  // The label is already enabled, so this call changes nothing and the 0.3 survives. A real change
  // overwrites it: disabling sets 0.6, and enabling sets 1.0 rather than going back to 0.3.
  label.set_enabled_state(true);
  EXPECT_EQ(label.alpha(), 0.3);
  label.disable();
  EXPECT_EQ(label.alpha(), 0.6);
  EXPECT_FALSE(label.is_enabled());
  label.enable();
  EXPECT_EQ(label.alpha(), 1.0);
}

// Being disabled only dims a label. Its click still reaches the delegate, unlike that of a
// disabled text entry.
TEST_F(Label, DisabledLabelStillReportsItsClickWithDeviceIndependentFlags) {
  auto* label = host(new ViewLabel({10, 10, 100, 20}, "text", 1));
  LabelDelegate delegate;
  label->set_delegate_view(&delegate);
  label->set_tag_view(7);
  label->disable();
  testing::click_at(*label, {5, 5}, ui::kModShift | ui::kModCommand);
  ASSERT_EQ(delegate.clicks.size(), 1u);
  EXPECT_EQ(delegate.clicks[0].first, 7);
  EXPECT_EQ(delegate.clicks[0].second, ui::kModShift | ui::kModCommand);
  // The low 16 bits are where AppKit keeps device-dependent modifier flags; none may come through
  // to the delegate.
  EXPECT_EQ(delegate.clicks[0].second & 0xFFFF, 0u);
}

// The delegate takes precedence over the action for left clicks: once it is set, the action is no
// longer called.
TEST_F(Label, LeftClickGoesToTheDelegateAloneOrToTheActionOnALaterTurn) {
  auto* label = host(new ViewLabel({10, 10, 100, 20}, "text", 1));
  auto target = std::make_shared<ActionTarget>();
  label->set_selector_action(&ActionTarget::act, target);

  testing::click_at(*label, {5, 5});
  EXPECT_EQ(target->calls, 0);  // not from inside the event
  EXPECT_TRUE(testing::run_until([&] { return target->calls == 1; }));

  LabelDelegate delegate;
  label->set_delegate_view(&delegate);
  testing::click_at(*label, {5, 5});
  EXPECT_EQ(delegate.clicks.size(), 1u);
  // Gives a deferred action time to run, so that the count staying at 1 shows it was not called.
  testing::run_for(0.05);
  EXPECT_EQ(target->calls, 1);
}

// Unlike the left click, the right click runs the action even when a delegate has handled it.
TEST_F(Label, RightClickReachesDelegateAndAction) {
  auto* label = host(new ViewLabel({10, 10, 100, 20}, "text", 1));
  auto target = std::make_shared<ActionTarget>();
  label->set_selector_right_clic_action(&ActionTarget::act_other, target);

  RightClickDelegate full;
  label->set_delegate_view(&full);
  testing::right_click_at(*label, {5, 5});
  EXPECT_EQ(full.right_clicks.size(), 1u);
  EXPECT_TRUE(testing::run_until([&] { return target->other_calls == 1; }));

  // A delegate without the optional method: the missing method is logged, the action
  // still runs, and the left-click report is not used.
  LabelDelegate partial;
  // Replaces the full delegate while the action stays set, so the second click must bring the
  // action's count to 2.
  label->set_delegate_view(&partial);
  testing::LogCapture log;
  testing::right_click_at(*label, {5, 5});
  EXPECT_TRUE(log.contains("Delegate ViewLabel_RightClic with_event not imp"));
  EXPECT_TRUE(testing::run_until([&] { return target->other_calls == 2; }));
  EXPECT_TRUE(partial.clicks.empty());
}

// A label without a tooltip posts nothing, neither on entering nor on leaving. Category 1 changes
// the notification's name on entering only; leaving posts the common one without a text, whatever
// the category.
TEST_F(Label, HoverPostsTheTooltipByCategorie) {
  auto* plain = host(new ViewLabel({10, 10, 100, 20}, "plain", 1));
  auto* without = host(new ViewLabel({10, 40, 100, 20}, "none", 1));
  auto* menu_line = host(new ViewLabel({10, 70, 100, 20}, "line", 8));
  plain->set_tooltip("Plain tip");
  menu_line->set_tooltip("Line tip");
  menu_line->set_categorie(1);

  // Created after the labels are set up but before the first hover, so it hears only what hovering
  // posts.
  TooltipRecorder rec;
  testing::hover_enter(*without);
  testing::hover_exit(*without);
  EXPECT_TRUE(rec.posts.empty());

  testing::hover_enter(*plain);
  testing::hover_exit(*plain);
  testing::hover_enter(*menu_line);
  testing::hover_exit(*menu_line);
  const std::vector<TooltipPost> expected = {
      {"setTooltipNotif", "Plain tip"},
      {"setTooltipNotif", std::nullopt},
      {"setTooltipNotifSubMenuLabel", "Line tip"},
      {"setTooltipNotif", std::nullopt},
  };
  EXPECT_EQ(rec.posts, expected);
}

TEST_F(Label, AbsentColoursAreIgnored) {
  ViewLabel label({0, 0, 100, 20}, "text", 6);
  // An absent colour means no change here: the label keeps the link colour that type 6 gave it.
  label.set_text_color(std::nullopt);
  EXPECT_EQ(label.text_color(), palette::kLinkText);
  label.set_background_color(std::nullopt);
  EXPECT_FALSE(label.layer().background_color().has_value());
  label.set_background_color(palette::kPanelBackground);
  EXPECT_EQ(label.layer().background_color(), palette::kPanelBackground);
}

// The expected top comes from the font's own line height, not from a fixed number. A line of 17
// points, for example, would start at (25 - 17) / 2 = 4, give or take half a point.
TEST_F(Label, FourteenPointLineHasEqualSpaceAboveAndBelowInTwentyFivePoints) {
  ViewLabel label({0, 0, 120, 25}, "Hg", 8);
  const double line = label.font().line_height();
  EXPECT_NEAR(label.text_top(), (25 - line) / 2, 0.5);
}

}  // namespace
}  // namespace pelmo::toolkit
