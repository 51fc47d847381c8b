/*
 * Checks the pop-up that shows a list as a column of lines, with one level of sub-menu beside it.
 * Building the pop-up turns the list into a flat array of lines in which children come right after
 * their parent, hidden at first. Pointer moves then change the highlight and show or hide the
 * children, and a click ends in one delegate call, either a choice or a cancel. Tests that change
 * the list build a second pop-up, because an existing one keeps the lines it was created with.
 */
#include "toolkit/menus/view_items_sub_menu.h"

#include <gtest/gtest.h>

#include "platform/ui/harness.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/window.h"

namespace pelmo::toolkit {
namespace {

// A cancel carries no item, so its index and section are recorded as 0; check the cancel flag
// before reading them.
struct Report {
  bool cancel = false;
  std::size_t index = 0;
  std::uint64_t section = 0;
};

class RecordingDelegate : public ViewItemsSubMenuDelegate {
 public:
  void viewItemsSubMenuClose(ViewItemsSubMenu* view, std::size_t index, std::uint64_t tag) override {
    EXPECT_NE(view, nullptr);
    reports.push_back({false, index, tag});
  }
  void viewItemsSubMenuCancel(ViewItemsSubMenu*) override { reports.push_back({true, 0, 0}); }
  std::vector<Report> reports;
};

// A pop-up over a 300 x 400 content view, opened from a control at (20, 200, 100, 25):
// "zero", "one" (disabled), "parent" (a sub-menu of "child a", "child b" tagged 9),
// "three" (current, checked); the top list is tagged 4.
class SubMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }

  void SetUp() override {
    window_ = std::make_unique<ui::Window>(ui::Size{300, 400});
    window_->order_front();
    auto sub = DataSourceSubMenu::create();
    sub->set_array_str({"child a", "child b"});
    sub->set_section_tag(9);
    list_ = DataSourceSubMenu::create();
    list_->set_array_str({"zero", "one"});
    list_->add_data_source_to_array(sub, "parent");
    list_->add_str_to_array("three");
    list_->set_state(false, 1);
    list_->set_checked_state(true, 3);
    list_->set_section_tag(4);
    list_->set_rect_in_window({20, 200, 100, 25});
    list_->set_original_value(3);
    // Built once the list is complete, because items, states and value are read at construction.
    popup_ = new ViewItemsSubMenu(window_->content_view()->bounds(), list_);
    popup_->set_delegate_view(&delegate_);
    window_->content_view()->add_subview(popup_);
  }

  // Lines, in order: zero, one, parent, child a, child b, three.
  ViewItemMenu* line(std::size_t i) const { return popup_->array_view_line().at(i); }
  // Lines are placed in the pop-up's own coordinates, so the result fits click_at on the pop-up as
  // it stands.
  ui::Point centre_of(std::size_t i) const {
    ui::Rect f = line(i)->frame();
    return {f.x + f.width / 2, f.y + f.height / 2};
  }
  // The pop-up covers the content view: its points are the window's. The move goes to the
  // line under the pointer, as the window system sends it.
  void move_to(ui::Point p) { testing::move_in_window(*window_, p); }
  // Follows the flat array, children included, so position 5 here is "three", whose index in its
  // own list is 3.
  std::vector<bool> highlighted() const {
    std::vector<bool> out;
    for (ViewItemMenu* l : popup_->array_view_line()) out.push_back(l->is_selected());
    return out;
  }
  std::vector<bool> hidden() const {
    std::vector<bool> out;
    for (ViewItemMenu* l : popup_->array_view_line()) out.push_back(l->is_hidden());
    return out;
  }

  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<DataSourceSubMenu> list_;
  ViewItemsSubMenu* popup_ = nullptr;
  RecordingDelegate delegate_;
};

TEST_F(SubMenu, LinesAreBuiltWithTheirItemsAndTheCurrentOneHighlighted) {
  ASSERT_EQ(popup_->array_view_line().size(), 6u);
  // The current line (index 3) lies over the control: the column starts 75 above it.
  EXPECT_EQ(line(0)->frame(), (ui::Rect{20, 275, 100, 25}));
  // Root lines step down by 25 and children take no step in that column: "three" is the fourth
  // root line, so 275 - 3 * 25 = 200, the control's own y.
  EXPECT_EQ(line(5)->frame(), (ui::Rect{20, 200, 100, 25}));
  // "parent" lies at 275 - 2 * 25 = 225. Its first child shares that y and starts at the parent's
  // right edge, x 20 + 100 = 120.
  EXPECT_EQ(line(3)->frame(), (ui::Rect{120, 225, 100, 25}));  // beside "parent"
  EXPECT_EQ(highlighted(), (std::vector<bool>{false, false, false, false, false, true}));
  EXPECT_EQ(hidden(), (std::vector<bool>{false, false, false, true, true, false}));
  EXPECT_FALSE(line(1)->is_enabled());
  EXPECT_TRUE(line(2)->is_sub_menu_parent());
  EXPECT_TRUE(line(5)->shows_check_mark());
  EXPECT_EQ(line(4)->text(), "child b");
  // Each line carries the tag of the list that holds it, which lets the delegate tell a child's
  // index from a root index.
  EXPECT_EQ(line(4)->section(), 9u);
  EXPECT_EQ(line(5)->section(), 4u);
}

TEST_F(SubMenu, PointerHighlightsTheLineUnderItAndOpensSubMenus) {
  move_to(centre_of(0));
  EXPECT_EQ(highlighted(), (std::vector<bool>{true, false, false, false, false, false}));

  // The highlight is also taken off "zero": a disabled line clears the old highlight without
  // getting one.
  move_to(centre_of(1));  // disabled: never highlighted
  EXPECT_EQ(highlighted(), (std::vector<bool>{false, false, false, false, false, false}));

  move_to(centre_of(2));  // the parent opens its sub-menu
  EXPECT_EQ(hidden(), (std::vector<bool>{false, false, false, false, false, false}));
  EXPECT_EQ(highlighted(), (std::vector<bool>{false, false, true, false, false, false}));

  move_to(centre_of(4));  // a child: it and its parent stay highlighted, the sub-menu open
  EXPECT_EQ(highlighted(), (std::vector<bool>{false, false, true, false, true, false}));
  EXPECT_FALSE(line(3)->is_hidden());

  // Leaving the lines must not close the sub-menu, or a pointer that strays off on its way to a
  // child would lose it.
  move_to({280, 20});  // nowhere: the parent of the open sub-menu stays highlighted
  EXPECT_EQ(highlighted(), (std::vector<bool>{false, false, true, false, false, false}));
  EXPECT_FALSE(line(4)->is_hidden());

  // "three" has no children, so entering it hides both child lines and takes the highlight off
  // "parent" in the same move.
  move_to(centre_of(5));  // another root line closes the sub-menu
  EXPECT_EQ(hidden(), (std::vector<bool>{false, false, false, true, true, false}));
  EXPECT_EQ(highlighted(), (std::vector<bool>{false, false, false, false, false, true}));
}

TEST_F(SubMenu, ClicksReportTheChosenItemOrCancel) {
  struct Case {
    const char* what;
    std::size_t line;  // 99: outside every line
    bool open_sub_menu;
    bool cancel;
    std::size_t index;
    std::uint64_t section;
  };
  for (const Case& c : {Case{"plain line", 0, false, false, 0, 4},
                        Case{"current line", 5, false, false, 3, 4},
                        Case{"disabled line", 1, false, true, 0, 0},
                        Case{"parent line", 2, false, true, 0, 0},
                        Case{"child line", 4, true, false, 1, 9},
                        Case{"hidden child line", 4, false, true, 0, 0},
                        Case{"outside", 99, false, true, 0, 0}}) {
    delegate_.reports.clear();
    // Hovering "zero" closes a sub-menu left open by an earlier case. Without it, "hidden child
    // line" would find child b still visible after "child line" and report a choice.
    if (c.open_sub_menu) move_to(centre_of(2));
    else move_to(centre_of(0));
    ui::Point p = c.line == 99 ? ui::Point{280, 20} : centre_of(c.line);
    testing::click_at(*popup_, p);
    ASSERT_EQ(delegate_.reports.size(), 1u) << c.what;
    EXPECT_EQ(delegate_.reports[0].cancel, c.cancel) << c.what;
    EXPECT_EQ(delegate_.reports[0].index, c.index) << c.what;
    EXPECT_EQ(delegate_.reports[0].section, c.section) << c.what;
  }
}

TEST_F(SubMenu, AClickOnALineReachesThePopUpAndWithoutDelegateNothingHappens) {
  // Sent to the line view itself, in the line's coordinates; it has to arrive as the same choice
  // that a click on the pop-up at that place would give.
  testing::click_at(*line(0), {50, 12});
  ASSERT_EQ(delegate_.reports.size(), 1u);
  EXPECT_FALSE(delegate_.reports[0].cancel);
  EXPECT_EQ(delegate_.reports[0].index, 0u);

  delegate_.reports.clear();
  // Both kinds of click are tried, since a choice and a cancel each call the delegate.
  popup_->set_delegate_view(nullptr);
  testing::click_at(*popup_, centre_of(0));
  testing::click_at(*popup_, {280, 20});
  EXPECT_TRUE(delegate_.reports.empty());
}

TEST_F(SubMenu, LinesAreDrawnInTheMenuColoursWithTheHighlightOnTheCurrentLine) {
  QImage picture = testing::render_view(*popup_);
  // Rows from the top: the current line spans y 200..225 (rows 175..200), the first line
  // y 275..300 (rows 100..125); x 25 lies left of the texts and the check mark.
  EXPECT_EQ(picture.pixelColor(22, 190), QColor(69, 88, 106));
  EXPECT_EQ(picture.pixelColor(22, 110), QColor(35, 45, 54));
  // Moving from "three" to "zero" should swap the two colours at the same two sample points.
  move_to(centre_of(0));
  picture = testing::render_view(*popup_);
  EXPECT_EQ(picture.pixelColor(22, 110), QColor(69, 88, 106));
  EXPECT_EQ(picture.pixelColor(22, 190), QColor(35, 45, 54));
}

TEST_F(SubMenu, ALineWithAHoverTextPostsItAsAMenuLine) {
  list_->set_tooltip("Lossless", 0);
  // popup_ made its lines before the hover text was set, so a new pop-up is needed to pick it up.
  auto* other = new ViewItemsSubMenu(window_->content_view()->bounds(), list_);
  window_->content_view()->add_subview(other);
  std::vector<std::string> heard;
  auto& centre = ui::NotificationCenter::default_center();
  // The text travels as a std::string in the notification's object; any_cast throws if another
  // type is stored there.
  auto on_menu = centre.add_observer(this, "setTooltipNotifSubMenuLabel", [&](const ui::Notification& n) {
    heard.push_back("menu " + std::any_cast<std::string>(n.object));
  });
  auto on_plain = centre.add_observer(this, "setTooltipNotif", [&](const ui::Notification& n) {
    // Leaving the line posts the plain notification with no object; the two strings let the test
    // tell that from a text being sent.
    heard.push_back(n.object.has_value() ? "plain with object" : "plain");
  });
  testing::hover_enter(*other->array_view_line()[0]);
  testing::hover_exit(*other->array_view_line()[0]);
  testing::hover_enter(*other->array_view_line()[5]);  // no hover text: nothing
  EXPECT_EQ(heard, (std::vector<std::string>{"menu Lossless", "plain"}));
}

TEST_F(SubMenu, ASecondLevelParentCannotBeChosenAndClosesTheSubMenuWhenHovered) {
  auto deep = DataSourceSubMenu::create();
  deep->set_array_str({"too deep"});
  auto sub = DataSourceSubMenu::create();
  sub->set_array_str({"leaf"});
  sub->add_data_source_to_array(deep, "nested");
  auto list = DataSourceSubMenu::create();
  list->add_data_source_to_array(sub, "parent");
  list->set_rect_in_window({20, 200, 100, 25});
  // Must exist before the pop-up does, because the message is logged while the lines are being
  // built.
  testing::LogCapture log;
  auto* other = new ViewItemsSubMenu(window_->content_view()->bounds(), list);
  other->set_delegate_view(&delegate_);
  window_->content_view()->add_subview(other);
  EXPECT_TRUE(log.contains("Not imp : 2 level submenu"));
  const auto& lines = other->array_view_line();
  // "nested" keeps its own line, but its item "too deep" gets none.
  ASSERT_EQ(lines.size(), 3u);  // parent, leaf, nested

  move_to({70, 212});  // "parent"
  ASSERT_FALSE(lines[2]->is_hidden());
  // "nested" is the second child: x 120 to 220 and y 175 to 200, so (170, 187) is near its middle.
  testing::click_at(*other, {170, 187});  // "nested": a parent line, so a cancel
  ASSERT_EQ(delegate_.reports.size(), 1u);
  EXPECT_TRUE(delegate_.reports[0].cancel);
  // Unlike a plain child, which keeps the sub-menu open, this second-level parent hides both
  // children, its own line included.
  move_to({170, 187});
  EXPECT_TRUE(lines[1]->is_hidden());
  EXPECT_TRUE(lines[2]->is_hidden());
}

TEST_F(SubMenu, ADisabledCurrentItemStartsPlain) {
  // Item 3 is now both current and disabled. Being disabled wins, and no other line takes the
  // highlight instead.
  list_->set_state(false, 3);
  auto* other = new ViewItemsSubMenu(window_->content_view()->bounds(), list_);
  window_->content_view()->add_subview(other);
  for (ViewItemMenu* l : other->array_view_line()) EXPECT_FALSE(l->is_selected()) << l->text();
}

TEST_F(SubMenu, LinesAreFixedAtCreation) {
  // The pop-up shares this list, yet its six lines keep their old texts after the items are
  // replaced.
  list_->set_array_str({"new"});
  EXPECT_EQ(popup_->array_view_line().size(), 6u);
  EXPECT_EQ(line(0)->text(), "zero");
}

}  // namespace
}  // namespace pelmo::toolkit
