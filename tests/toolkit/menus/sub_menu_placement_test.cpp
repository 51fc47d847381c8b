#include "toolkit/menus/sub_menu_placement.h"

#include <gtest/gtest.h>

#include "platform/ui/harness.h"

namespace pelmo::toolkit {
namespace {

std::shared_ptr<DataSourceSubMenu> list_of(std::size_t n, ui::Rect control, std::int64_t value) {
  auto list = DataSourceSubMenu::create();
  for (std::size_t i = 0; i < n; ++i) list->add_str_to_array("item " + std::to_string(i));
  list->set_rect_in_window(control);
  list->set_original_value(value);
  return list;
}

struct ColumnCase {
  double control_y;
  std::size_t count;
  std::int64_t value;
  std::vector<double> line_ys;
};

class SubMenuColumn : public ::testing::TestWithParam<ColumnCase> {};

// A 400-point-high pop-up; the column keeps the current line on the control unless an
// edge pushes it.
TEST_P(SubMenuColumn, LinesFollowTheControlAndStayOffTheEdges) {
  const ColumnCase& c = GetParam();
  auto list = list_of(c.count, {40, c.control_y, 120, 25}, c.value);
  auto lines = plan_sub_menu_lines(list.get(), 400);
  ASSERT_EQ(lines.size(), c.line_ys.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].frame, (ui::Rect{40, c.line_ys[i], 120, 25})) << "line " << i;
    EXPECT_EQ(lines[i].uid, i + 1);
    EXPECT_EQ(lines[i].index, i);
    EXPECT_EQ(lines[i].parent_uid, 0u);
    EXPECT_FALSE(lines[i].hidden);
    EXPECT_EQ(lines[i].selected, static_cast<std::int64_t>(i) == c.value) << "line " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Placements, SubMenuColumn,
    ::testing::Values(
        // The current line lies over the control.
        ColumnCase{200, 5, 2, {250, 225, 200, 175, 150}},
        // First line exactly at the highest place a line fits (375).
        ColumnCase{200, 10, 7, {375, 350, 325, 300, 275, 250, 225, 200, 175, 150}},
        // Above the top edge: pulled down to 375.
        ColumnCase{380, 3, -1, {375, 350, 325}},
        // Below the bottom edge: 30 - 100 < 0, so 87.5, rounded to 88.
        ColumnCase{30, 4, 0, {88, 63, 38, 13}},
        // Value 0 and no value both start at the control.
        ColumnCase{200, 2, -1, {200, 175}}));

TEST(SubMenuPlacement, ADisabledCurrentItemDoesNotStartHighlighted) {
  auto list = list_of(3, {0, 200, 100, 25}, 1);
  list->set_state(false, 1);
  auto lines = plan_sub_menu_lines(list.get(), 400);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FALSE(lines[0].selected || lines[1].selected || lines[2].selected);
}

TEST(SubMenuPlacement, SubMenuLinesFollowTheirParentToTheRightAndStartHidden) {
  auto sub = DataSourceSubMenu::create();
  sub->set_array_str({"child a", "child b"});
  sub->set_section_tag(7);
  auto list = list_of(0, {10, 200, 100, 25}, 0);
  list->set_section_tag(3);
  list->add_str_to_array("plain");
  list->add_data_source_to_array(sub, "parent");
  list->add_str_to_array("after");
  list->add_data_source_to_array(DataSourceSubMenu::create(), "empty parent");

  auto lines = plan_sub_menu_lines(list.get(), 400);
  ASSERT_EQ(lines.size(), 6u);
  // Top list: "plain", "parent" (uid 2) and its two children (uids 3, 4), "after" (uid 5).
  EXPECT_EQ(lines[1].item->name(), "parent");
  EXPECT_EQ(lines[1].childs_uid, (std::vector<std::size_t>{3, 4}));
  EXPECT_EQ(lines[1].section, 3u);
  for (std::size_t j = 0; j < 2; ++j) {
    const auto& child = lines[2 + j];
    EXPECT_EQ(child.uid, 3 + j);
    EXPECT_EQ(child.parent_uid, 2u);
    EXPECT_EQ(child.section, 7u);
    EXPECT_EQ(child.index, j);
    EXPECT_TRUE(child.hidden);
    EXPECT_EQ(child.frame, (ui::Rect{110, lines[1].frame.y - 25.0 * j, 100, 25}));
  }
  EXPECT_EQ(lines[4].item->name(), "after");
  EXPECT_EQ(lines[4].uid, 5u);
  EXPECT_EQ(lines[4].index, 2u);
  EXPECT_EQ(lines[4].frame.y, lines[1].frame.y - 25);
  // A parent with an empty list gets no child lines.
  EXPECT_TRUE(lines[5].childs_uid.empty());
  EXPECT_EQ(lines[5].uid, 6u);
}

TEST(SubMenuPlacement, ASecondSubMenuLevelIsNotBuilt) {
  auto deep = DataSourceSubMenu::create();
  deep->set_array_str({"too deep"});
  auto sub = DataSourceSubMenu::create();
  sub->add_data_source_to_array(deep, "nested parent");
  auto list = list_of(0, {0, 200, 100, 25}, -1);
  list->add_data_source_to_array(sub, "parent");

  testing::LogCapture log;
  auto lines = plan_sub_menu_lines(list.get(), 400);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].item->is_sub_menu_parent());
  EXPECT_TRUE(lines[1].childs_uid.empty());
  EXPECT_TRUE(log.contains("Not imp : 2 level submenu"));
}

TEST(SubMenuPlacement, NoListGivesNoLines) {
  EXPECT_TRUE(plan_sub_menu_lines(nullptr, 400).empty());
}

}  // namespace
}  // namespace pelmo::toolkit
