/*
 * Clicks the triangle and reset button of foldable groups in a window and checks both the groups
 * and what their owner hears. A plain click changes the clicked group and reports it; a
 * Command-click reports a state for all groups, and the owner passes that state to each one. Reset
 * runs the page's own reset_ui() and then shows up as an event at the owner. After changing a size
 * or an option, the tests call resize_view() before they read frames.
 */
#include "toolkit/containers/view_closable_params.h"

#include <gtest/gtest.h>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"

namespace pelmo::toolkit {
namespace {

// An owner of several groups, as the preferences panel: it folds or opens every group on
// a Command-click and remembers what it heard.
class GroupsOwner : public ViewClosableParamsDelegate {
 public:
  // A true state means folded, the same sense as close_state().
  void ViewClosableParams_OpenCloseGroup(long tag, bool state) override {
    events.push_back("one " + std::to_string(tag) + (state ? " folded" : " open"));
  }
  void ViewClosableParams_ClicReset(long tag) override {
    events.push_back("reset " + std::to_string(tag));
  }
  void ViewClosableParams_OpenCloseAllGroup(long tag, bool state) override {
    events.push_back("all " + std::to_string(tag) + (state ? " folded" : " open"));
    // Setting the state from code sends no event of its own, so this loop inside a callback does
    // not call back into the owner.
    for (ViewClosableParams* g : groups) g->set_close_state(state);
  }
  std::vector<ViewClosableParams*> groups;
  std::vector<std::string> events;
};

// A page with one parameter that Reset puts back.
class SamplePage : public ViewClosableParams {
 public:
  using ViewClosableParams::ViewClosableParams;
  // Replaces the base version, which only logs, with a count the tests can read.
  void reset_ui() override { ++resets; }
  int resets = 0;
};

class ClosableParams : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    // Flipped content counts y from the top, so the second group, at 200, lies below the first.
    window_ = std::make_unique<ui::Window>(ui::Size{400, 400}, /*flipped_content=*/true);
    for (long tag : {1, 2}) {
      auto* group = new SamplePage({0, 200.0 * (tag - 1), 400, 200}, "Group " + std::to_string(tag));
      group->set_tag_view(tag);
      group->set_content_need_height(120);
      group->set_delegate_group_view(&owner_);
      window_->content_view()->add_subview(group);
      // Runs once the content height is set; tests that read frames straight away rely on this
      // pass.
      group->resize_view();
      owner_.groups.push_back(group);
    }
    window_->order_front();
  }
  // The cast holds because SetUp() puts nothing but SamplePage objects in the list. The index
  // counts from 0 while tags count from 1: group(0) has tag 1.
  SamplePage* group(std::size_t i) { return static_cast<SamplePage*>(owner_.groups.at(i)); }

  std::unique_ptr<ui::Window> window_;
  GroupsOwner owner_;
};

TEST_F(ClosableParams, HeaderLayoutAtTwoWidths) {
  SamplePage* g = group(0);
  EXPECT_EQ(g->ui_btn_close()->frame(), (ui::Rect{5, 7, 25, 25}));
  EXPECT_EQ(g->ui_title()->frame(), (ui::Rect{35, 7, 240, 25}));
  EXPECT_FALSE(g->ui_btn_reset()->is_hidden());
  EXPECT_EQ(g->ui_btn_reset()->frame(), (ui::Rect{285, 7, 100, 25}));
  EXPECT_EQ(g->ui_top_line()->frame(), (ui::Rect{35, 0, 350, 2}));
  EXPECT_EQ(g->ui_top_line()->background_color(), palette::kControlBackground);

  // At 300 the title would be left with 140 points beside the button, under its minimum of 150, so
  // the button gives way.
  g->set_frame({0, 0, 300, 200});
  g->resize_view();
  EXPECT_TRUE(g->ui_btn_reset()->is_hidden());
  EXPECT_EQ(g->ui_title()->frame(), (ui::Rect{35, 7, 260, 25}));
}

TEST_F(ClosableParams, AGroupStartsFoldedAndAsksForItsHeaderOnly) {
  SamplePage* g = group(0);
  EXPECT_TRUE(g->close_state());
  // The triangle's state number runs opposite to the fold flag: 0 is folded, 1 is open.
  EXPECT_EQ(g->ui_btn_close()->get_state_num(), 0u);
  EXPECT_EQ(g->get_need_height_for_width(400), 32);
  EXPECT_TRUE(g->ui_content_view()->is_hidden());
  EXPECT_TRUE(g->ui_content_view()->is_flipped());

  g->set_close_state(false);
  EXPECT_EQ(g->ui_btn_close()->get_state_num(), 1u);
  // The height asked for follows the new state at once, before resize_view(): 32 for the header
  // and 120 for the content.
  EXPECT_EQ(g->get_need_height_for_width(400), 152);
  g->resize_view();
  EXPECT_FALSE(g->ui_content_view()->is_hidden());
  EXPECT_EQ(g->ui_content_view()->frame(), (ui::Rect{0, 32, 400, 120}));
}

TEST_F(ClosableParams, TriangleClickFoldsAndUnfoldsAndTellsTheOwner) {
  SamplePage* g = group(0);
  // Near the middle of the 25-point button, in the button's own coordinates.
  testing::click_at(*g->ui_btn_close(), {12, 12});
  EXPECT_FALSE(g->close_state());
  EXPECT_EQ(g->ui_btn_close()->get_state_num(), 1u);
  testing::click_at(*g->ui_btn_close(), {12, 12});
  EXPECT_TRUE(g->close_state());
  EXPECT_EQ(owner_.events, (std::vector<std::string>{"one 1 open", "one 1 folded"}));
  EXPECT_TRUE(group(1)->close_state());  // the other group was not touched
}

TEST_F(ClosableParams, CommandClickOpensOrFoldsEveryGroup) {
  group(1)->set_close_state(false);  // one open, one folded
  // The clicked group decides the state for all: it was folded, so everything opens. The other
  // group is already open and stays so, which a toggle of each group would get wrong.
  testing::click_at(*group(0)->ui_btn_close(), {12, 12}, ui::kModCommand);
  EXPECT_EQ(owner_.events, (std::vector<std::string>{"all 1 open"}));
  EXPECT_FALSE(group(0)->close_state());
  EXPECT_FALSE(group(1)->close_state());

  testing::click_at(*group(1)->ui_btn_close(), {12, 12}, ui::kModCommand);
  EXPECT_EQ(owner_.events.back(), "all 2 folded");
  EXPECT_TRUE(group(0)->close_state());
  EXPECT_TRUE(group(1)->close_state());
  EXPECT_EQ(group(0)->ui_btn_close()->get_state_num(), 0u);  // the triangles follow
}

TEST_F(ClosableParams, ResetPutsTheParametersBackAndTellsTheOwner) {
  SamplePage* g = group(1);
  testing::click_at(*g->ui_btn_reset(), {50, 12});
  // The reset may arrive after the click has returned, so the test runs the event loop until it
  // does.
  ASSERT_TRUE(testing::run_until([&] { return g->resets == 1; }));
  EXPECT_EQ(owner_.events, (std::vector<std::string>{"reset 2"}));

  g->set_enable_reset_btn(false);
  // Calling the action directly shows that the switch stops the action itself and does not merely
  // hide the button: neither the count nor the events grow.
  g->act_btn_reset();
  EXPECT_EQ(g->resets, 1);
  EXPECT_EQ(owner_.events.size(), 1u);
  g->resize_view();
  EXPECT_TRUE(g->ui_btn_reset()->is_hidden());
}

TEST_F(ClosableParams, TheBaseResetOnlySaysSoAndTheOwnerIsStillTold) {
  // Not put in any window: the reset action needs only the tag and the delegate.
  ViewClosableParams plain({0, 0, 400, 100}, "Plain");
  plain.set_tag_view(5);
  plain.set_delegate_group_view(&owner_);
  testing::LogCapture log;
  plain.act_btn_reset();
  EXPECT_TRUE(log.contains("Reset UI from parent class"));
  EXPECT_EQ(owner_.events, (std::vector<std::string>{"reset 5"}));
}

TEST_F(ClosableParams, AGroupThatCannotFoldAlwaysShowsItsContent) {
  SamplePage* g = group(0);
  g->set_is_closable(false);
  g->set_enable_top_line(false);
  g->resize_view();
  EXPECT_TRUE(g->ui_btn_close()->is_hidden());
  EXPECT_TRUE(g->ui_top_line()->is_hidden());
  EXPECT_EQ(g->ui_title()->frame().x, 5);
  // The group still counts as folded; that flag simply has no effect on the content or the height
  // while the group cannot fold.
  EXPECT_TRUE(g->close_state());
  EXPECT_FALSE(g->ui_content_view()->is_hidden());
  EXPECT_EQ(g->get_need_height_for_width(400), 152);
}

TEST_F(ClosableParams, DisablingFadesTheTitle) {
  SamplePage* g = group(0);
  g->disable();
  EXPECT_FALSE(g->is_enabled());
  EXPECT_FALSE(g->ui_title()->is_enabled());
  EXPECT_EQ(g->ui_title()->alpha(), 0.6);
  // The fade is on the title alone; the group's own alpha stays at 1.
  EXPECT_EQ(g->alpha(), 1.0);
  g->enable();
  EXPECT_EQ(g->ui_title()->alpha(), 1.0);
}

}  // namespace
}  // namespace pelmo::toolkit
