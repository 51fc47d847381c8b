/*
 * Puts check boxes in a test window, changes them by code or by simulated clicks, and reads back
 * their picture, knob position, label and log messages. The fixture wires each box it makes to one
 * shared delegate, which records the reports. A click reaches the delegate during the click itself
 * but the target only on a later turn of the event loop, so tests of the target have to run the
 * loop before they judge it.
 */
#include <gtest/gtest.h>

#include "toolkit/widget_test_support.h"
#include "toolkit/buttons/view_checkbox.h"
#include "toolkit/text/view_label.h"

namespace pelmo::toolkit {
namespace {

using test::ActionTarget;

// Besides the tag, it reads the box's state from inside the report. A recorded true therefore
// proves that the box had toggled before it told the delegate.
class BoxDelegate : public ViewCheckboxDelegateProtocol {
 public:
  void ViewCheckboxDelegate(long tag) override {
    tags.push_back(tag);
    if (box) states.push_back(box->is_checked());
  }
  // May stay null, in which case states stays empty. make() points it at the latest box, so after
  // two calls the states are those of the second.
  ViewCheckbox* box = nullptr;
  std::vector<long> tags;
  std::vector<bool> states;
};

class Checkbox : public test::WidgetTest {
 protected:
  ViewCheckbox* make(unsigned type, ui::Rect frame = {10, 10, 250, 20}) {
    auto* b = host(new ViewCheckbox(frame, "Option", 10, type));
    b->set_delegate_view(&delegate);
    b->set_tag_view(9);
    delegate.box = b;
    return b;
  }
  BoxDelegate delegate;
};

// The type picks the picture of the checked state, COL2 for 1 and COL1 for 0, while the unchecked
// picture is shared. The knob travels from 0 to 9, the 25-point bar less the 16-point knob.
TEST_F(Checkbox, PicturesAndKnobFollowTheState) {
  auto* b = make(1);
  EXPECT_EQ(b->bar_picture(), "CB_BG_DISABLE.png");
  EXPECT_EQ(b->layer_image_circle().frame().x, 0);
  EXPECT_FALSE(b->ui_lab_name()->is_enabled());

  b->set_checked_state(true);
  EXPECT_EQ(b->bar_picture(), "CB_BG_ENABLE_COL2.png");
  EXPECT_EQ(b->layer_image_circle().frame().x, 9);
  EXPECT_TRUE(b->ui_lab_name()->is_enabled());
  EXPECT_EQ(b->ui_lab_name()->alpha(), 1.0);

  b->set_checked_state(false);
  EXPECT_EQ(b->bar_picture(), "CB_BG_DISABLE.png");
  EXPECT_EQ(b->layer_image_circle().frame().x, 0);
  EXPECT_EQ(b->ui_lab_name()->alpha(), 0.6);

  auto* type0 = make(0, {10, 40, 250, 20});
  type0->set_checked_state(true);
  EXPECT_EQ(type0->bar_picture(), "CB_BG_ENABLE_COL1.png");
}

TEST_F(Checkbox, StateSetByCodeIsNotReported) {
  auto* b = make(1);
  auto target = std::make_shared<ActionTarget>();
  b->set_selector_action(&ActionTarget::act, target);
  b->set_checked_state(true);
  // Target actions arrive late, so without this pause a wrongly posted one would go unnoticed.
  testing::run_for(0.05);
  EXPECT_TRUE(delegate.tags.empty());
  EXPECT_EQ(target->calls, 0);
}

TEST_F(Checkbox, ClickTellsTheDelegateAtOnceAndTheTargetLater) {
  auto* b = make(1);
  auto target = std::make_shared<ActionTarget>();
  b->set_selector_action(&ActionTarget::act, target);
  testing::click_at(*b, {5, 10});
  EXPECT_EQ(delegate.tags, std::vector<long>{9});
  EXPECT_EQ(delegate.states, std::vector<bool>{true});
  // Still zero right after the click: the action is waiting for the loop that the next line runs.
  EXPECT_EQ(target->calls, 0);
  EXPECT_TRUE(testing::run_until([&] { return target->calls == 1; }));
}

TEST_F(Checkbox, ClickOnTheLabelTogglesTheBox) {
  auto* b = make(1);
  testing::click_at(*b->ui_lab_name(), {5, 5});
  EXPECT_TRUE(b->is_checked());
  EXPECT_EQ(delegate.tags.size(), 1u);
}

// A box standing for several differing values shows as checked, so its first click goes to
// unchecked and also ends the several-values state.
TEST_F(Checkbox, SeveralValuesShowCheckedAndTheFirstClickTurnsThemOff) {
  auto* b = make(0);
  b->set_is_multiple_val();
  EXPECT_TRUE(b->is_checked());
  EXPECT_EQ(b->bar_picture(), "CB_BG_ENABLE_COL1.png");
  testing::click_at(*b, {5, 10});
  EXPECT_FALSE(b->is_checked());
  EXPECT_FALSE(b->is_multiple_val());
}

TEST_F(Checkbox, DisabledBoxIgnoresClicksAndIsFaded) {
  auto* b = make(1);
  b->disable();
  // The float 0.7f widened to double is not equal to the double 0.7, so the expected value has to
  // take the same route for an exact comparison.
  EXPECT_EQ(b->alpha(), double(0.7f));
  EXPECT_FALSE(b->ui_lab_name()->is_enabled());
  testing::click_at(*b, {5, 10});
  EXPECT_FALSE(b->is_checked());
  EXPECT_TRUE(delegate.tags.empty());
  b->set_checked_state(true);  // its label stays disabled when checked too
  EXPECT_FALSE(b->ui_lab_name()->is_enabled());
  // The box was checked while disabled, so enabling it must also bring the label back.
  b->enable();
  EXPECT_EQ(b->alpha(), 1.0);
  EXPECT_TRUE(b->ui_lab_name()->is_enabled());
}

TEST_F(Checkbox, BarAndKnobStandInTheMiddleOfTheHeight) {
  auto* b = make(1);
  // In a height of 20 the bar starts at (20 - 10) / 2 = 5 and the knob at (20 - 16) / 2 = 2. The
  // label takes the width left from x = 35: 250 - 35 = 215.
  EXPECT_EQ(b->layer_image_bg().frame(), (ui::Rect{0, 5, 25, 10}));
  EXPECT_EQ(b->layer_image_circle().frame(), (ui::Rect{0, 2, 16, 16}));
  EXPECT_EQ(b->ui_lab_name()->frame(), (ui::Rect{35, 0, 215, 20}));
  // A height of 31 puts both margins on a half: (31 - 10) / 2 = 10.5 and (31 - 16) / 2 = 7.5.
  // Rounding halves to even would also give 8 for the knob but 10 for the bar, so the bar tells
  // the two rules apart.
  b->set_frame({10, 10, 300, 31});
  b->resize_content();
  EXPECT_EQ(b->layer_image_bg().frame().y, 11);  // 10.5 rounds away from zero
  EXPECT_EQ(b->layer_image_circle().frame().y, 8);  // 7.5 rounds away from zero
}

TEST_F(Checkbox, RefusalsAreLoggedAndChangeNothing) {
  testing::LogCapture log;
  // Type 2 has no checked picture: the request is logged and the unchecked picture stays.
  auto* invalid = make(2);
  invalid->set_checked_state(true);
  EXPECT_TRUE(log.contains("Type checkbox invalide"));
  EXPECT_EQ(invalid->bar_picture(), "CB_BG_DISABLE.png");

  // Made without a name, the box has no label at all, so a later set_name has nothing to write to
  // and must not create one.
  auto* bare = host(new ViewCheckbox({10, 40, 25, 20}, std::nullopt, 0, 0));
  bare->set_name("Name");
  EXPECT_TRUE(log.contains("Checkbox initialise sans texte"));
  EXPECT_EQ(bare->ui_lab_name(), nullptr);
}

TEST_F(Checkbox, TooltipGoesToTheLabel) {
  auto* b = make(1);
  b->set_macos_tooltip("If checked, log frames");
  EXPECT_EQ(b->ui_lab_name()->tooltip(), "If checked, log frames");
}

}  // namespace
}  // namespace pelmo::toolkit
