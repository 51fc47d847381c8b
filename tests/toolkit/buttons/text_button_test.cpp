/*
 * Checks text buttons by sending mouse events, or calling the action directly, and reading what
 * the delegate, the target, the log and the layers show. A press goes to the delegate at once and,
 * when one is set, to it alone; without a delegate the target is called on a later turn of the
 * event loop. Other tests cover the text's placement, the rollover colours and the end of a
 * running text edit before the report.
 */
#include <gtest/gtest.h>

#include "toolkit/widget_test_support.h"
#include "platform/ui/font.h"
#include "toolkit/buttons/view_btn_text.h"
#include "toolkit/control/palette.h"
#include "toolkit/text/view_text_entry.h"

namespace pelmo::toolkit {
namespace {

using test::ActionTarget;

class ButtonDelegate : public ViewBtnTextDelegate {
 public:
  void ViewBtnText_Clic(long tag, std::uint64_t modifiers) override {
    clicks.push_back({tag, modifiers});
    // Notes whether the watched entry is still being edited at the moment of the report, which is
    // what shows the order of the two.
    if (watched_entry) entry_was_editing.push_back(watched_entry->is_editing_text());
  }
  std::vector<std::pair<long, std::uint64_t>> clicks;
  ViewTextEntry* watched_entry = nullptr;
  std::vector<bool> entry_was_editing;
};

// Right clicks are handled in a separate type, so ButtonDelegate stands for a delegate that does
// not override that callback.
class RightClickDelegate : public ButtonDelegate {
 public:
  void ViewBtnText_RightClic(long tag, const ui::MouseEvent&) override { right.push_back(tag); }
  std::vector<long> right;
};

using TextButton = test::WidgetTest;

TEST_F(TextButton, TextStandsCentredInTheButton) {
  ViewBtnText button({0, 0, 90, 25}, "Cancel");
  const ui::Font font = *ui::Font::named("Roboto-Regular", 14);
  const double h = font.text_size("Cancel").height;
  const ui::Rect f = button.layer_name().frame();
  EXPECT_EQ(f.x, 0);
  EXPECT_EQ(f.width, 90);
  EXPECT_EQ(f.height, h);
  // The text's height comes from the font, so the expected position is worked out rather than
  // fixed. A height of 17, for example, would give (25 - 17) / 2 = 4.
  EXPECT_EQ(f.y, std::round((25 - h) / 2));
  EXPECT_EQ(button.layer_name().text(), "Cancel");
}

TEST_F(TextButton, DisabledButtonIsSilentAndStill) {
  auto* b = host(new ViewBtnText({10, 10, 90, 25}, "OK"));
  ButtonDelegate delegate;
  b->set_delegate_view(&delegate);
  b->disable();
  EXPECT_EQ(b->alpha(), 0.6);
  testing::click_at(*b, {5, 5});
  testing::right_click_at(*b, {5, 5});
  EXPECT_TRUE(delegate.clicks.empty());
  EXPECT_TRUE(b->layer().animation_keys().empty());
  b->disable();  // unchanged: nothing happens
  EXPECT_EQ(b->alpha(), 0.6);
}

TEST_F(TextButton, PressAnimatesAndReportsToTheDelegateAloneDuringThePress) {
  auto* b = host(new ViewBtnText({10, 10, 90, 25}, "OK"));
  ButtonDelegate delegate;
  auto target = std::make_shared<ActionTarget>();
  b->set_delegate_view(&delegate);
  b->set_selector_action(&ActionTarget::act, target);
  b->set_tag_view(4);
  // Sends the press alone, with Shift held, so the checks that follow see the button before its
  // release.
  testing::send_mouse(testing::qt_widget(*b), QEvent::MouseButtonPress,
                      testing::qt_point(*b, {5, 5}), Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_EQ(delegate.clicks.size(), 1u);  // on the press, before any release
  EXPECT_EQ(delegate.clicks[0], (std::pair<long, std::uint64_t>{4, ui::kModShift}));
  EXPECT_EQ(b->layer().animation_keys(), std::vector<std::string>{"transform"});
  testing::send_mouse(testing::qt_widget(*b), QEvent::MouseButtonRelease,
                      testing::qt_point(*b, {5, 5}));
  // Gives a target action time to arrive, so the zero below means that the delegate replaced the
  // target and not that the action was still on its way.
  testing::run_for(0.05);
  EXPECT_EQ(target->calls, 0);
  EXPECT_EQ(b->layer().scale(), 1.0);
}

TEST_F(TextButton, TargetActionArrivesOnALaterTurn) {
  auto* b = host(new ViewBtnText({10, 10, 90, 25}, "OK"));
  auto target = std::make_shared<ActionTarget>();
  b->set_selector_action(&ActionTarget::act, target);
  testing::click_at(*b, {5, 5});
  EXPECT_EQ(target->calls, 0);
  EXPECT_TRUE(testing::run_until([&] { return target->calls == 1; }));
}

TEST_F(TextButton, IncompleteTargetActionSaysWhatIsMissing) {
  auto* b = host(new ViewBtnText({10, 10, 90, 25}, "OK"));
  {
    // Each case has its own capture, so the message of the first cannot satisfy the check of the
    // second.
    testing::LogCapture log;
    b->set_selector_action(&ActionTarget::act, std::shared_ptr<ActionTarget>());
    testing::click_at(*b, {5, 5});
    EXPECT_TRUE(log.contains("INFO : ViewBtn : No object callback"));
  }
  {
    testing::LogCapture log;
    // A typed null member pointer: the target exists but there is no method to call, the opposite
    // of the case above.
    void (ActionTarget::*none)() = nullptr;
    b->set_selector_action(none, std::make_shared<ActionTarget>());
    testing::click_at(*b, {5, 5});
    EXPECT_TRUE(log.contains("INFO : ViewBtn : No selector"));
  }
}

TEST_F(TextButton, PressDuringAnEditEndsTheEditFirst) {
  auto* entry = host(new ViewTextEntry({10, 50, 90, 25}));
  entry->enable_text_edition();
  ButtonDelegate delegate;
  delegate.watched_entry = entry;
  auto* b = host(new ViewBtnText({10, 10, 90, 25}, "OK"));
  b->set_delegate_view(&delegate);
  entry->enter_in_edit();
  ASSERT_TRUE(entry->is_editing_text());
  // Called directly rather than through a click, so no mouse event can be what ends the edit.
  b->perform_selector_action(nullptr);
  EXPECT_EQ(delegate.entry_was_editing, std::vector<bool>{false});
}

TEST_F(TextButton, RolloverColours) {
  auto* plain = host(new ViewBtnText({10, 10, 90, 25}, "Plain"));
  testing::hover_enter(*plain);
  // An ordinary button has no background and gets none on hover. The colours belong to buttons
  // turned into rollover buttons.
  EXPECT_FALSE(plain->layer().background_color().has_value());
  testing::hover_exit(*plain);
  EXPECT_FALSE(plain->layer().background_color().has_value());

  auto* b = host(new ViewBtnText({10, 50, 90, 25}, "OK"));
  b->set_as_rollover_btn();
  EXPECT_EQ(b->layer().background_color(), palette::kControlBackground);
  testing::hover_enter(*b);
  EXPECT_EQ(b->layer().background_color(), palette::kHighlight);
  // Disabled while highlighted: leaving must still restore the normal background, or the highlight
  // would stay on a button that no longer reacts.
  b->disable();
  testing::hover_exit(*b);
  EXPECT_EQ(b->layer().background_color(), palette::kControlBackground);
  testing::hover_enter(*b);  // a disabled button shows no rollover
  EXPECT_EQ(b->layer().background_color(), palette::kControlBackground);
}

TEST_F(TextButton, RightClickGoesToADelegateThatListens) {
  auto* b = host(new ViewBtnText({10, 10, 90, 25}, "OK"));
  RightClickDelegate delegate;
  b->set_delegate_view(&delegate);
  testing::right_click_at(*b, {5, 5});
  EXPECT_EQ(delegate.right.size(), 1u);
  // The right click must not also count as an ordinary one.
  EXPECT_TRUE(delegate.clicks.empty());
}

TEST_F(TextButton, NewNameKeepsTheTextFrame) {
  ViewBtnText b({0, 0, 60, 25}, "OK");
  const ui::Rect before = b.layer_name().frame();
  b.set_name("A much longer name than the button");
  // The text frame belongs to the button's size, not to the name. A name too long for it is cut at
  // the button's edge by the layer's mask.
  EXPECT_EQ(b.layer_name().frame(), before);
  EXPECT_TRUE(b.layer().masks_to_bounds());

  b.set_frame({0, 0, 120, 30});
  b.resize_view();
  // After a resize the text frame takes the new width of 120 but keeps its y and height, even
  // though the button grew from 25 to 30.
  EXPECT_EQ(b.layer_name().frame(), (ui::Rect{0, before.y, 120, before.height}));
}

}  // namespace
}  // namespace pelmo::toolkit
