/*
 * Checks the integer spin box whose entry takes digits only, covering typing, stepping, bounds,
 * layout and reports. Typed numbers are clamped to the bounds, whereas set_value and the arrow
 * steps refuse a value outside them and keep the old one. A user's change goes to the delegate at
 * once and to the target-action on a later turn of the event loop. One owner object plays both
 * roles, so a single list shows the order in which they were called.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <climits>
#include <memory>

#include "toolkit/numbers/spin_box_test_support.h"
#include "toolkit/numbers/view_spin_box_int.h"
#include "toolkit/widget_test_support.h"

namespace pelmo::toolkit {
namespace {

// Hears the delegate reports and the target-action, in the order they come.
class IntOwner : public ViewSpinboxIntDelegate {
 public:
  // The values and the order of calls are kept apart, because the target-action carries no value.
  void ViewSpinboxInt_Changed(long tag, std::int64_t val) override {
    changed.push_back({tag, val});
    events.push_back("delegate");
  }
  void act() { events.push_back("target"); }
  std::vector<test::Report<std::int64_t>> changed;
  std::vector<std::string> events;
};

class IntSpinBox : public test::WidgetTest {
 protected:
  // The JPEG quality's bounds: 1 to 100, default 90; tag 2.
  ViewSpinBoxInt* make(std::int64_t min_v = 1, std::int64_t max_v = 100, std::int64_t def = 90) {
    auto box = ViewSpinBoxInt::init_spinbox_int({10, 10, 150, 25}, def, min_v, max_v);
    EXPECT_NE(box, nullptr);
    box->set_tag_view(2);
    box->set_delegate_view(owner.get());
    return host(box.release());
  }
  // Shared because the target-action is given the shared pointer, while the delegate is set as a
  // plain pointer to the same object.
  std::shared_ptr<IntOwner> owner = std::make_shared<IntOwner>();
};

// The longer bound, "100", has three characters, so the fourth key of 1234 is dropped. Return then
// clamps 123 to 100, and the clamped value is the one reported.
TEST_F(IntSpinBox, TypingKeepsDigitsUpToTheLongerBoundThenClamps) {
  testing::LogCapture log;
  auto* box = make();
  EXPECT_EQ(box->max_char(), 3u);
  ViewTextEntry& entry = *box->entry_value();
  testing::click_at(entry, {5, 5});
  EXPECT_EQ(entry.text(), "90");  // the text stays as shown
  entry.set_text("");
  testing::type_text(entry, "1234");
  EXPECT_EQ(entry.text(), "123");
  testing::press_key(entry, Qt::Key_Return);
  EXPECT_EQ(box->get_value(), 100);
  EXPECT_EQ(entry.text(), "100");
  EXPECT_FALSE(log.contains("ERREUR"));  // clamped, not refused
  EXPECT_EQ(owner->changed, (std::vector<test::Report<std::int64_t>>{{2, 100}}));
}

// The sign of "-10" counts towards the length limit, yet a typed minus is dropped like a letter.
// Typing therefore gives 7 here, not -7.
TEST_F(IntSpinBox, TypingLettersAndSignsLeavesOnlyDigits) {
  auto* box = make(-10, 10, 0);
  EXPECT_EQ(box->max_char(), 3u);  // "-10"
  ViewTextEntry& entry = *box->entry_value();
  testing::click_at(entry, {5, 5});
  entry.set_text("");
  testing::type_text(entry, "-a7b");
  EXPECT_EQ(entry.text(), "7");
  testing::press_key(entry, Qt::Key_Return);
  EXPECT_EQ(box->get_value(), 7);
}

TEST_F(IntSpinBox, EmptyEntryGivesTheDefault) {
  auto* box = make();
  // A value other than the default shows that an empty entry resets to 90 and does not keep what
  // was there.
  box->set_value(42);
  test::type_into(*box->entry_value(), "");
  EXPECT_EQ(box->get_value(), 90);
  test::type_into(*box->entry_value(), "0");  // below the minimum: clamped
  EXPECT_EQ(box->get_value(), 1);
}

// LLONG_MAX has 19 digits, which sets the limit on typing. The conversion itself takes longer text
// and stops at LLONG_MAX, reads the leading digits of "12x", and gives 0 for empty text. An empty
// entry's default is thus not the result of this conversion.
TEST_F(IntSpinBox, ConversionSaturatesLongNumbers) {
  auto* box = make(0, LLONG_MAX, 0);
  EXPECT_EQ(box->max_char(), 19u);
  EXPECT_EQ(box->str_to_nsuinteger("99999999999999999999"), LLONG_MAX);
  EXPECT_EQ(box->str_to_nsuinteger("12x"), 12);
  EXPECT_EQ(box->str_to_nsuinteger(""), 0);
}

// Unlike the box that evaluates expressions, this one resets to its default silently, for the
// delegate and the target alike.
TEST_F(IntSpinBox, OptionClickSetsTheDefaultAndReportsNothing) {
  auto* box = make();
  box->set_value(10);
  box->set_selector_action(&IntOwner::act, owner);
  testing::click_at(*box->entry_value(), {5, 5}, ui::kModOption);
  // The target is called on a later turn, so without this wait an empty list would prove nothing
  // about it.
  testing::run_for(0.05);
  EXPECT_EQ(box->get_value(), 90);
  EXPECT_FALSE(box->entry_value()->is_editable());
  EXPECT_TRUE(owner->events.empty());
}

TEST_F(IntSpinBox, DisabledSpinBoxDoesNotStartEditing) {
  auto* box = make();
  box->disable();
  testing::click_at(*box->entry_value(), {5, 5});
  EXPECT_FALSE(box->entry_value()->is_editable());
  EXPECT_FALSE(box->btn_up()->is_enabled());
  EXPECT_FALSE(box->btn_down()->is_enabled());
  box->enable();
  testing::click_at(*box->entry_value(), {5, 5});
  EXPECT_TRUE(box->entry_value()->is_editing_text());
}

// 99 + 5 = 104 is above the maximum, so the step is refused and not cut down to 100. The press is
// still reported, with the unchanged 99.
TEST_F(IntSpinBox, RefusedStepStillReportsToDelegateFirstThenTarget) {
  testing::LogCapture log;
  auto* box = make();
  box->set_selector_action(&IntOwner::act, owner);
  box->set_value(99);
  box->set_increment_decrement_step(5);
  // An arrow is disabled only at the bound itself. At 99 it stays enabled although a step of 5
  // does not fit.
  EXPECT_TRUE(box->btn_up()->is_enabled());
  box->act_btn_up();
  EXPECT_EQ(box->get_value(), 99);
  EXPECT_TRUE(log.contains("ERREUR : ViewSpinBoxInt : set_value : invalid value : 104 (Min Value : 1 ; Max Value : 100"));
  // The delegate at once, the target on a later turn.
  EXPECT_EQ(owner->events, std::vector<std::string>{"delegate"});
  ASSERT_TRUE(testing::run_until([&] { return owner->events.size() == 2; }));
  EXPECT_EQ(owner->events, (std::vector<std::string>{"delegate", "target"}));
  EXPECT_EQ(owner->changed.back(), (test::Report<std::int64_t>{2, 99}));
}

TEST_F(IntSpinBox, ArrowsStepAndFollowTheBounds) {
  auto* box = make();
  // No step was set, so this shows the initial step of 1: 90 becomes 89.
  testing::click_at(*box->btn_down(), {5, 3});
  ASSERT_TRUE(testing::run_until([&] { return !owner->changed.empty(); }));
  EXPECT_EQ(box->get_value(), 89);
  box->set_value(100);
  EXPECT_FALSE(box->btn_up()->is_enabled());
  box->set_value(1);
  EXPECT_FALSE(box->btn_down()->is_enabled());
}

// The two setters are separate: one sets the entry's own Qt tooltip, the other a text posted as a
// notification on hover. Leaving the box posts the same notification without a text, which
// withdraws the tip.
TEST_F(IntSpinBox, TooltipsGoToTheEntryAndTheNotification) {
  auto* box = make();
  box->set_macos_tooltip("Quality");
  EXPECT_EQ(testing::qt_widget(*box->entry_value())->toolTip().toStdString(), "Quality");
  test::TooltipRecorder recorder;
  box->set_tooltip("JPEG quality");
  testing::hover_enter(*box);
  testing::hover_exit(*box);
  EXPECT_EQ(recorder.posts, (std::vector<test::TooltipPost>{{"setTooltipNotif", "JPEG quality"},
                                                            {"setTooltipNotif", std::nullopt}}));
}

// Here y grows upwards, so the up arrow has the larger y. With no pictogram to make room for, the
// entry is 150 - 10 - 5 = 135 points wide.
TEST_F(IntSpinBox, LaidOutFromTheBottomEdge) {
  auto* box = make();
  EXPECT_FALSE(box->is_flipped());
  EXPECT_EQ(box->entry_value()->frame(), (ui::Rect{0, 0, 135, 25}));
  EXPECT_EQ(box->btn_up()->frame(), (ui::Rect{140, 15, 10, 7}));   // above the middle (13)
  EXPECT_EQ(box->btn_down()->frame(), (ui::Rect{140, 4, 10, 7}));  // below it
}

TEST_F(IntSpinBox, ValuesAreChecked) {
  testing::LogCapture log;
  EXPECT_EQ(ViewSpinBoxInt::init_spinbox_int({0, 0, 150, 25}, 200, 1, 100), nullptr);
  EXPECT_TRUE(log.contains(
      "ERREUR : ViewSpinBoxInt : set all values : Default valeu invalide (200) (Min Val : 1 : MaxVal : 100)"));
  EXPECT_TRUE(log.contains("Invalid default value"));
  auto* box = make();
  // Set from code, 0 is refused and 90 stays, while the same 0 typed into the entry is clamped to
  // 1.
  EXPECT_FALSE(box->set_value(0));
  EXPECT_EQ(box->get_value(), 90);
  box->set_request_multiple_val(0);
  EXPECT_TRUE(log.contains("Invalid multiple val"));
  box->set_request_multiple_val(10);
  // With a multiple of 10, a value in range is accepted but brought down to a multiple: 47 becomes
  // 40.
  EXPECT_TRUE(box->set_value(47));
  EXPECT_EQ(box->get_value(), 40);
  // The mark for several values empties the entry, while get_value answers the default.
  box->set_is_multiple_val();
  EXPECT_EQ(box->get_value(), 90);
  EXPECT_EQ(box->entry_value()->text(), "");
  EXPECT_TRUE(owner->changed.empty());
}

// The logged sum, LLONG_MAX + ULLONG_MAX, exceeds even an unsigned 64-bit integer, so the step is
// computed in a wider range before the check. Going down, the result is exactly the lower bound
// and is accepted.
TEST_F(IntSpinBox, StepsNearThe64BitLimitsAreRefused) {
  testing::LogCapture log;
  auto box = ViewSpinBoxInt::init_spinbox_int({0, 0, 150, 25}, LLONG_MAX, LLONG_MIN, LLONG_MAX);
  ASSERT_NE(box, nullptr);
  box->set_increment_decrement_step(ULLONG_MAX);
  EXPECT_FALSE(box->increment_value());
  EXPECT_EQ(box->get_value(), LLONG_MAX);
  EXPECT_TRUE(log.contains(
      "ERREUR : ViewSpinBoxInt : set_value : invalid value : 27670116110564327422 (Min Value : -9223372036854775808 ; "
      "Max Value : 9223372036854775807"));
  EXPECT_TRUE(box->decrement_value());  // LLONG_MAX - ULLONG_MAX = LLONG_MIN
  EXPECT_EQ(box->get_value(), LLONG_MIN);
}

}  // namespace
}  // namespace pelmo::toolkit
