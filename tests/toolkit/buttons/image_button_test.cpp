/*
 * Builds image buttons through their factory functions, presses them with simulated mouse events
 * and checks the state, the picture shown and the reports. The fixture's delegate notes the tag,
 * the modifiers and the state at the moment of each report, which fixes the order of state change
 * and report. The repeat mode depends on real timers, so its tests run the event loop for longer
 * than the delays they check.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "toolkit/widget_test_support.h"
#include "toolkit/buttons/view_btn_image.h"

namespace pelmo::toolkit {
namespace {

using test::ActionTarget;

class ImageDelegate : public ViewBtnImageDelegate {
 public:
  void ViewBtnImage_Clic(long tag, std::uint64_t modifiers) override {
    clicks.push_back({tag, modifiers});
    // Read inside the callback, since a read after the click could not tell whether the state
    // moved before or after the report.
    if (button) states.push_back(button->get_state_num());
  }
  ViewBtnImage* button = nullptr;
  std::vector<std::pair<long, std::uint64_t>> clicks;
  std::vector<unsigned long> states;  // the state read during each report
};

class ImageButton : public test::WidgetTest {
 protected:
  // Passes the button on to the host window. The delegate's pointer is taken before release()
  // empties the unique_ptr, and it follows the latest button added.
  ViewBtnImage* add(std::unique_ptr<ViewBtnImage> b) {
    EXPECT_TRUE(b);
    b->set_delegate_view(&delegate);
    delegate.button = b.get();
    return host(b.release());
  }
  ImageDelegate delegate;
};

TEST_F(ImageButton, TwoStateButtonAdvancesBeforeItReports) {
  auto* b = add(ViewBtnImage::init_two_state_btn({0, 0, 20, 20}, "PLAY.png", "PAUSE.png", true));
  EXPECT_EQ(b->shown_image_name(), "PLAY.png");
  for (int i = 0; i < 3; ++i) testing::click_at(*b, {5, 5});
  // From state 0, three clicks report 1, 0 and 1: the state advances first and wraps after the
  // last one. A button that reported first would give 0, 1, 0.
  EXPECT_EQ(delegate.states, (std::vector<unsigned long>{1, 0, 1}));
  EXPECT_EQ(b->shown_image_name(), "PAUSE.png");
}

TEST_F(ImageButton, ClicksChangeNoStateOfOneStateOrOwnerStateButtons) {
  auto* one = add(ViewBtnImage::init_one_state_btn({0, 0, 20, 20}, "STOP.png"));
  testing::click_at(*one, {5, 5});
  testing::click_at(*one, {5, 5});
  EXPECT_EQ(delegate.states, (std::vector<unsigned long>{0, 0}));

  auto* owned = add(ViewBtnImage::init_btn(
      {0, 30, 32, 32}, ViewBtnImage::ImageNames{"GRILLE_bouton_OFF.png", "GRILLE_bouton_ON.png"}));
  // In this mode a click is reported but the state is left to the owner, although the button has
  // two pictures it could step through.
  owned->set_mode(ViewBtnImage::kModeOwnerState);
  testing::click_at(*owned, {5, 5});
  EXPECT_EQ(owned->get_state_num(), 0u);
  // The delegate is shared by both buttons: two clicks on the first and one on the second.
  EXPECT_EQ(delegate.clicks.size(), 3u);
}

TEST_F(ImageButton, StateOutOfRangeIsIgnoredAndAcceptedStateClearsSeveralValues) {
  auto* b = add(ViewBtnImage::init_two_state_btn({0, 0, 20, 20}, "PLAY.png", "PAUSE.png", false));
  b->set_is_multiple_val();
  // Two states make 0 and 1 the valid numbers. The refused 2 must leave the several-values mark as
  // well as the state.
  b->set_state_num(2);
  EXPECT_EQ(b->get_state_num(), 0u);
  EXPECT_TRUE(b->is_multiple_val());
  EXPECT_EQ(b->shown_image_name(), "PLAY.png");
  b->set_state_num(0);  // the current state, accepted
  EXPECT_FALSE(b->is_multiple_val());
}

// A state may be declared without a picture. The state still changes, and the last picture stays
// rather than leaving the button blank.
TEST_F(ImageButton, StateWithoutPictureKeepsThePreviousPicture) {
  auto* b = add(ViewBtnImage::init_two_state_btn({0, 0, 20, 20}, "PLAY.png", std::nullopt, false));
  b->set_state_num(1);
  EXPECT_EQ(b->get_state_num(), 1u);
  EXPECT_EQ(b->shown_image_name(), "PLAY.png");
  EXPECT_TRUE(b->layer_image().has_contents());
}

TEST_F(ImageButton, MissingPictureIsLoggedAndThePreviousStays) {
  testing::LogCapture log;
  auto* b = add(ViewBtnImage::init_btn({0, 0, 20, 20},
                                       ViewBtnImage::ImageNames{"PLAY.png", "NO_SUCH_PICTURE.png"}));
  // Unlike a state declared without a picture, a name that cannot be loaded is logged.
  b->set_state_num(1);
  EXPECT_TRUE(log.contains("Can't load image : NO_SUCH_PICTURE.png"));
  EXPECT_EQ(b->shown_image_name(), "PLAY.png");
}

TEST_F(ImageButton, NoNameListMakesNoButton) {
  testing::LogCapture log;
  // Called without add(), which would go through the null pointer that is expected here.
  EXPECT_EQ(ViewBtnImage::init_btn({0, 0, 20, 20}, std::nullopt), nullptr);
  EXPECT_TRUE(log.contains("Nil array multistate"));
}

// Disabling blocks the mouse, with neither report nor press animation, but not set_state_num: the
// owner can still keep the picture up to date.
TEST_F(ImageButton, DisabledButtonIgnoresPressesButTakesItsOwnersState) {
  auto* b = add(ViewBtnImage::init_two_state_btn({0, 0, 20, 20}, "PLAY.png", "PAUSE.png", false));
  b->disable();
  EXPECT_EQ(b->alpha(), 0.5);
  testing::click_at(*b, {5, 5});
  EXPECT_TRUE(delegate.clicks.empty());
  EXPECT_TRUE(b->layer().animation_keys().empty());
  b->set_state_num(1);
  EXPECT_EQ(b->shown_image_name(), "PAUSE.png");
}

// Held in the repeat mode: a report on the press, the next 0.3 s later, then one every
// interval until the release. Timers never fire early, so the gaps have lower bounds
// (upper bounds would depend on the machine's load).
TEST_F(ImageButton, HeldRepeatButtonReportsUntilReleased) {
  using Clock = std::chrono::steady_clock;
  auto* b = add(ViewBtnImage::init_one_state_btn({0, 0, 10, 7}, "SPINBOX_UP.png"));
  b->set_mode(ViewBtnImage::kModeRepeat);
  std::vector<Clock::time_point> times;
  // A local class cannot use the local variables of the function around it, so the list of times
  // is handed in through a pointer. The base call keeps the usual records.
  struct Timed : ImageDelegate {
    std::vector<Clock::time_point>* times;
    void ViewBtnImage_Clic(long tag, std::uint64_t m) override {
      ImageDelegate::ViewBtnImage_Clic(tag, m);
      times->push_back(Clock::now());
    }
  } timed;
  timed.times = &times;
  // Replaces the delegate that add() set, so the fixture's own delegate hears nothing in this
  // test.
  b->set_delegate_view(&timed);

  QWidget* w = testing::qt_widget(*b);
  const QPointF at = testing::qt_point(*b, {5, 3});
  // Press and release are sent separately because click_at would end the press before the repeat
  // could start.
  testing::send_mouse(w, QEvent::MouseButtonPress, at);
  EXPECT_EQ(times.size(), 1u);  // at once
  EXPECT_EQ(b->layer().animation_keys(), std::vector<std::string>{"transform"});
  // Four reports take at least 0.3 + 0.1 + 0.1 = 0.5 s. The limit of 10 s leaves room for a loaded
  // machine.
  ASSERT_TRUE(testing::run_until([&] { return times.size() == 4; }, 10));
  testing::send_mouse(w, QEvent::MouseButtonRelease, at);
  // Seconds between report i - 1 and report i, so gap(1) is the first delay and the later ones are
  // repeat intervals. The checks allow a millisecond of slack.
  const auto gap = [&](int i) { return std::chrono::duration<double>(times[i] - times[i - 1]).count(); };
  EXPECT_GE(gap(1), 0.3 - 1e-3);
  EXPECT_GE(gap(2), 0.1 - 1e-3);
  EXPECT_GE(gap(3), 0.1 - 1e-3);
  // Longer than both the 0.3 s delay and the 0.1 s interval, so a timer left running would have
  // reported again by now.
  testing::run_for(0.4);
  EXPECT_EQ(times.size(), 4u);  // nothing after the release
  EXPECT_EQ(b->get_state_num(), 0u);
}

TEST_F(ImageButton, RepeatButtonReleasedAtOnceReportsOnce) {
  auto* b = add(ViewBtnImage::init_one_state_btn({0, 0, 10, 7}, "SPINBOX_UP.png"));
  b->set_mode(ViewBtnImage::kModeRepeat);
  testing::click_at(*b, {5, 3});
  // The release has to cancel the pending first repeat, due 0.3 s after the press. Waiting 0.5 s
  // would reveal it.
  testing::run_for(0.5);
  EXPECT_EQ(delegate.clicks.size(), 1u);
}

TEST_F(ImageButton, RepeatStopsWhenTheHeldButtonIsDisabled) {
  auto* b = add(ViewBtnImage::init_one_state_btn({0, 0, 10, 7}, "SPINBOX_UP.png"));
  b->set_mode(ViewBtnImage::kModeRepeat);
  QWidget* w = testing::qt_widget(*b);
  testing::send_mouse(w, QEvent::MouseButtonPress, testing::qt_point(*b, {5, 3}));
  // Disabled while the mouse is still down: the repeat must stop without waiting for a release.
  b->disable();
  testing::run_for(0.5);
  EXPECT_EQ(delegate.clicks.size(), 1u);
  EXPECT_TRUE(b->layer().animation_keys().empty());  // back to its size
  // Completes the press, so the test does not end with a mouse button held down.
  testing::send_mouse(w, QEvent::MouseButtonRelease, testing::qt_point(*b, {5, 3}));
}

TEST_F(ImageButton, TargetActionArrivesOnALaterTurn) {
  // Does not go through add(), so no delegate is set and the click goes to the target.
  auto b = ViewBtnImage::init_one_state_btn({0, 0, 20, 20}, "STOP.png");
  auto* button = host(b.release());
  auto target = std::make_shared<ActionTarget>();
  button->set_selector_action(&ActionTarget::act, target);
  testing::click_at(*button, {5, 5});
  EXPECT_EQ(target->calls, 0);
  EXPECT_TRUE(testing::run_until([&] { return target->calls == 1; }));
}

TEST_F(ImageButton, TooltipIsPostedOnEntryAndExit) {
  auto* b = add(ViewBtnImage::init_one_state_btn({0, 0, 20, 20}, "STOP.png"));
  test::TooltipRecorder rec;
  testing::hover_enter(*b);
  // With no tooltip set, entering posts nothing at all, not even an empty text.
  EXPECT_TRUE(rec.posts.empty());
  b->set_tooltip("Stop");
  testing::hover_enter(*b);
  testing::hover_exit(*b);
  // Leaving posts the same notification without a text, which clears what the entry showed.
  const std::vector<test::TooltipPost> expected = {{"setTooltipNotif", "Stop"},
                                                   {"setTooltipNotif", std::nullopt}};
  EXPECT_EQ(rec.posts, expected);
}

}  // namespace
}  // namespace pelmo::toolkit
