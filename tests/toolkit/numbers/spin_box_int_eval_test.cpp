/*
 * Drives an integer spin box whose entry takes arithmetic expressions, using simulated clicks and
 * keys, and checks the value, the shown text, the error pictogram and the delegate's reports.
 * Typed text is evaluated on Return, rounded to an integer and then checked against the bounds.
 * Values set from code are refused when out of range and are not reported, while typed text and an
 * Option-click are. The fixture hosts a fresh box on each call of make and records its reports
 * under tag 9.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <climits>

#include "toolkit/numbers/spin_box_test_support.h"
#include "toolkit/numbers/view_spin_box_int_eval.h"
#include "toolkit/widget_test_support.h"

namespace pelmo::toolkit {
namespace {

class IntEvalDelegate : public ViewSpinboxIntEvalDelegate {
 public:
  void ViewSpinboxIntEval_Changed(long tag, std::int32_t val) override { changed.push_back({tag, val}); }
  std::vector<test::Report<std::int32_t>> changed;
};

class IntEvalSpinBox : public test::WidgetTest {
 protected:
  // The snapshot height's bounds: 4 to 65535, default 1080; tag 9.
  ViewSpinBoxIntEval* make(ui::Rect frame = {10, 10, 150, 25}) {
    // The factory answers null for bad bounds or a bad default, hence the check. The box is then
    // released to host, so tests use the returned pointer without deleting it.
    auto box = ViewSpinBoxIntEval::init_spinbox_int(frame, 1080, 4, 65535);
    EXPECT_NE(box, nullptr);
    box->set_tag_view(9);
    box->set_delegate_view(&delegate);
    return host(box.release());
  }
  IntEvalDelegate delegate;
};

struct TypedCase {
  const char* text;
  std::int32_t value;
  const char* error;  // the pictogram's tooltip; "" when hidden
};

class IntEvalTyped : public IntEvalSpinBox, public ::testing::WithParamInterface<TypedCase> {};

// Two failures end differently: a result out of range falls back to the default 1080, while text
// that cannot be evaluated keeps the value from before. Both show the pictogram. An empty entry
// also gives the default, but without an error.
TEST_P(IntEvalTyped, ResultIsRoundedHalfAwayFromZeroAndChecked) {
  const TypedCase& c = GetParam();
  auto* box = make();
  // A first value other than the default lets a kept value (2000) be told from a reset one (1080).
  test::type_into(*box->entry_value(), "2000");
  test::type_into(*box->entry_value(), c.text);
  EXPECT_EQ(box->get_value(), c.value) << c.text;
  EXPECT_EQ(box->entry_value()->text(), std::to_string(c.value));
  EXPECT_EQ(box->picto_err()->is_hidden(), *c.error == '\0');
  if (*c.error) {
    EXPECT_EQ(testing::qt_widget(*box->picto_err())->toolTip().toStdString(), c.error);
  }
  // Only the last report is compared, because typing 2000 has already added one.
  EXPECT_EQ(delegate.changed.back(), (test::Report<std::int32_t>{9, c.value}));
}

// 1920/7 is about 274.29 and gives 274. 4.5 gives 5, where truncation or rounding half to even
// would give 4. 3.4 rounds to 3 before the range check, so the message names 3. 1e10 does not fit
// in 32 bits and arrives at the check as -2147483648.
INSTANTIATE_TEST_SUITE_P(
    Table, IntEvalTyped,
    ::testing::Values(TypedCase{"1920/2", 960, ""}, TypedCase{"1920/7", 274, ""}, TypedCase{"4.5", 5, ""},
                      TypedCase{"3.4", 1080, "Out of range value : 3 not in range 4 -> 65535"},
                      TypedCase{"1e10", 1080, "Out of range value : -2147483648 not in range 4 -> 65535"},
                      TypedCase{"sqrt(-1)", 2000, "Fail to evaluate (divide by zero ?)"},
                      TypedCase{"foo", 2000, "Fail to evaluate at character 3"}, TypedCase{"", 1080, ""}));

// The entry shows the result between edits, but a new edit brings back the expression it came
// from. With no expression yet, the edit starts from the plain value.
TEST_F(IntEvalSpinBox, EditingAgainShowsTheExpressionOrTheValue) {
  auto* box = make();
  testing::click_at(*box->entry_value(), {5, 5});
  EXPECT_EQ(box->entry_value()->text(), "1080");
  // A click leaves the old text in place, so it is emptied before the new keys are typed.
  box->entry_value()->set_text("");
  testing::type_text(*box->entry_value(), "1920/2");
  testing::press_key(*box->entry_value(), Qt::Key_Return);
  testing::click_at(*box->entry_value(), {5, 5});
  EXPECT_EQ(box->entry_value()->text(), "1920/2");
}

TEST_F(IntEvalSpinBox, OptionClickReportsTheDefaultAsAChange) {
  auto* box = make();
  test::type_into(*box->entry_value(), "3");  // out of range: pictogram
  test::type_into(*box->entry_value(), "640");
  // Drops the reports of the two typed texts, so that the Option-click's own report can be checked
  // exactly.
  delegate.changed.clear();
  testing::click_at(*box->entry_value(), {5, 5}, ui::kModOption);
  EXPECT_EQ(box->get_value(), 1080);
  EXPECT_EQ(box->get_eval_str(), "");
  EXPECT_EQ(delegate.changed, (std::vector<test::Report<std::int32_t>>{{9, 1080}}));
  EXPECT_FALSE(box->entry_value()->is_editable());
}

// The pictogram's room is reserved even while it is hidden, so an error does not move the other
// parts. From the left: entry 0 to 105, gap of 5, arrows 110 to 120, gap of 5, pictogram 125 to
// 150. In the 60 point frame the entry alone gives way: 60 - 45 = 15.
TEST_F(IntEvalSpinBox, PictogramRoomIsAlwaysKept) {
  auto* box = make();
  EXPECT_TRUE(box->picto_err()->is_hidden());
  // 150 - 10 (arrows) - 25 (pictogram) - 10 (gaps)
  EXPECT_EQ(box->entry_value()->frame(), (ui::Rect{0, 0, 105, 25}));
  EXPECT_EQ(box->btn_up()->frame(), (ui::Rect{110, 4, 10, 7}));
  EXPECT_EQ(box->btn_down()->frame(), (ui::Rect{110, 15, 10, 7}));
  EXPECT_EQ(box->picto_err()->frame(), (ui::Rect{125, 0, 25, 25}));
  test::type_into(*box->entry_value(), "x");
  EXPECT_FALSE(box->picto_err()->is_hidden());
  EXPECT_EQ(box->entry_value()->frame(), (ui::Rect{0, 0, 105, 25}));
  // Narrow frames hide nothing.
  auto* narrow = make({0, 0, 60, 25});
  EXPECT_EQ(narrow->entry_value()->frame(), (ui::Rect{0, 0, 15, 25}));
  EXPECT_FALSE(narrow->btn_up()->is_hidden());
}

// The mark for several expressions outlives set_eval_str, so the next edit opens empty instead of
// showing 100*2. Ending that edit with Return clears the mark.
TEST_F(IntEvalSpinBox, SetEvalStrKeepsTheSeveralExpressionsMark) {
  auto* box = make();
  box->set_is_multiple_eval_str();
  box->set_eval_str("100*2");
  EXPECT_TRUE(box->is_multiple_val_eval());
  testing::click_at(*box->entry_value(), {5, 5});
  EXPECT_EQ(box->entry_value()->text(), "");
  testing::press_key(*box->entry_value(), Qt::Key_Return);
  EXPECT_FALSE(box->is_multiple_val_eval());
}

TEST_F(IntEvalSpinBox, StepsNeverWrapAround) {
  testing::LogCapture log;
  auto box = ViewSpinBoxIntEval::init_spinbox_int({0, 0, 150, 25}, 0, INT_MIN, INT_MAX);
  ASSERT_NE(box, nullptr);
  box->set_increment_decrement_step(INT_MAX);
  // 0 + INT_MAX lands exactly on the upper bound, which is itself allowed.
  EXPECT_TRUE(box->increment_value());
  EXPECT_EQ(box->get_value(), INT_MAX);
  EXPECT_FALSE(box->increment_value());
  EXPECT_EQ(box->get_value(), INT_MAX);
  // The logged sum is the true 2 * INT_MAX, so the step is added in a type wider than 32 bits and
  // refused by the range check instead of wrapping to -2.
  EXPECT_TRUE(log.contains(
      "ERREUR : ViewSpinBoxIntEval : set_value : invalid value : 4294967294 (Min Value : -2147483648 ; Max Value : "
      "2147483647"));
  box->set_value(INT_MIN);
  EXPECT_FALSE(box->decrement_value());
  EXPECT_EQ(box->get_value(), INT_MIN);
}

TEST_F(IntEvalSpinBox, ArrowsStepByTheStep) {
  auto* box = make();
  box->set_increment_decrement_step(100);
  testing::click_at(*box->btn_up(), {5, 3});
  // The report may come after click_at has returned, so it is waited for before the value is read.
  ASSERT_TRUE(testing::run_until([&] { return !delegate.changed.empty(); }));
  EXPECT_EQ(box->get_value(), 1180);
  EXPECT_EQ(box->entry_value()->text(), "1180");
  box->set_value(65535);
  EXPECT_FALSE(box->btn_up()->is_enabled());
}

// Disabling the box reaches both its entry and its arrows. Even the Option-click, which otherwise
// resets the value, does nothing then.
TEST_F(IntEvalSpinBox, DisabledEntryIsDimmedAndIgnoresClicks) {
  auto* box = make();
  box->disable();
  EXPECT_FALSE(box->entry_value()->is_enabled());
  EXPECT_FALSE(box->btn_up()->is_enabled());
  testing::click_at(*box->entry_value(), {5, 5});
  testing::click_at(*box->entry_value(), {5, 5}, ui::kModOption);
  EXPECT_FALSE(box->entry_value()->is_editable());
  EXPECT_TRUE(delegate.changed.empty());
  box->enable();
  EXPECT_TRUE(box->entry_value()->is_enabled());
  EXPECT_TRUE(box->btn_up()->is_enabled());
}

TEST_F(IntEvalSpinBox, BoundsAndDefaultAreChecked) {
  testing::LogCapture log;
  EXPECT_EQ(ViewSpinBoxIntEval::init_spinbox_int({0, 0, 150, 25}, 5, 10, 1), nullptr);
  EXPECT_TRUE(
      log.contains("ERREUR : ViewSpinBoxIntEval : set all values : Min Value (10) doit etre inferieure ou egale a "
                   "maxvalue (1)"));
  EXPECT_TRUE(log.contains("Invalid default value"));
  EXPECT_EQ(ViewSpinBoxIntEval::init_spinbox_int({0, 0, 150, 25}, 0, 1, 10), nullptr);
  EXPECT_TRUE(log.contains(
      "ERREUR : ViewSpinBoxIntEval : set all values : Default value invalide (0) (Min Val : 1 : MaxVal : 10)"));
  auto* box = make();
  // A refused value is not clamped: the box keeps 1080 and only logs.
  EXPECT_FALSE(box->set_value(3));
  EXPECT_TRUE(log.contains("ERREUR : ViewSpinBoxIntEval : set_value : invalid value : 3 (Min Value : 4 ; Max Value : 65535"));
  EXPECT_EQ(box->get_value(), 1080);
  EXPECT_TRUE(box->set_value_from_nsnum(1920));
  EXPECT_EQ(box->entry_value()->text(), "1920");
  EXPECT_TRUE(delegate.changed.empty());
}

}  // namespace
}  // namespace pelmo::toolkit
