/*
 * Checks the list of items behind a menu: filling it, looking items up by name or index, changing
 * them, nesting another list under an item and describing it all as text. Lookups and changes do
 * not fail hard on a bad index or an absent name; they answer -1, false, null or an empty optional
 * and leave the list as it was. No window is involved, so there is no UI set-up.
 */
#include "toolkit/menus/data_source_sub_menu.h"

#include <gtest/gtest.h>

#include "platform/ui/harness.h"

namespace pelmo::toolkit {
namespace {

TEST(DataSourceSubMenu, FreshListHasNoItemsNoValueAndASmallRectangle) {
  DataSourceSubMenu list;
  EXPECT_EQ(list.get_count(), 0u);
  // -1 means no value, the same answer get_index_str() gives for a name it cannot find; 0 would be
  // the first item.
  EXPECT_EQ(list.original_value(), -1);
  EXPECT_EQ(list.section_tag(), 0u);
  EXPECT_EQ(list.rect_in_window(), (ui::Rect{0, 0, 10, 10}));
}

TEST(DataSourceSubMenu, FillingReplacesTheItemsAndFindsTheFirstEqualName) {
  DataSourceSubMenu list;
  list.set_array_str({"old", "older"});
  list.set_array_str({"Same", "Other", "Same"});
  ASSERT_EQ(list.get_count(), 3u);
  EXPECT_EQ(list.get_str_for_index(1), "Other");
  // With duplicates the lowest index wins, so the second "Same" at index 2 cannot be reached by
  // name.
  EXPECT_EQ(list.get_index_str("Same"), 0);
  EXPECT_EQ(list.get_index_str("same"), -1);  // exact comparison
  EXPECT_EQ(list.get_index_str("old"), -1);
  EXPECT_EQ(list.get_index_str(std::nullopt), -1);

  list.set_array_str({});
  EXPECT_EQ(list.get_count(), 0u);
  EXPECT_EQ(list.get_str_for_index(0), std::nullopt);
}

TEST(DataSourceSubMenu, AbsentNamesAddNothing) {
  DataSourceSubMenu list;
  // The capture has to exist before the calls, as it is what the last check reads.
  testing::LogCapture log;
  list.add_str_to_array(std::nullopt);
  list.add_data_source_to_array(DataSourceSubMenu::create(), std::nullopt);
  list.add_data_item(nullptr);
  EXPECT_EQ(list.get_count(), 0u);
  // The factory gives null instead of a nameless item, and add_data_item() ignores null, so the
  // two can be chained without a check.
  EXPECT_EQ(DataItemMenu::create(std::nullopt), nullptr);
  EXPECT_TRUE(log.contains("DataItemMenu name nil"));
}

TEST(DataSourceSubMenu, ANewItemIsEnabledUncheckedAndPlain) {
  auto item = DataItemMenu::create("Name");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->name(), "Name");
  EXPECT_TRUE(item->enabled());
  EXPECT_FALSE(item->checked());
  EXPECT_EQ(item->tooltip(), std::nullopt);
  EXPECT_FALSE(item->is_sub_menu_parent());
}

TEST(DataSourceSubMenu, SubMenuItemsCarryTheirList) {
  auto sub = DataSourceSubMenu::create();
  sub->set_array_str({"x", "y"});
  DataSourceSubMenu list;
  list.add_str_to_array("plain");
  list.add_data_source_to_array(sub, "parent");
  EXPECT_FALSE(list.is_sub_menu_at_index(0));
  EXPECT_TRUE(list.is_sub_menu_at_index(1));
  // The item hands back the very list it was given, not a copy, so later changes to that list show
  // in the menu.
  EXPECT_EQ(list.get_data_src_for_index(1), sub);
  EXPECT_EQ(list.get_data_src_for_index(0), nullptr);
  EXPECT_TRUE(list.get_data_item_for_index(1)->is_sub_menu_parent());
}

TEST(DataSourceSubMenu, ChangesInRangeApplyAndOutOfRangeChangeNothing) {
  DataSourceSubMenu list;
  list.set_array_str({"first", "second"});

  EXPECT_TRUE(list.set_state(false, 1));
  EXPECT_FALSE(list.get_state_for_index(1));
  EXPECT_TRUE(list.set_tooltip("hint", 0));
  EXPECT_EQ(list.get_tooltip_for_index(0), "hint");
  EXPECT_TRUE(list.set_checked_state(true, 0));
  EXPECT_TRUE(list.get_data_item_for_index(0)->checked());

  // With two items, 2 is the first index past the end.
  EXPECT_FALSE(list.set_state(false, 2));
  EXPECT_FALSE(list.set_tooltip("x", 2));
  EXPECT_FALSE(list.set_checked_state(true, 2));
  // False here also means a disabled item, so a caller that must tell the two apart should test
  // get_data_item_for_index() for null.
  EXPECT_FALSE(list.get_state_for_index(2));
  EXPECT_EQ(list.get_tooltip_for_index(2), std::nullopt);
  EXPECT_EQ(list.get_data_item_for_index(2), nullptr);
  EXPECT_FALSE(list.is_sub_menu_at_index(2));
}

TEST(DataSourceSubMenu, DescriptionNamesEveryItemWithItsStateAndTooltip) {
  DataSourceSubMenu list;
  list.set_array_str({"a", "b", "c", "d"});
  list.set_state(false, 1);
  list.set_tooltip("tip c", 2);
  list.set_state(false, 3);
  list.set_tooltip("tip d", 3);
  // The whole text is compared: items are indented by four spaces, a comma follows all but the
  // last, and the state comes before the tooltip. An enabled item without a tooltip shows its name
  // alone.
  EXPECT_EQ(list.description(),
            "DataSourceSubMenu : (\n    a,\n    b ; Inactif,\n    c ; Tooltip : tip c,\n"
            "    d ; Inactif ; Tooltip : tip d\n)");
}

}  // namespace
}  // namespace pelmo::toolkit
