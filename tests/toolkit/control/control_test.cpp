/*
 * Drives a small sample control with simulated clicks and hovers and checks what reaches the
 * outside: delegate reports, target actions, tooltip notifications, alpha changes and log lines. A
 * click on an enabled sample first ends any text edit, then goes to the delegate within the same
 * call or, when there is none, to the selector action, which arrives on a later turn of the UI
 * loop. Tests of the delegate can therefore check right after the click, while tests of the target
 * have to run the loop first. Recorder and the two act() counters hold what arrived, so the tests
 * compare plain values.
 */
#include "toolkit/control/control.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

namespace pelmo::toolkit {
namespace {

// A sample control in the way the toolkit's buttons are written: clicks ignored while
// disabled, edits ended first, then the delegate at once or the target later.
class SampleDelegate : public virtual DelegateProtocol {
 public:
  virtual void ViewSample_Clic(long tag_view, std::uint64_t modifiers) = 0;
};

class ViewSample : public Control {
 public:
  explicit ViewSample(ui::Rect frame) : Control(frame, true) {}
  void set_delegate_view(SampleDelegate* d) { delegate_view_ = d; }

 protected:
  bool mouse_down(const ui::MouseEvent& e) override {
    // A disabled sample returns true as well, the same answer as after a click it acted on, but it
    // leaves the edit in progress, the delegate and the target alone.
    if (!is_enabled()) return true;
    // Has to come before the report: the delegate may read a value that is still being typed, and
    // the edit's own end handler must have run by then.
    end_text_editing();
    // The delegate wins over the target: while get() gives one, the selector action is not
    // performed. Once the delegate is destroyed get() gives null, and clicks fall through to the
    // selector action.
    if (auto* d = delegate_view_.get())
      d->ViewSample_Clic(tag_view(), report_modifiers(e.modifiers));
    else
      perform_selector_action();
    return true;
  }

 private:
  WeakDelegate<SampleDelegate> delegate_view_;
};

class Recorder : public SampleDelegate {
 public:
  // Null unless a test wants the order of events; it then points at a list owned by the test,
  // which other callbacks write to as well.
  std::vector<std::string>* journal = nullptr;
  // Filled in step with modifiers, so the same index in both lists describes one click.
  std::vector<long> tags;
  std::vector<std::uint64_t> modifiers;
  void ViewSample_Clic(long tag, std::uint64_t mods) override {
    tags.push_back(tag);
    modifiers.push_back(mods);
    if (journal) journal->push_back("report");
  }
};

class Target : public ui::View {
 public:
  int acted = 0;
  void act() { ++acted; }
};

// Unlike Target this is no view, so it is handed over as a shared_ptr and shows the case where the
// control shares ownership.
struct Counter {
  int acted = 0;
  void act() { ++acted; }
};

// Checked at compile time only: a change to these constructor signatures breaks the build rather
// than a test, and no label or text control is created here.
static_assert(std::is_constructible_v<LabelControl, ui::Rect, std::string, ui::Font>);
static_assert(std::is_constructible_v<TextControl, ui::Rect>);

class Controls : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensure_ui_app(); }
};

TEST_F(Controls, DisabledStateShowsTheAlphaOfItsKindAndIgnoresRepeats) {
  struct Case {
    const char* kind;
    std::optional<double> alpha;
    double shown;
  };
  // 0.699999988079071 is 0.7 stored as a float and widened to double; a plain 0.7 differs by about
  // 1e-8 and would fail EXPECT_DOUBLE_EQ.
  const Case cases[] = {{"label", kDisabledAlphaLabel, 0.6},
                        {"text button", kDisabledAlphaTextButton, 0.6},
                        {"image button", kDisabledAlphaImageButton, 0.5},
                        {"checkbox", kDisabledAlphaCheckbox, 0.699999988079071},
                        {"alpha left alone", std::nullopt, 1.0}};
  for (const Case& c : cases) {
    ViewSample v({0, 0, 20, 20});
    v.set_disabled_alpha(c.alpha);
    v.disable();
    EXPECT_FALSE(v.is_enabled()) << c.kind;
    EXPECT_DOUBLE_EQ(v.alpha(), c.shown) << c.kind;
    // An unchanged value does nothing: an alpha set meanwhile stays.
    v.set_alpha(0.25);
    v.set_enabled_state(false);
    EXPECT_DOUBLE_EQ(v.alpha(), 0.25) << c.kind;
    v.enable();
    EXPECT_TRUE(v.is_enabled()) << c.kind;
    // With a disabled alpha set, enabling puts the view back to 1.0 and overwrites the 0.25. With
    // nullopt neither disabling nor enabling touches the alpha, so the 0.25 stays.
    EXPECT_DOUBLE_EQ(v.alpha(), c.alpha ? 1.0 : 0.25) << c.kind;
  }
}

TEST_F(Controls, ClickReportsTheTagAndDeviceIndependentFlagsAndIsIgnoredWhileDisabled) {
  ViewSample v({0, 0, 20, 20});
  Recorder rec;
  v.set_tag_view(42);
  v.set_delegate_view(&rec);
  testing::click_at(v, {5, 5}, ui::kModOption | ui::kModShift);
  ASSERT_EQ(rec.tags, std::vector<long>{42});
  EXPECT_EQ(rec.modifiers[0], ui::kModOption | ui::kModShift);
  EXPECT_TRUE(is_option_click(rec.modifiers[0]));
  EXPECT_FALSE(is_command_click(rec.modifiers[0]));

  v.disable();
  testing::click_at(v, {5, 5});
  // Still the one report from the first click; the disabled click added nothing.
  EXPECT_EQ(rec.tags.size(), 1u);
}

TEST_F(Controls, ADelegateThatIsGoneIsNotCalled) {
  ViewSample v({0, 0, 20, 20});
  auto rec = std::make_unique<Recorder>();
  v.set_delegate_view(rec.get());
  rec.reset();
  testing::click_at(v, {5, 5});  // would touch freed memory if the reference were strong
  SUCCEED();
}

TEST_F(Controls, TargetActionArrivesOnALaterTurnNotDuringTheClick) {
  Target owner;
  auto* v = new ViewSample({0, 0, 20, 20});
  owner.add_subview(v);
  v->set_selector_action(&Target::act, &owner);
  testing::click_at(*v, {5, 5});
  EXPECT_EQ(owner.acted, 0);
  EXPECT_TRUE(testing::run_until([&] { return owner.acted == 1; }));
  // run_until stops as soon as the count is 1, so the loop runs a little longer to catch an action
  // sent twice.
  testing::run_for(0.02);
  EXPECT_EQ(owner.acted, 1);
}

TEST_F(Controls, AStrongTargetIsKeptAliveAndAViewTargetThatDiedIsSkipped) {
  ViewSample v({0, 0, 20, 20});
  auto counter = std::make_shared<Counter>();
  // Observes the counter without owning it. After counter.reset() the control's reference is the
  // only one left, so an expired watch would mean the control had not kept its target.
  std::weak_ptr<Counter> watch = counter;
  v.set_selector_action(&Counter::act, counter);
  counter.reset();
  testing::click_at(v, {5, 5});
  ASSERT_FALSE(watch.expired());  // held by the control
  EXPECT_TRUE(testing::run_until([&] { return watch.lock()->acted == 1; }));

  auto target = std::make_unique<Target>();
  // A raw view pointer is not owned by the control, in contrast to the shared_ptr above, so the
  // test is free to destroy the target while a send is still pending.
  v.set_selector_action(&Target::act, target.get());
  testing::click_at(v, {5, 5});
  target.reset();  // gone before the later turn: the send is dropped
  testing::run_for(0.05);
}

TEST_F(Controls, TooltipNotificationsOnEnterAndExitOnlyWhileATextIsSet) {
  ViewSample v({0, 0, 20, 20});
  std::vector<std::optional<std::string>> seen;
  auto reg = ui::NotificationCenter::default_center().add_observer(
      this, kSetTooltipNotif, [&](const ui::Notification& n) {
        // Entering carries the text as a std::string and leaving carries no object, recorded here
        // as nullopt. An object of another type would make any_cast throw and fail the test.
        if (n.object.has_value())
          seen.push_back(std::any_cast<std::string>(n.object));
        else
          seen.push_back(std::nullopt);
      });
  testing::hover_enter(v);
  testing::hover_exit(v);
  EXPECT_TRUE(seen.empty());

  v.set_tooltip("Loop playback");
  testing::hover_enter(v);
  testing::hover_exit(v);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::optional<std::string>("Loop playback"));
  EXPECT_EQ(seen[1], std::nullopt);

  // An empty text counts as no text: neither entering nor leaving posts anything, and the count
  // stays at 2.
  v.set_tooltip("");
  testing::hover_enter(v);
  testing::hover_exit(v);
  EXPECT_EQ(seen.size(), 2u);
}

// Lines of the pop-up sub-menu enter under their own name and leave under the plain one.
class SubMenuLine : public ViewSample {
 public:
  using ViewSample::ViewSample;
  void use_sub_menu_name() { set_tooltip_notification_name(kSetTooltipNotifSubMenuLabel); }
};

TEST_F(Controls, SubMenuLinesEnterUnderTheirOwnNameAndLeaveUnderThePlainOne) {
  SubMenuLine v({0, 0, 20, 20});
  v.use_sub_menu_name();
  v.set_tooltip("Open");
  std::vector<std::string> names;
  auto& center = ui::NotificationCenter::default_center();
  // Both observers append to one list, so it shows the order across the two names, and a
  // notification posted under both would appear as an extra entry.
  auto r1 = center.add_observer(this, kSetTooltipNotif,
                                [&](const ui::Notification& n) { names.push_back(n.name); });
  auto r2 = center.add_observer(this, kSetTooltipNotifSubMenuLabel,
                                [&](const ui::Notification& n) { names.push_back(n.name); });
  testing::hover_enter(v);
  testing::hover_exit(v);
  EXPECT_EQ(names, (std::vector<std::string>{kSetTooltipNotifSubMenuLabel, kSetTooltipNotif}));
}

TEST_F(Controls, AClickEndsTheEditInProgressBeforeTheReport) {
  ui::Window window({200, 100}, true);
  auto* field = new ui::TextField({10, 10, 100, 22});
  field->set_editable(true);
  auto* button = new ViewSample({10, 50, 40, 20});
  window.content_view()->add_subview(field);
  window.content_view()->add_subview(button);
  std::vector<std::string> journal;
  // The field and the recorder write to the same journal, which is what makes the order of edit
  // end and report visible.
  field->on_end_editing = [&] { journal.push_back("end edit"); };
  Recorder rec;
  rec.journal = &journal;
  button->set_delegate_view(&rec);

  ASSERT_TRUE(field->begin_editing());
  testing::click_at(*button, {5, 5});
  EXPECT_EQ(journal, (std::vector<std::string>{"end edit", "report"}));
  EXPECT_EQ(window.first_responder(), nullptr);
  EXPECT_FALSE(field->is_editing_text());
}

TEST_F(Controls, ATransparentViewStillTakesClicksAHiddenOneDoesNot) {
  ui::Window window({100, 100}, true);
  Recorder rec;
  auto* v = new ViewSample({0, 0, 100, 100});
  v->set_delegate_view(&rec);
  window.content_view()->add_subview(v);
  window.order_front();
  v->set_alpha(0);
  testing::click_in_window(window, {50, 50});
  EXPECT_EQ(rec.tags.size(), 1u);
  // Back to opaque, so that being hidden is the only reason left for the second click to be
  // missed.
  v->set_alpha(1);
  v->set_hidden(true);
  testing::click_in_window(window, {50, 50});
  EXPECT_EQ(rec.tags.size(), 1u);
}

TEST_F(Controls, RefusalsAreLoggedWithTheClassName) {
  testing::LogCapture log;
  log_refusal("ViewSlider",
              format_text("set all values : Min Value (%d) doit etre inferieure ou egale a maxvalue (%d)", 5, 1));
  EXPECT_TRUE(log.contains(
      "ERREUR : ViewSlider : set all values : Min Value (5) doit etre inferieure ou egale a maxvalue (1)"));
}

TEST_F(Controls, DisplayRoundingSendsHalvesAwayFromZero) {
  // Rounding halves to even would give 2 and -2 here, and floor(x + 0.5) would give -2 for the
  // negative case.
  EXPECT_EQ(lround_half_away(2.5), 3);
  EXPECT_EQ(lround_half_away(-2.5), -3);
  EXPECT_EQ(lround_half_away(0.49999), 0);
}

}  // namespace
}  // namespace pelmo::toolkit
