/*
 * Drives a float spin box through simulated clicks and keys, and checks its value, entry text,
 * error pictogram and delegate reports together. An edit starts with a click, shows the kept
 * expression or else the current value, and is evaluated when it ends; the outcome then reaches
 * the value, the pictogram and the delegate. Values set by code take another path, which shows
 * them without reporting. The tests also cover the arrows, disabling, the state for several
 * values, the checks on bounds, and the layout at different widths.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "toolkit/numbers/spin_box_test_support.h"
#include "toolkit/numbers/view_spin_box_float_eval.h"
#include "toolkit/widget_test_support.h"

namespace pelmo::toolkit {
namespace {

// Keeps every report in order of arrival, so tests can count reports as well as compare them, and
// can tell a reset from a change.
class FloatDelegate : public ViewSpinboxFloatEvalDelegate {
 public:
  void ViewSpinboxFloatEval_Changed(long tag, float val) override { changed.push_back({tag, val}); }
  void ViewSpinboxFloatEval_ValueResetToDefault(long tag) override { resets.push_back(tag); }
  std::vector<test::Report<float>> changed;
  std::vector<long> resets;
};

std::string tooltip_of(ui::View& view) { return testing::qt_widget(view)->toolTip().toStdString(); }

class FloatSpinBox : public test::WidgetTest {
 protected:
  // Bounds 0 to 10, default 5, tag 4, reporting to `delegate`.
  ViewSpinBoxFloatEval* make(ui::Rect frame = {10, 10, 150, 25}) {
    // The factory takes the default first, then the minimum and the maximum. It returns null when
    // they are inconsistent, hence the check before the box is used.
    auto box = ViewSpinBoxFloatEval::init_spinbox_float(frame, 5, 0, 10);
    EXPECT_NE(box, nullptr);
    box->set_tag_view(4);
    box->set_delegate_view(&delegate);
    return host(box.release());
  }
  // Shared by every box a test makes. They also share tag 4, so a report does not tell which box
  // sent it.
  FloatDelegate delegate;
};

TEST_F(FloatSpinBox, TypedExpressionGivesItsValueAndIsKeptForTheNextEdit) {
  auto* box = make();
  ViewTextEntry& entry = *box->entry_value();
  EXPECT_EQ(entry.text(), "5.0000");
  EXPECT_FALSE(entry.is_editable());

  testing::click_at(entry, {5, 5});
  EXPECT_TRUE(entry.is_editing_text());
  EXPECT_EQ(entry.text(), "5.000000");  // the value, six decimals, when no expression is kept
  // The edit opens with the old value in the entry, which is cleared so that the typed keys form
  // the whole expression.
  entry.set_text("");
  testing::type_text(entry, "2*3");
  testing::press_key(entry, Qt::Key_Return);

  EXPECT_EQ(box->get_value(), 6.0f);
  EXPECT_EQ(entry.text(), "6.0000");
  EXPECT_FALSE(entry.is_editable());
  EXPECT_EQ(delegate.changed, (std::vector<test::Report<float>>{{4, 6.0f}}));
  EXPECT_TRUE(box->picto_err()->is_hidden());

  testing::click_at(entry, {5, 5});
  // The expression comes back for editing, not its value 6, so the user can amend what was typed.
  EXPECT_EQ(entry.text(), "2*3");
  EXPECT_TRUE(entry.is_editing_text());
}

TEST_F(FloatSpinBox, TextsThatCannotBeUsedShowThePictogram) {
  auto* box = make();
  test::type_into(*box->entry_value(), "7");
  ASSERT_EQ(box->get_value(), 7.0f);

  // Out of range: the default, and the range text.
  test::type_into(*box->entry_value(), "20");
  // 5 and not 7: a result outside the bounds replaces the earlier value with the default, unlike a
  // text that fails to evaluate.
  EXPECT_EQ(box->get_value(), 5.0f);
  EXPECT_FALSE(box->picto_err()->is_hidden());
  EXPECT_EQ(tooltip_of(*box->picto_err()), "Out of range value : 20.000000 not in range 0.000000 -> 10.000000");

  // Not evaluable: the value stays.
  test::type_into(*box->entry_value(), "7");
  test::type_into(*box->entry_value(), "1/0");
  EXPECT_EQ(box->get_value(), 7.0f);
  EXPECT_FALSE(box->picto_err()->is_hidden());
  EXPECT_EQ(tooltip_of(*box->picto_err()), "Fail to evaluate (divide by zero ?)");
  test::type_into(*box->entry_value(), "2+");
  // The operand after the plus is missing, and the error points at the plus itself, the second and
  // last character.
  EXPECT_EQ(tooltip_of(*box->picto_err()), "Fail to evaluate at character 2");
  EXPECT_EQ(box->get_value(), 7.0f);

  // Empty: the default without error.
  test::type_into(*box->entry_value(), "");
  EXPECT_EQ(box->get_value(), 5.0f);
  EXPECT_TRUE(box->picto_err()->is_hidden());
  // Every edit was reported, the failed ones with the value kept.
  ASSERT_EQ(delegate.changed.size(), 6u);
  EXPECT_EQ(delegate.changed[3].value, 7.0f);
}

TEST_F(FloatSpinBox, EndingAnEditUnchangedEvaluatesAgainAndReports) {
  auto* box = make();
  test::type_into(*box->entry_value(), "1+1");
  // The expression 1+1 is kept although the value no longer matches it. That is why the next edit
  // shows 1+1, and why Return brings the value back to 2 without any typing.
  box->set_value(9);  // by code: shown, not reported
  EXPECT_EQ(box->entry_value()->text(), "9.0000");
  ASSERT_EQ(delegate.changed.size(), 1u);

  testing::click_at(*box->entry_value(), {5, 5});
  EXPECT_EQ(box->entry_value()->text(), "1+1");
  testing::press_key(*box->entry_value(), Qt::Key_Return);
  EXPECT_EQ(box->get_value(), 2.0f);
  EXPECT_EQ(delegate.changed.back(), (test::Report<float>{4, 2.0f}));
}

TEST_F(FloatSpinBox, ArrowsStepAndRefuseToLeaveTheBounds) {
  testing::LogCapture log;
  auto* box = make();
  box->set_value(9.5f);
  // The arrow is enabled because 9.5 is still below the maximum, even though a whole step of 1
  // would reach 10.5.
  EXPECT_TRUE(box->btn_up()->is_enabled());
  testing::click_at(*box->btn_up(), {5, 3});
  // The effect of an arrow click arrives through the event loop, so the test waits for the report
  // before it reads the value.
  ASSERT_TRUE(testing::run_until([&] { return !delegate.changed.empty(); }));
  EXPECT_EQ(box->get_value(), 9.5f);
  EXPECT_TRUE(log.contains(
      "ERREUR : ViewSpinBoxFloatEval : set_value : invalid value : 10.500000 (Min Value : 0.000000 ; Max Value : "
      "10.000000"));
  // The refused step is still reported, with the unchanged value.
  EXPECT_EQ(delegate.changed.back(), (test::Report<float>{4, 9.5f}));

  // 0.25 is exact in binary, so 9.75 can be compared without a tolerance.
  box->set_increment_decrement_step(0.25f);
  testing::click_at(*box->btn_up(), {5, 3});
  ASSERT_TRUE(testing::run_until([&] { return delegate.changed.size() == 2; }));
  EXPECT_EQ(box->get_value(), 9.75f);
  testing::click_at(*box->btn_down(), {5, 3});
  ASSERT_TRUE(testing::run_until([&] { return delegate.changed.size() == 3; }));
  EXPECT_EQ(box->get_value(), 9.5f);

  // An arrow goes off only when the value sits on its own bound.
  box->set_value(10);
  EXPECT_FALSE(box->btn_up()->is_enabled());
  EXPECT_TRUE(box->btn_down()->is_enabled());
  box->set_value(0);
  EXPECT_TRUE(box->btn_up()->is_enabled());
  EXPECT_FALSE(box->btn_down()->is_enabled());
}

TEST_F(FloatSpinBox, TabOrAClickElsewhereEndsTheEditLikeReturn) {
  auto* box = make();
  auto* other = make({10, 50, 150, 25});
  testing::click_at(*box->entry_value(), {5, 5});
  box->entry_value()->set_text("");
  testing::type_text(*box->entry_value(), "3");
  testing::press_key(*box->entry_value(), Qt::Key_Tab);
  EXPECT_EQ(box->get_value(), 3.0f);
  EXPECT_FALSE(box->entry_value()->is_editable());
  EXPECT_FALSE(box->entry_value()->is_editing_text());

  testing::click_at(*other->entry_value(), {5, 5});
  other->entry_value()->set_text("");
  testing::type_text(*other->entry_value(), "4");
  testing::click_at(*box->entry_value(), {5, 5});  // the other edit ends, this one starts
  EXPECT_EQ(other->get_value(), 4.0f);
  EXPECT_FALSE(other->entry_value()->is_editing_text());
  EXPECT_TRUE(box->entry_value()->is_editing_text());
  // Two edits have ended, with 3 and with 4. The one just opened in the first box has reported
  // nothing yet.
  EXPECT_EQ(delegate.changed.size(), 2u);
}

TEST_F(FloatSpinBox, StepClearsTheExpression) {
  auto* box = make();
  test::type_into(*box->entry_value(), "1/0");
  EXPECT_FALSE(box->picto_err()->is_hidden());
  // The failed 1/0 left the value at the default 5, so one step gives 6. The step also drops the
  // expression, and the error goes with it.
  EXPECT_TRUE(box->increment_value());
  box->refresh_widget();
  EXPECT_EQ(box->get_value(), 6.0f);
  EXPECT_EQ(box->get_eval_str(), "");
  EXPECT_TRUE(box->picto_err()->is_hidden());
}

TEST_F(FloatSpinBox, OptionClickResetsToTheDefaultAndReportsOnlyTheReset) {
  auto* box = make();
  test::type_into(*box->entry_value(), "20");  // out of range: pictogram shown
  // Leaves the value at 8, which 1/0 then keeps, so the reset below really has to change the value
  // to reach 5.
  test::type_into(*box->entry_value(), "8");
  test::type_into(*box->entry_value(), "1/0");
  ASSERT_FALSE(box->picto_err()->is_hidden());
  // Drops the reports of the three edits, so that an empty list afterwards proves the reset sends
  // no change report.
  delegate.changed.clear();

  testing::click_at(*box->entry_value(), {5, 5}, ui::kModOption);
  EXPECT_EQ(box->get_value(), 5.0f);
  EXPECT_EQ(box->get_eval_str(), "");
  EXPECT_EQ(delegate.resets, std::vector<long>{4});
  EXPECT_TRUE(delegate.changed.empty());
  EXPECT_FALSE(box->entry_value()->is_editable());
  EXPECT_TRUE(box->picto_err()->is_hidden());  // the error went with the expression
}

TEST_F(FloatSpinBox, DisabledSpinBoxIgnoresTheUser) {
  auto* box = make();
  box->disable();
  EXPECT_FALSE(box->btn_up()->is_enabled());
  EXPECT_FALSE(box->btn_down()->is_enabled());
  // Disabling blocks the user, not the program: the value is accepted, but the arrows must not be
  // switched back on by the update that normally follows the bounds.
  box->set_value(3);  // a value by code keeps the arrows off while disabled
  EXPECT_FALSE(box->btn_up()->is_enabled());
  EXPECT_FALSE(box->btn_down()->is_enabled());
  testing::click_at(*box->entry_value(), {5, 5});
  testing::click_at(*box->entry_value(), {5, 5}, ui::kModOption);
  testing::click_at(*box->btn_up(), {5, 3});
  // Arrow clicks act later through the event loop, so the checks for silence mean something only
  // after it has run for a while.
  testing::run_for(0.05);
  EXPECT_FALSE(box->entry_value()->is_editable());
  EXPECT_EQ(box->get_value(), 3.0f);
  EXPECT_TRUE(delegate.changed.empty());
  EXPECT_TRUE(delegate.resets.empty());

  box->enable();
  // The arrow comes back because 3 lies below the maximum; enabling applies the rule for the
  // bounds again.
  EXPECT_TRUE(box->btn_up()->is_enabled());
  testing::click_at(*box->entry_value(), {5, 5});
  EXPECT_TRUE(box->entry_value()->is_editing_text());
}

TEST_F(FloatSpinBox, DisablingEndsAnEdit) {
  auto* box = make();
  testing::click_at(*box->entry_value(), {5, 5});
  ASSERT_TRUE(box->entry_value()->is_editing_text());
  box->disable();
  EXPECT_FALSE(box->entry_value()->is_editing_text());
  EXPECT_FALSE(box->entry_value()->is_editable());
}

TEST_F(FloatSpinBox, SeveralValuesShowAnEmptyEntry) {
  auto* box = make();
  box->set_value(8);
  box->set_is_multiple_val();
  EXPECT_TRUE(box->is_multiple_val());
  // The mark resets the value to the default while the entry shows nothing, so a caller has to ask
  // is_multiple_val before trusting get_value.
  EXPECT_EQ(box->get_value(), 5.0f);
  EXPECT_EQ(box->entry_value()->text(), "");
  testing::click_at(*box->entry_value(), {5, 5});
  EXPECT_EQ(box->entry_value()->text(), "");  // editing starts from the empty text
  testing::press_key(*box->entry_value(), Qt::Key_Return);
  // Ending the edit evaluates the empty text, which gives the default 5 and clears the mark.
  EXPECT_FALSE(box->is_multiple_val());
  EXPECT_EQ(box->entry_value()->text(), "5.0000");

  // Several expressions: the next edit starts empty, and set_eval_str clears the mark.
  test::type_into(*box->entry_value(), "3*2");
  box->set_is_multiple_eval_str();
  testing::click_at(*box->entry_value(), {5, 5});
  EXPECT_EQ(box->entry_value()->text(), "");
  // Leaves the edit without Return. The mark is then set again, so that the last check concerns
  // set_eval_str alone.
  testing::press_key(*box->entry_value(), Qt::Key_Escape);
  box->entry_value()->disable_text_edition();
  box->set_is_multiple_eval_str();
  box->set_eval_str("4");
  EXPECT_FALSE(box->is_multiple_val_eval());
}

TEST_F(FloatSpinBox, BoundsAndDefaultAreChecked) {
  testing::LogCapture log;
  EXPECT_EQ(ViewSpinBoxFloatEval::init_spinbox_float({0, 0, 150, 25}, 5, 10, 0), nullptr);
  EXPECT_TRUE(log.contains(
      "ERREUR : ViewSpinBoxFloatEval : set all values : Min Value (10.000000) doit etre inferieure ou egale a "
      "maxvalue (0.000000)"));
  EXPECT_TRUE(log.contains("Invalid default values"));
  EXPECT_EQ(ViewSpinBoxFloatEval::init_spinbox_float({0, 0, 150, 25}, 11, 0, 10), nullptr);
  EXPECT_TRUE(log.contains("default value (11.000000) ! <= max (10.000000)"));
  EXPECT_TRUE(log.contains(
      "ERREUR : ViewSpinBoxFloatEval : set all values : Default value invalide (11.000000) (Min Val : 0.000000 : "
      "MaxVal : 10.000000)"));
  EXPECT_EQ(ViewSpinBoxFloatEval::init_spinbox_float({0, 0, 150, 25}, -1, 0, 10), nullptr);
  EXPECT_TRUE(log.contains("default value -1.000000 ! >= min (0.000000)"));
  // Ordered comparisons with NaN are false, so a check that only looked for a minimum above the
  // maximum would let this bound through.
  EXPECT_EQ(ViewSpinBoxFloatEval::init_spinbox_float({0, 0, 150, 25}, 0, NAN, 10), nullptr);

  auto* box = make();
  box->set_value(8);
  // New bounds that exclude the value: back to the new default.
  EXPECT_TRUE(box->set_default_value(2, 1, 3));
  EXPECT_EQ(box->get_value(), 2.0f);
  // A refused default keeps the new bounds and the old default.
  EXPECT_FALSE(box->set_default_value(50, 0, 20));
  // The bounds are stored before the default is judged: 50 is above 20 and is refused, yet 20
  // stays as the maximum. This is why 12.5 is accepted further down and 21 is not.
  EXPECT_EQ(box->max_value(), 20.0f);
  EXPECT_EQ(box->default_value(), 2.0f);
  // Refused values change nothing.
  EXPECT_FALSE(box->set_value(21));
  EXPECT_FALSE(box->set_value(NAN));
  EXPECT_FALSE(box->set_value_from_nsnum(std::nullopt));
  EXPECT_TRUE(log.contains("ERREUR : ViewSpinBoxFloatEval : set_value_from_nsnum : val est nil"));
  EXPECT_TRUE(box->set_value_from_nsnum(12.5f));
  EXPECT_EQ(box->entry_value()->text(), "12.5000");
  // Everything since make was done by code, including the fall back to the default 2, and none of
  // it is reported.
  EXPECT_TRUE(delegate.changed.empty());
}

// One width with or without an error, and the layout expected for it. picto_x counts only when the
// pictogram is visible.
struct LayoutCase {
  double width;
  bool picto;
  bool arrows_hidden;
  double entry_width;
  bool picto_hidden;
  double picto_x;
};

// FloatSpinBox is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class FloatSpinBoxLayout : public FloatSpinBox, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FloatSpinBoxLayout, EntryTakesWhatArrowsAndPictogramLeave) {
  const LayoutCase& c = GetParam();
  auto* box = make({0, 0, c.width, 25});
  // The failing expression is what makes the box ask for its pictogram.
  if (c.picto) test::type_into(*box->entry_value(), "1/0");
  // Says that there is an error to show, not that it is visible: at width 50 it is true while the
  // pictogram stays hidden for lack of room.
  EXPECT_EQ(box->need_display_picto_err(), c.picto);
  EXPECT_EQ(box->entry_value()->frame(), (ui::Rect{0, 0, c.entry_width, 25}));
  EXPECT_EQ(box->btn_up()->is_hidden(), c.arrows_hidden);
  EXPECT_EQ(box->btn_down()->is_hidden(), c.arrows_hidden);
  // Around the middle line (25 / 2 rounds to 13), 4 points apart.
  EXPECT_EQ(box->btn_up()->frame(), (ui::Rect{c.entry_width + 5, 4, 10, 7}));
  // The frame is checked even for hidden arrows, which keep their place 5 points after the entry.
  EXPECT_EQ(box->btn_down()->frame(), (ui::Rect{c.entry_width + 5, 15, 10, 7}));
  EXPECT_EQ(box->picto_err()->is_hidden(), c.picto_hidden);
  if (!c.picto_hidden) {
    EXPECT_EQ(box->picto_err()->frame(), (ui::Rect{c.picto_x, 0, 25, 25}));
  }
}

// Arrows take 15 points (a gap of 5 and a width of 10) and the pictogram 30 (5 and 25). At 150
// with an error the entry gets 150 - 45 = 105. At 80 that would leave 35, so the arrows go and the
// entry gets 80 - 30 = 50. At 50 both go and the entry takes the full width.
INSTANTIATE_TEST_SUITE_P(Table, FloatSpinBoxLayout,
                         ::testing::Values(LayoutCase{150, false, false, 135, true, 0},
                                           LayoutCase{150, true, false, 105, false, 125},
                                           LayoutCase{80, true, true, 50, false, 55},
                                           LayoutCase{80, false, false, 65, true, 0},
                                           LayoutCase{50, true, true, 50, true, 0},
                                           LayoutCase{50, false, true, 50, true, 0}));

}  // namespace
}  // namespace pelmo::toolkit
